// The reminder popover's and the Reminders section's thin model over the
// core: the presets, a fresh entry key, a record's reminder rows, the snooze
// choices and the moment a picked day snoozes to. Pure: no DOM, no React.

import type { CoreClient } from '../../core/client.ts';
import type { Day, Stamp } from '../../core/dateTypes.ts';

type Core = Pick<CoreClient, 'call' | 'dateCall'>;

export interface PresetEntry {
  key: string;
  label: string;
  /** The moment; null for "Custom…". */
  at: Stamp | null;
  /** weekdayDate of the moment's day. */
  date: string;
}

/** The quick moments offered at `now`: "Today 18:00" (before 17:30), "Tomorrow 09:00", "Next Monday 09:00". */
export function reminderPresets(core: Pick<CoreClient, 'dateCall'>, now: Stamp): PresetEntry[] {
  const answer = core.dateCall<PresetEntry[]>('reminderPresets', [now]);
  return answer.ok ? answer.value : [];
}

/** A fresh, time-ordered key for a new reminder entry. */
export function newKey(core: Pick<CoreClient, 'idEncode'>, random: (n: number) => number[] = randomBytes): string {
  const answer = core.idEncode(Date.now(), random(10));
  if (!answer.ok) throw new Error(answer.error.message);
  return answer.value;
}

function randomBytes(n: number): number[] {
  return Array.from(crypto.getRandomValues(new Uint8Array(n)));
}

export type RowState = 'waiting' | 'fired' | 'upcoming';

export interface ReminderRowView {
  key: string;
  /** The label, else "Reminder". */
  title: string;
  state: RowState;
  /** "Fired 08:00", "Tomorrow 09:00", "by claude · the reminder waits for you"; '' without a moment. */
  text: string;
  moment: Stamp | null;
}

/** The record's unhandled reminders by effective moment; none when the record is gone. */
export function reminderRows(core: Core, id: string, now: Stamp): ReminderRowView[] {
  const answer = core.call({ cmd: 'reminders.rows', id, now }) as { ok: boolean; value?: ReminderRowView[] };
  return answer.ok && answer.value !== undefined ? answer.value : [];
}

export interface Choice {
  key: string;
  label: string;
}

/** "Tomorrow 09:00" and "Next week", the snooze menu's choices. */
export function snoozeChoices(core: Core): Choice[] {
  const answer = core.call({ cmd: 'reminders.snoozeChoices', for: 'todo' }) as { ok: boolean; value?: Choice[] };
  return answer.ok && answer.value !== undefined ? answer.value : [];
}

/** The moment of a snooze choice at `now`, or null. */
export function snoozeMoment(core: Core, choice: string, now: Stamp): Stamp | null {
  const answer = core.call({ cmd: 'reminders.snoozeUntil', choice, now }) as { ok: boolean; value?: Stamp };
  return answer.ok && answer.value !== undefined ? answer.value : null;
}

/** The moment a day picked in "Snooze until" puts a reminder off to. */
export function snoozeOnDay(core: Core, day: Day, now: Stamp): Stamp | null {
  const answer = core.call({ cmd: 'reminders.snoozeOnDay', day, now }) as { ok: boolean; value?: Stamp };
  return answer.ok && answer.value !== undefined ? answer.value : null;
}
