// A Monday-first month of day buttons with roving focus: arrows, Home, End
// and Page Up/Down move the focused day (the caller keeps it, and may show
// another month for it); a click or Enter picks a day. Shared by the date
// picker and the When picker, which differ only in the cells' names and in
// what hovering a day does.

import { useEffect, useRef, type KeyboardEvent, type RefObject } from 'react';
import type { Day, Month } from '../core/dateTypes.ts';
import { type Calendar, type DayCell, monthWeeks, moveDay, WEEKDAY_NAMES } from './calendar.ts';
import { Icon } from './Icon.tsx';

/**
 * Puts focus on the tabbable cell of the grid `grid` once a key has moved it.
 * The answer is set true by the key handler and false when focus leaves the
 * grid, so a cell that changes for any other reason does not take focus.
 */
export function useGridFocus(grid: RefObject<HTMLElement | null>, focused: string): RefObject<boolean> {
  const movedRef = useRef(false);
  useEffect(() => {
    if (!movedRef.current) return;
    grid.current?.querySelector<HTMLElement>('[tabindex="0"]')?.focus();
  }, [grid, focused]);
  return movedRef;
}

interface Props {
  calendar: Calendar;
  shown: Month;
  today: Day;
  picked: Day | null | undefined;
  focusDay: Day;
  /** The grid's accessible name. */
  label: string;
  /** Each cell's accessible name, in the grid's order; the day itself when absent. */
  names?: (days: readonly Day[]) => readonly string[];
  /** A key moved the focused day. */
  onFocusDay: (day: Day) => void;
  onPick: (day: Day) => void;
  /** Sees every key first; a key it prevents goes no further. */
  onKeyDown?: (event: KeyboardEvent) => void;
  /** The pointer entered a day (null: it left one). */
  onHover?: (day: Day | null) => void;
  /** Focus left the grid. */
  onLeave?: () => void;
}

export function MonthGrid(props: Props) {
  const { calendar, shown, focusDay } = props;
  const gridRef = useRef<HTMLDivElement>(null);
  const movedRef = useGridFocus(gridRef, focusDay);
  const weeks = monthWeeks(calendar, shown, props.today, props.picked);
  const names = props.names?.(weeks.flat().map((cell) => cell.day));

  const onKeyDown = (event: KeyboardEvent) => {
    props.onKeyDown?.(event);
    if (event.defaultPrevented) return;
    const next = moveDay(calendar, focusDay, event.key, event.shiftKey);
    if (next === null) return;
    event.preventDefault();
    movedRef.current = true;
    props.onFocusDay(next);
  };

  const cell = (c: DayCell, index: number) => (
    <button
      key={c.day}
      type="button"
      role="gridcell"
      className="calendar-cell"
      aria-label={names?.[index] ?? c.day}
      aria-selected={c.picked}
      data-outside={c.outside ? '' : undefined}
      data-today={c.today ? '' : undefined}
      data-picked={c.picked ? '' : undefined}
      data-weekend={c.weekend ? '' : undefined}
      tabIndex={c.day === focusDay ? 0 : -1}
      onClick={() => {
        props.onPick(c.day);
      }}
      onPointerEnter={
        props.onHover &&
        (() => {
          props.onHover?.(c.day);
        })
      }
      onPointerLeave={
        props.onHover &&
        (() => {
          props.onHover?.(null);
        })
      }
    >
      {c.number}
    </button>
  );

  return (
    <div
      ref={gridRef}
      className="day-grid"
      role="grid"
      aria-label={props.label}
      onKeyDown={onKeyDown}
      onBlur={() => {
        movedRef.current = false;
        props.onLeave?.();
      }}
    >
      <div role="row" className="weekdays">
        {WEEKDAY_NAMES.map((name) => (
          <span key={name} role="columnheader">
            {name}
          </span>
        ))}
      </div>
      {weeks.map((week, w) => (
        <div role="row" key={w}>
          {week.map((c, d) => cell(c, w * 7 + d))}
        </div>
      ))}
    </div>
  );
}

/**
 * The line above a grid: its title and the buttons to the previous and the
 * next month (or year). `live` has assistive technology read a new title.
 */
export function CalendarHead({
  title,
  unit = 'month',
  live = false,
  onShift,
}: {
  title: string;
  unit?: 'month' | 'year';
  live?: boolean;
  /** -1 for the previous month or year, 1 for the next. */
  onShift: (by: -1 | 1) => void;
}) {
  return (
    <div className="calendar-head">
      <h2 className="calendar-title" aria-live={live ? 'polite' : undefined}>
        {title}
      </h2>
      <button
        type="button"
        className="tool"
        aria-label={`Previous ${unit}`}
        onClick={() => {
          onShift(-1);
        }}
      >
        <Icon name="chevron-left" />
      </button>
      <button
        type="button"
        className="tool"
        aria-label={`Next ${unit}`}
        onClick={() => {
          onShift(1);
        }}
      >
        <Icon name="chevron-right" />
      </button>
    </div>
  );
}
