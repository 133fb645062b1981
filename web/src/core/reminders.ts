// The shapes of the reminder commands: the due list, the fired entries and
// what one entry announces.

import type { Failure, Success } from './types.ts';

/** A Stamp, YYYY-MM-DDTHH:MM:SS. */
export type Stamp = string;

export interface DueReminder {
  id: string;
  key: string;
  /** The effective moment. */
  moment: Stamp;
}

/** The entries due now, in firing order, and the next moment one falls due. */
export type DueResponse = Success<{ due: DueReminder[]; next: Stamp | null }> | Failure;

/** An entry that has fired; `quiet` when it must not be announced (owner inactive, handled, unaccepted). */
export interface Firing {
  id: string;
  key: string;
  fired: Stamp;
  quiet: boolean;
}

/** What a notification and a banner show for one entry, and what a shown banner watches. */
export interface Announcement {
  id: string;
  key: string;
  /** The banner's title: the entry's label, else the record's title, else "Reminder". */
  title: string;
  /** "Reminder · 08:00", with " (late)". */
  meta: string;
  /** The system notification's title, as the lock-screen-safe setting allows. */
  notification: string;
  late: boolean;
  /** Fired and still to be dealt with. */
  live: boolean;
  fired: Stamp | null;
  /** Whether the record is a todo (Done completes it). */
  task: boolean;
  /** Where Open goes. */
  route: string;
  /** Changes whenever the record's todo, its start or the entry changes. */
  signature: string;
}

export interface SnoozeChoice {
  key: string;
  label: string;
}
