// The todo view as the core gives it (`todo.view`, `todos.views`), and the
// small pure rules the row, the card and the field strip share.

import type { Day, Repeat, Stamp, TimeOfDay } from '../../../core/dateTypes.ts';

export type TodoStatus = 'todo' | 'doing' | 'waiting' | 'done';

export interface TodoView {
  id: string;
  type: 'todo';
  slug: string;
  /** The todo's text. */
  text: string;
  done: Stamp | null;
  status: TodoStatus;
  rank?: string;
  deadline?: Day;
  repeat?: Repeat;
  project?: string;
  /** The place when there is one, else the project. */
  context?: string;
  /** The colour of the context's dot; absent when the context names no record. */
  contextColor?: string;
  people: string[];
  about?: string;
  day?: Day;
  time?: TimeOfDay;
  duration?: number;
  /** A fixed moment, or minutes relative to the todo's start. */
  reminder?: Stamp | number;
  fired?: Stamp;
  snoozed?: Stamp;
  /** False while an agent's reminder waits to be accepted. */
  accept?: boolean;
  created?: Stamp;
  updated?: Stamp;
  archived?: boolean;
  [key: string]: unknown;
}

export const STATUS_LABELS: Readonly<Record<TodoStatus, string>> = {
  todo: 'To do',
  doing: 'Doing',
  waiting: 'Waiting',
  done: 'Done',
};

/** `done` when completed, else the stored status when it is doing or waiting, else todo. */
export function statusOf(view: Pick<TodoView, 'done' | 'status'>): TodoStatus {
  if (view.done) return 'done';
  return view.status === 'doing' || view.status === 'waiting' ? view.status : 'todo';
}

/** Whether the todo is open and its day lies before today. */
export function isOverdue(view: Pick<TodoView, 'done' | 'status' | 'day'>, today: Day): boolean {
  return statusOf(view) !== 'done' && view.day !== undefined && view.day < today;
}

/** The row's state attribute: open (expanded), done or overdue; none for a plain open row. */
export function rowState(
  view: Pick<TodoView, 'done' | 'status' | 'day'>,
  today: Day,
  expanded: boolean,
): 'open' | 'done' | 'overdue' | undefined {
  if (expanded) return 'open';
  if (statusOf(view) === 'done') return 'done';
  return isOverdue(view, today) ? 'overdue' : undefined;
}

/** The first letters of the first two words, upper-cased; "?" when the title has none. */
export function initialsOf(title: string): string {
  const words = title
    .trim()
    .split(/\s+/u)
    .filter((w) => w !== '');
  const letters = words
    .slice(0, 2)
    .map((w) => Array.from(w)[0] ?? '')
    .join('')
    .toUpperCase();
  return letters === '' ? '?' : letters;
}

export const CONTEXT_PALETTE = ['blue', 'plum', 'crimson', 'brown', 'teal', 'orange'] as const;

/** A project's or place's own colour, else the palette entry at the FNV-1a hash of its id. */
export function colourOf(record: { id: string; color?: unknown }): string {
  if (typeof record.color === 'string' && record.color !== '') return record.color;
  let hash = 2166136261;
  for (let i = 0; i < record.id.length; i++) {
    hash ^= record.id.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return CONTEXT_PALETTE[hash % CONTEXT_PALETTE.length] ?? 'blue';
}

/** Whether the todo's time comes from an outside calendar (then it is read-only here). */
export function outsideTime(record: object | null): boolean {
  const time = (record as { time?: { source?: unknown } } | null)?.time;
  return time?.source !== undefined && time.source !== 'orvo';
}

/** The card's label for assistive technology: its parts joined by ", ", empty ones left out. */
export function joinLabel(parts: readonly (string | null | undefined | false)[]): string {
  return parts.filter((p): p is string => typeof p === 'string' && p !== '').join(', ');
}

/** The first reminder entry's own moment: a fixed Stamp, or the start (09:00 without a time) plus the offset. */
export function reminderBase(
  view: Pick<TodoView, 'reminder' | 'day' | 'time'>,
): { at: Stamp } | { from: Stamp; offset: number } | null {
  if (typeof view.reminder === 'string') return { at: view.reminder };
  if (typeof view.reminder === 'number' && view.day !== undefined)
    return { from: `${view.day}T${view.time ?? '09:00'}:00`, offset: view.reminder };
  return null;
}
