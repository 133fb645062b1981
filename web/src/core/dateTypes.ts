// The wire shapes of the date, quick-entry and hours commands.

import type { Failure, Success, ValueResponse } from './types.ts';

/** YYYY-MM-DD, a wall-clock day of the product's one zone. */
export type Day = string;
/** YYYY-MM. */
export type Month = string;
/** HH:MM, 24-hour. */
export type TimeOfDay = string;
/** YYYY-MM-DDTHH:MM:SS (or without seconds), naive wall time. */
export type Stamp = string;

export type Repeat = 'daily' | 'weekly' | 'monthly' | 'yearly';

/** A fixed moment, or minutes relative to the owner's start (or deadline); negative is before. */
export type ReminderSpec = { at: Stamp } | { offset: number; from?: 'time' | 'deadline' };

export interface When {
  day?: Day;
  time?: TimeOfDay;
  duration?: number;
  reminder?: ReminderSpec;
  repeat?: Repeat;
}

export type QuickChipKind =
  'context' | 'unknown-tag' | 'person' | 'reminder' | 'duration' | 'deadline' | 'repeat' | 'time' | 'day';

/** What one rule read. Offsets count UTF-16 code units of the whole typed text, `end` exclusive. */
export interface QuickChip {
  kind: QuickChipKind;
  start: number;
  end: number;
  raw: string;
  value?: string;
  id?: string;
}

export interface QuickSuggestion {
  id: string;
  /** "Link @Alex?" */
  label: string;
  word: string;
  start: number;
  end: number;
  /** "@" and the person's handle. */
  insert: string;
}

export interface QuickResult {
  kind: 'todo' | 'note';
  title: string;
  people: string[];
  chips: QuickChip[];
  context?: string;
  day?: Day;
  time?: TimeOfDay;
  duration?: number;
  reminder?: ReminderSpec;
  deadline?: Day;
  repeat?: Repeat;
  suggestion?: QuickSuggestion;
}

export interface HoursEntry {
  hours: number;
  desc: string;
  date: Day;
  dateTo?: Day;
}

/** One call of a named date function, as `date.call` and `date.batch` take it. */
export interface DateCall {
  fn: string;
  args: readonly unknown[];
}

export type DateBatchResponse = Success<{ value: unknown[] }> | Failure;
export type QuickResponse = ValueResponse<QuickResult>;
