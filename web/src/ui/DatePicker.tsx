// The date picker: a typed date read by the core, shortcut buttons, and a
// Monday-first month calendar (or a year of months in month mode). Picking
// closes the picker first, then reports the Day, the Month or null.

import { useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import type { CoreClient } from '../core/client.ts';
import type { Day, Month } from '../core/dateTypes.ts';
import {
  addMonthsToMonth,
  type Calendar,
  MONTH_NAMES,
  MONTH_SHORT,
  monthOf,
  monthTitle,
  moveMonth,
} from './calendar.ts';
import { CalendarHead, MonthGrid, useGridFocus } from './MonthGrid.tsx';

/** The core's date functions the picker reads and formats with. */
export type DateHelpers = Pick<CoreClient, 'dateParseDay' | 'dateParseMonth' | 'dateBatch'>;

export interface DateRequest {
  kind: 'date';
  label: string;
  /** A Day, or a Month in month mode. */
  value?: string | null;
  near?: Day;
  month?: boolean;
  /** Absent counts as true. */
  allowClear?: boolean;
  onpick: (value: string | null) => void;
}

interface Props {
  request: DateRequest;
  dates: DateHelpers;
  /** The day arithmetic of the grid. */
  calendar: Calendar;
  today: Day;
  /** Typed before the field took focus. */
  initialQuery?: string;
  onClose: () => void;
}

const PLACEHOLDER_MONTH = 'aug, 8. 2026, 2026-08';
const PLACEHOLDER_NEAR = '12. 10., 12. 10. 2026, yesterday';
const PLACEHOLDER = 'fri, jutri, 1. 11., +7d';

function parse(request: DateRequest, dates: DateHelpers, today: Day, text: string): string | null {
  if (text.trim() === '') return null;
  const answer = request.month
    ? dates.dateParseMonth(text, request.near ?? today)
    : dates.dateParseDay(text, today, request.near);
  return answer.ok ? answer.value : null;
}

/** Each value formatted as the picker shows it, in one crossing to the core. */
function formatAll(dates: DateHelpers, today: Day, month: boolean, values: readonly string[]): string[] {
  const answer = dates.dateBatch(values.map((v) => ({ fn: month ? 'monthLabel' : 'shortDate', args: [v, today] })));
  return values.map((v, i) => {
    const text = answer.ok ? answer.value[i] : null;
    return typeof text === 'string' ? text : v;
  });
}

export function DatePicker({ request, dates, calendar, today, initialQuery = '', onClose }: Props) {
  const monthMode = request.month === true;
  const start = request.value ?? request.near ?? today;
  const [text, setText] = useState(initialQuery);
  const [shown, setShown] = useState<Month>(monthOf(start.length === 7 ? `${start}-01` : start));
  const [focusDay, setFocusDay] = useState<Day>(
    start.length === 7 ? `${start}-01` : monthMode ? `${monthOf(start)}-01` : start,
  );
  const monthsRef = useRef<HTMLDivElement>(null);
  const monthMovedRef = useGridFocus(monthsRef, focusDay);
  const inputRef = useRef<HTMLInputElement>(null);

  useLayoutEffect(() => {
    inputRef.current?.focus();
  }, []);

  const pick = (value: string | null) => {
    onClose();
    request.onpick(value);
  };

  const parsed = parse(request, dates, today, text);
  const shortcuts: [string, string][] = monthMode
    ? [
        ['This month', monthOf(today)],
        ['Last month', monthOf(calendar.addMonths(today, -1))],
      ]
    : request.near !== undefined
      ? [
          ['Today', today],
          ['Yesterday', calendar.addDays(today, -1)],
        ]
      : [
          ['Today', today],
          ['Tomorrow', calendar.addDays(today, 1)],
          ['This weekend', parse(request, dates, today, 'weekend') ?? today],
          ['Next week', calendar.addDays(calendar.weekStart(today), 7)],
        ];
  const formatted = formatAll(dates, today, monthMode, [
    ...shortcuts.map(([, v]) => v),
    ...(parsed === null ? [] : [parsed]),
  ]);

  const onFieldKey = (event: KeyboardEvent) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      if (parsed !== null) pick(parsed);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      onClose();
    }
  };

  const closeOnEscape = (event: KeyboardEvent) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    event.stopPropagation();
    onClose();
  };

  const onMonthKey = (event: KeyboardEvent) => {
    closeOnEscape(event);
    if (event.defaultPrevented) return;
    const next = moveMonth(calendar, monthOf(focusDay), event.key);
    if (next === null) return;
    event.preventDefault();
    monthMovedRef.current = true;
    setFocusDay(`${next}-01`);
    setShown(next);
  };

  const shift = (months: number) => {
    const next = addMonthsToMonth(calendar, shown, months);
    setShown(next);
    setFocusDay(monthMode ? `${next}-01` : calendar.addMonths(focusDay, months));
  };

  const clearLabel = monthMode ? 'No month' : 'No date';
  const year = shown.slice(0, 4);

  return (
    <div className="date-picker">
      <input
        ref={inputRef}
        className="input"
        type="text"
        aria-label={request.label}
        placeholder={monthMode ? PLACEHOLDER_MONTH : request.near !== undefined ? PLACEHOLDER_NEAR : PLACEHOLDER}
        value={text}
        onChange={(e) => {
          setText(e.target.value);
        }}
        onKeyDown={onFieldKey}
      />
      {text.trim() === '' ? null : (
        <p className="picker-result" data-error={parsed === null ? '' : undefined}>
          {parsed === null ? (monthMode ? 'Not a month' : 'Not a date') : formatted[shortcuts.length]}
        </p>
      )}
      <div className="date-shortcuts">
        {shortcuts.map(([label, value], i) => (
          <button
            key={label}
            type="button"
            className="picker-entry"
            onClick={() => {
              pick(value);
            }}
          >
            <span>{label}</span>
            <span className="picker-hint">{formatted[i]}</span>
          </button>
        ))}
        {request.allowClear === false ? null : (
          <button
            type="button"
            className="picker-entry"
            onClick={() => {
              pick(null);
            }}
          >
            <span>{clearLabel}</span>
          </button>
        )}
      </div>
      <CalendarHead
        title={monthMode ? year : monthTitle(shown)}
        unit={monthMode ? 'year' : 'month'}
        live
        onShift={(by) => {
          shift(monthMode ? by * 12 : by);
        }}
      />
      {monthMode ? (
        <div
          ref={monthsRef}
          className="month-grid"
          role="grid"
          aria-label="Months"
          onKeyDown={onMonthKey}
          onBlur={() => {
            monthMovedRef.current = false;
          }}
        >
          {[0, 1, 2, 3].map((row) => (
            <div role="row" key={row}>
              {[0, 1, 2].map((col) => {
                const index = row * 3 + col;
                const month = `${year}-${String(index + 1).padStart(2, '0')}`;
                return (
                  <button
                    key={month}
                    type="button"
                    role="gridcell"
                    className="calendar-cell"
                    aria-label={`${MONTH_NAMES[index] ?? ''} ${year}`}
                    aria-selected={month === request.value}
                    data-today={month === monthOf(today) ? '' : undefined}
                    data-picked={month === request.value ? '' : undefined}
                    tabIndex={month === monthOf(focusDay) ? 0 : -1}
                    onClick={() => {
                      pick(month);
                    }}
                  >
                    {MONTH_SHORT[index]}
                  </button>
                );
              })}
            </div>
          ))}
        </div>
      ) : (
        <MonthGrid
          calendar={calendar}
          shown={shown}
          today={today}
          picked={request.value}
          focusDay={focusDay}
          label="Days"
          onFocusDay={(day) => {
            setFocusDay(day);
            setShown(monthOf(day));
          }}
          onPick={pick}
          onKeyDown={closeOnEscape}
        />
      )}
    </div>
  );
}
