// The field strip's day buttons and the read-only label of an outside
// calendar's time, through the core's date rules.

import type { CoreClient } from '../../../core/client.ts';
import type { VaultRecord } from '../../../core/vault.ts';

export interface DayButton {
  label: string;
  day: string;
}

type Batch = { ok: true; value: unknown[] } | { ok: false };

/** "Today", "Tomorrow", "This weekend" (the weekend's day, else today + 5) and "Next week" (next Monday). */
export function fieldDays(core: CoreClient, today: string): DayButton[] {
  const answer = core.dateBatch([
    { fn: 'addDays', args: [today, 1] },
    { fn: 'parseDay', args: ['weekend', today] },
    { fn: 'addDays', args: [today, 5] },
    { fn: 'weekStart', args: [today] },
  ]) as Batch;
  if (!answer.ok) return [];
  const [tomorrow, weekend, inFive, monday] = answer.value as (string | null)[];
  const next = core.dateCall<string>('addDays', [monday ?? today, 7]);
  return [
    { label: 'Today', day: today },
    { label: 'Tomorrow', day: tomorrow ?? today },
    { label: 'This weekend', day: weekend ?? inFive ?? today },
    { label: 'Next week', day: next.ok ? next.value : today },
  ];
}

/** weekdayDate of the start, then, unless all-day, the start and end times joined by an en dash. */
export function outsideLabel(core: CoreClient, record: VaultRecord | null, today: string): string {
  const time = record?.time as { start?: unknown; end?: unknown; allDay?: unknown } | undefined;
  if (time === undefined || typeof time.start !== 'string') return '';
  const date = core.dateCall<string>('weekdayDate', [time.start.slice(0, 10), today]);
  const day = date.ok ? date.value : time.start.slice(0, 10);
  if (time.allDay === true || typeof time.end !== 'string') return day;
  return `${day} ${time.start.slice(11, 16)}–${time.end.slice(11, 16)}`;
}
