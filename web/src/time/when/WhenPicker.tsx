// The When picker: one control for a todo's day, time, duration, reminder and
// repeat rule. A typed text read by the core's quick-entry reader, the time
// chip, the consequence line for the todo's reminder, the Day group with a
// month calendar, and the Reminder group. Every change is handed on as a
// clean When; the caller applies it.

import { useContext, useId, useLayoutEffect, useRef, useState, useSyncExternalStore, type KeyboardEvent } from 'react';
import type { Day, Month, When } from '../../core/dateTypes.ts';
import { WorkspaceContext } from '../../shell/workspaceContext.ts';
import { addMonthsToMonth, monthOf, monthTitle, type Calendar } from '../../ui/calendar.ts';
import { Icon } from '../../ui/Icon.tsx';
import { CalendarHead, MonthGrid } from '../../ui/MonthGrid.tsx';
import type { NowSnapshot } from '../nowStore.ts';
import {
  cleanWhen,
  consequenceLine,
  dayChoices,
  readTyped,
  reminderChoiceViews,
  reminderHeading,
  timeChip,
  weekdayDates,
  without,
  type WhenCore,
  type WhenMode,
  type WhenTodo,
} from './whenModel.ts';
import './when.css';

/** The core, the calendar's arithmetic and the shared clock the picker reads. */
export interface WhenEnv {
  core: WhenCore;
  calendar: Calendar;
  clock: { getSnapshot: () => NowSnapshot; subscribe: (listener: () => void) => () => void };
}

export interface WhenPickerProps {
  when: When;
  /** The todo whose reminder the consequence line speaks of. */
  todo?: WhenTodo;
  /** A popover's picker: the Reminder group only with a day or in reminder mode. */
  compact?: boolean;
  /** `reminder` starts on typing a reminder moment. */
  mode?: WhenMode;
  onChange: (when: When) => void;
  /** Called after a change that finishes the picking (a day, or Enter on a typed When). */
  onDone?: () => void;
  /** Text typed before the field existed. */
  initialText?: string;
  /** Focus the text field on mounting. */
  autoFocus?: boolean;
  /** The workspace's core, calendar and clock when absent. */
  env?: WhenEnv;
}

const PLACEHOLDER = 'fri 17:00, jutri, +7d, 1. 11.';
const PLACEHOLDER_REMINDER = 'Remind at: fri 9:00, jutri 18:00';

/** The picker's env: the one given, else the workspace's. */
function useEnv(given: WhenEnv | undefined): WhenEnv {
  const space = useContext(WorkspaceContext);
  if (given !== undefined) return given;
  if (space === null) throw new Error('WhenPicker: no env and not inside the workspace');
  return { core: space.coreClient, calendar: space.calendar, clock: space.now };
}

export function WhenPicker(props: WhenPickerProps) {
  const { when, todo, compact = false, onChange, onDone } = props;
  const env = useEnv(props.env);
  const { core, calendar } = env;
  const { now, today } = useSyncExternalStore(env.clock.subscribe, env.clock.getSnapshot);
  const [text, setText] = useState(props.initialText ?? '');
  const [mode, setMode] = useState<WhenMode>(props.mode ?? 'when');
  const [preview, setPreview] = useState<When | null>(null);
  const [shown, setShown] = useState<Month>(monthOf(when.day ?? today));
  const [focusDay, setFocusDay] = useState<Day>(when.day ?? today);
  const inputRef = useRef<HTMLInputElement>(null);
  const headingId = useId();

  useLayoutEffect(() => {
    if (props.autoFocus === true) inputRef.current?.focus();
    // Only on mounting.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const apply = (next: When, done: boolean) => {
    onChange(cleanWhen(next));
    if (done) onDone?.();
  };

  const typed = text.trim() === '' ? null : readTyped(core, text, when, mode, today);
  const candidate = typed?.when ?? preview;
  const line = todo === undefined || candidate === null ? null : consequenceLine(core, todo.id, when, candidate, now);
  const reminderMode = mode === 'reminder';
  const showReminders = !compact || reminderMode || when.day !== undefined;

  const onFieldKey = (event: KeyboardEvent) => {
    if (event.key === 'Enter' && !(event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      if (typed === null) return;
      setText('');
      apply(typed.when, !reminderMode);
    } else if (event.key === 'Escape') {
      // Clears what was typed and leaves a reminder mode entered with
      // "Custom…"; otherwise Escape is the caller's (a popover closes).
      const own = text !== '' || (reminderMode && props.mode !== 'reminder');
      if (!own) return;
      event.preventDefault();
      event.stopPropagation();
      setText('');
      if (props.mode !== 'reminder') setMode('when');
    }
  };

  const pickDay = (day: Day | null) => {
    if (day !== null) setShown(monthOf(day));
    apply(day === null ? without(when, 'day', 'time', 'duration') : { ...when, day }, true);
  };

  const previewDay = (day: Day | null) => {
    setPreview(day === null ? without(when, 'day', 'time', 'duration') : { ...when, day });
  };

  const onGridMove = (next: Day) => {
    setFocusDay(next);
    setShown(monthOf(next));
    previewDay(next);
  };

  const shift = (months: number) => {
    setShown(addMonthsToMonth(calendar, shown, months));
    setFocusDay(calendar.addMonths(focusDay, months));
  };

  const chip = text === '' && when.time ? timeChip(core, when) : '';
  const choices = reminderMode ? [] : dayChoices(core, today);
  const reminders = showReminders ? reminderChoiceViews(core, when, today) : [];
  const heading = showReminders ? reminderHeading(core, when, today) : '';

  return (
    <div className="when-picker" data-compact={compact ? '' : undefined}>
      <input
        ref={inputRef}
        className="input"
        type="text"
        aria-label={reminderMode ? 'Remind at' : 'When'}
        placeholder={reminderMode ? PLACEHOLDER_REMINDER : PLACEHOLDER}
        value={text}
        onChange={(e) => {
          setText(e.target.value);
        }}
        onKeyDown={onFieldKey}
      />
      {text.trim() === '' ? null : (
        <button
          type="button"
          className="picker-result when-result"
          data-error={typed === null ? '' : undefined}
          disabled={typed === null}
          onClick={() => {
            if (typed === null) return;
            setText('');
            apply(typed.when, !reminderMode);
          }}
        >
          {typed?.label ?? 'Not a date'}
        </button>
      )}
      {chip === '' ? null : (
        <div className="when-chip">
          <Icon name="clock" />
          <span>{chip}</span>
          <button
            type="button"
            className="tool"
            aria-label="Remove the time"
            data-tooltip="Remove the time"
            onClick={() => {
              apply(without(when, 'time', 'duration'), false);
            }}
          >
            <Icon name="close" />
          </button>
        </div>
      )}
      <p className="when-line" aria-live="polite">
        {line ?? ''}
      </p>
      {reminderMode ? null : (
        <>
          <div className="date-shortcuts" role="group" aria-label="Day">
            {choices.map((choice) => (
              <button
                key={choice.label}
                type="button"
                className="picker-entry"
                aria-pressed={(choice.day ?? null) === (when.day ?? null)}
                onClick={() => {
                  pickDay(choice.day);
                }}
                onPointerEnter={() => {
                  previewDay(choice.day);
                }}
                onPointerLeave={() => {
                  setPreview(null);
                }}
                onFocus={() => {
                  previewDay(choice.day);
                }}
                onBlur={() => {
                  setPreview(null);
                }}
              >
                <span>{choice.label}</span>
                <span className="picker-hint">{choice.hint}</span>
              </button>
            ))}
          </div>
          <CalendarHead title={monthTitle(shown)} onShift={shift} />
          <MonthGrid
            calendar={calendar}
            shown={shown}
            today={today}
            picked={when.day}
            focusDay={focusDay}
            label={monthTitle(shown)}
            names={(days) => weekdayDates(core, days, today)}
            onFocusDay={onGridMove}
            onPick={pickDay}
            onHover={(day) => {
              if (day === null) setPreview(null);
              else previewDay(day);
            }}
            onLeave={() => {
              setPreview(null);
            }}
          />
        </>
      )}
      {showReminders ? (
        <div className="when-reminders" role="group" aria-labelledby={headingId}>
          <h2 className="when-heading" id={headingId}>
            <Icon name="bell" />
            <span>Reminder</span>
            {heading === '' ? null : <span className="picker-hint">{heading}</span>}
          </h2>
          {reminders.map((choice) => (
            <button
              key={choice.key}
              type="button"
              className="picker-entry"
              aria-pressed={choice.checked}
              aria-disabled={choice.disabled === null ? undefined : true}
              data-tooltip={choice.disabled ?? undefined}
              onClick={() => {
                if (choice.disabled !== null || choice.reminder === null) return;
                apply({ ...when, reminder: choice.reminder }, false);
              }}
            >
              <span>{choice.label}</span>
              {choice.disabled === null ? (
                choice.checked ? (
                  <Icon name="check" />
                ) : null
              ) : (
                <span className="picker-hint">{choice.disabled}</span>
              )}
            </button>
          ))}
          <button
            type="button"
            className="picker-entry"
            aria-pressed={reminderMode}
            onClick={() => {
              setText('');
              setMode('reminder');
              inputRef.current?.focus();
            }}
          >
            <span>Custom…</span>
          </button>
          {when.reminder === undefined ? null : (
            <button
              type="button"
              className="picker-entry"
              onClick={() => {
                apply(without(when, 'reminder'), false);
              }}
            >
              <span>No reminder</span>
            </button>
          )}
        </div>
      ) : null}
    </div>
  );
}
