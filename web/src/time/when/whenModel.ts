// The When picker's thin model over the core: reading a typed When, the
// labels of days and reminder choices, the consequence line of a change and
// the clean When the picker hands on. Every rule is the core's; this module
// only assembles its answers. Pure: no DOM, no React.

import type { CoreClient } from '../../core/client.ts';
import type { DateCall, Day, QuickResult, ReminderSpec, Repeat, Stamp, When } from '../../core/dateTypes.ts';

export type WhenCore = Pick<CoreClient, 'call' | 'dateCall' | 'dateBatch' | 'quickParse'>;

export type WhenMode = 'when' | 'reminder';

/** What the picker needs of a todo: its id (for the consequence line) and its text. */
export interface WhenTodo {
  id: string;
  text?: string;
}

/** A todo view as the core gives it (`todo.view`): the reminder is a moment or an offset. */
export interface TodoViewLike {
  id: string;
  text: string;
  day?: Day;
  time?: string;
  duration?: number;
  reminder?: string | number;
  repeat?: Repeat;
}

export const DEFAULT_DURATION = 30;

function value<T>(answer: { ok: boolean; value?: unknown }, fallback: T): T {
  return answer.ok && answer.value !== undefined && answer.value !== null ? (answer.value as T) : fallback;
}

/** Many date calls in one crossing; a refused batch gives nulls. */
export function batch(core: Pick<WhenCore, 'dateBatch'>, calls: readonly DateCall[]): unknown[] {
  if (calls.length === 0) return [];
  const answer = core.dateBatch(calls);
  return answer.ok ? answer.value : calls.map(() => null);
}

/** The todo's current When, as the picker edits it (`normalizeWhen` of its view). */
export function whenOfView(core: Pick<WhenCore, 'dateCall'>, view: TodoViewLike): When {
  const raw: When = {};
  if (view.day !== undefined) raw.day = view.day;
  if (view.time !== undefined) raw.time = view.time;
  if (view.duration !== undefined) raw.duration = view.duration;
  if (typeof view.reminder === 'string') raw.reminder = { at: view.reminder };
  else if (typeof view.reminder === 'number') raw.reminder = { offset: view.reminder };
  if (view.repeat !== undefined) raw.repeat = view.repeat;
  return value(core.dateCall('normalizeWhen', [raw]), raw);
}

/** The todo's view, or null when it is gone. */
export function todoView(core: Pick<WhenCore, 'call'>, id: string, today: Day): TodoViewLike | null {
  const answer = core.call({ cmd: 'todo.view', id, today }) as { ok: boolean; value?: TodoViewLike };
  return answer.ok && answer.value !== undefined ? answer.value : null;
}

/**
 * The clean When the picker hands on: the day; the time and duration (the
 * duration defaulting to 30) only together with a day; the reminder; the
 * repeat rule.
 */
export function cleanWhen(when: When): When {
  const out: When = {};
  if (when.day) {
    out.day = when.day;
    if (when.time) {
      out.time = when.time;
      out.duration = when.duration ?? DEFAULT_DURATION;
    }
  }
  if (when.reminder) out.reminder = when.reminder;
  if (when.repeat) out.repeat = when.repeat;
  return out;
}

/** A copy of the When without the named fields. */
export function without(when: When, ...keys: (keyof When)[]): When {
  return Object.fromEntries(Object.entries(when).filter(([key]) => !keys.includes(key as keyof When)));
}

export interface TypedWhen {
  when: When;
  /** What the result button shows: "Fri 6. 3. · 09:00", "Remind Fri 6. 3. 09:00". */
  label: string;
}

function parse(core: Pick<WhenCore, 'quickParse'>, text: string, today: Day): QuickResult | null {
  if (text.trim() === '') return null;
  const answer = core.quickParse(text, today);
  if (!answer.ok) return null;
  // Only a text read whole counts: anything left over would be a title.
  return answer.value.title === '' && answer.value.kind === 'todo' ? answer.value : null;
}

/**
 * The When a typed text gives, or null when it does not count. In reminder
 * mode it needs a day or a time and gives a fixed reminder at the parsed day
 * (else the When's day, else today) and time (else 09:00). Otherwise it needs
 * a day, a time, a reminder or a repeat rule and keeps the rest of the When.
 */
export function readTyped(core: WhenCore, text: string, when: When, mode: WhenMode, today: Day): TypedWhen | null {
  const q = parse(core, text, today);
  if (q === null) return null;
  // The reader completes a time with today; only a day the text named counts here.
  const typedDay = q.chips.some((chip) => chip.kind === 'day') ? q.day : undefined;
  if (mode === 'reminder') {
    if (typedDay === undefined && q.time === undefined) return null;
    const day = typedDay ?? when.day ?? today;
    const time = q.time ?? '09:00';
    const [date] = batch(core, [{ fn: 'weekdayDate', args: [day, today] }]);
    return {
      when: { ...when, reminder: { at: `${day}T${time}:00` } },
      label: `Remind ${typeof date === 'string' ? date : day} ${time}`,
    };
  }
  if (typedDay === undefined && q.time === undefined && q.reminder === undefined && q.repeat === undefined) return null;
  const named = q.chips.some((chip) => chip.kind === 'duration');
  const next: When = { ...when };
  const day = typedDay ?? (q.time !== undefined ? (when.day ?? today) : when.day);
  if (day !== undefined) next.day = day;
  if (q.time !== undefined) {
    next.time = q.time;
    next.duration = named && q.duration !== undefined ? q.duration : (when.duration ?? DEFAULT_DURATION);
  }
  if (q.reminder !== undefined) next.reminder = q.reminder;
  if (q.repeat !== undefined) next.repeat = q.repeat;
  const [choices, date, duration] = batch(core, [
    { fn: 'repeatChoices', args: [] },
    { fn: 'weekdayDate', args: [day ?? today, today] },
    { fn: 'durationLabel', args: [q.duration ?? DEFAULT_DURATION] },
  ]) as [{ key: string; label: string }[] | null, string | null, string | null];
  const parts: string[] = [];
  if (day !== undefined) parts.push(date ?? day);
  if (q.time !== undefined) parts.push(q.time);
  if (named && duration !== null) parts.push(duration);
  if (q.reminder !== undefined) parts.push('reminder');
  if (q.repeat !== undefined) parts.push(choices?.find((c) => c.key === q.repeat)?.label ?? q.repeat);
  return { when: next, label: parts.join(' · ') };
}

export interface DayChoice {
  label: string;
  /** null for "No date". */
  day: Day | null;
  /** shortDate of the day, ref today. */
  hint: string;
}

/** "Today", "Tomorrow", "This weekend", "Next week" and "No date", with their days and labels. */
export function dayChoices(core: WhenCore, today: Day): DayChoice[] {
  const [tomorrow, weekend, monday] = batch(core, [
    { fn: 'addDays', args: [today, 1] },
    { fn: 'parseDay', args: ['weekend', today, null] },
    { fn: 'weekStart', args: [today] },
  ]) as (Day | null)[];
  const [next] = batch(core, [{ fn: 'addDays', args: [monday ?? today, 7] }]) as (Day | null)[];
  const days: [string, Day][] = [
    ['Today', today],
    ['Tomorrow', tomorrow ?? today],
    ['This weekend', weekend ?? today],
    ['Next week', next ?? today],
  ];
  const hints = batch(
    core,
    days.map(([, day]) => ({ fn: 'shortDate', args: [day, today] })),
  );
  return [
    ...days.map(([label, day], i) => ({ label, day, hint: typeof hints[i] === 'string' ? hints[i] : day })),
    { label: 'No date', day: null, hint: '' },
  ];
}

/** weekdayDate of each day, for the calendar's accessible names. */
export function weekdayDates(core: WhenCore, days: readonly Day[], today: Day): string[] {
  const out = batch(
    core,
    days.map((day) => ({ fn: 'weekdayDate', args: [day, today] })),
  );
  return days.map((day, i) => (typeof out[i] === 'string' ? out[i] : day));
}

export interface ReminderChoiceView {
  key: string;
  label: string;
  /** "Needs a day" when the choice counts from a day the When lacks. */
  disabled: string | null;
  checked: boolean;
  reminder: ReminderSpec | null;
}

/** The item reminder choices (without "Custom…") for a When, with the current one checked. */
export function reminderChoiceViews(core: WhenCore, when: When, today: Day): ReminderChoiceView[] {
  const choices = value<{ key: string; label: string; relative: boolean }[]>(
    core.dateCall('itemReminderChoices', []),
    [],
  ).filter((c) => c.key !== 'custom');
  const reminders = batch(
    core,
    choices.map((c) => ({ fn: 'itemReminderFromChoice', args: [c.key, when, today] })),
  ) as (ReminderSpec | null)[];
  const same = batch(
    core,
    reminders.map((reminder) => ({ fn: 'sameReminder', args: [reminder, when.reminder ?? null] })),
  );
  return choices.map((c, i) => ({
    key: c.key,
    label: c.label,
    disabled: c.relative && !when.day ? 'Needs a day' : null,
    checked: when.reminder !== undefined && reminders[i] !== null && same[i] === true,
    reminder: reminders[i] ?? null,
  }));
}

/** "Fri 6. 3. 08:00": the When's reminder moment, or '' when it has none. */
export function reminderHeading(core: WhenCore, when: When, today: Day): string {
  const moment = value<Stamp | null>(core.dateCall('whenReminderAt', [when]), null);
  if (moment === null) return '';
  const [date] = batch(core, [{ fn: 'weekdayDate', args: [moment.slice(0, 10), today] }]);
  return `${typeof date === 'string' ? date : moment.slice(0, 10)} ${moment.slice(11, 16)}`;
}

/** "09:00 · 30 min": the time chip's text. */
export function timeChip(core: WhenCore, when: When): string {
  if (!when.time) return '';
  const duration = when.duration ?? DEFAULT_DURATION;
  const label = value<string>(core.dateCall('durationLabel', [duration]), `${String(duration)} min`);
  return `${when.time} · ${label}`;
}

/**
 * The consequence line for a candidate When: what re-planning the todo would
 * do to its reminder, when the candidate changes its day or time; null when
 * the reminder would be kept or there is none.
 */
export function consequenceLine(
  core: WhenCore,
  todoId: string,
  current: When,
  candidate: When,
  now: Stamp,
): string | null {
  const day = candidate.day ?? null;
  const time = candidate.day ? (candidate.time ?? null) : null;
  if (day === (current.day ?? null) && time === (current.time ?? null)) return null;
  const answer = core.call({ cmd: 'todo.replan', id: todoId, day, time, now }) as {
    ok: boolean;
    value?: { result: string; line: string | null };
  };
  if (!answer.ok || answer.value === undefined) return null;
  const { result, line } = answer.value;
  return result === 'kept' || result === 'none' ? null : line;
}
