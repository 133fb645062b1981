// The wire shapes of the vault and operation commands.

import type { Failure, Success, ValueResponse } from './types.ts';

/** A stored record: an open structure whose known fields are typed here. */
export interface VaultRecord {
  id: string;
  type: string;
  slug: string;
  title?: string | null;
  [field: string]: unknown;
}

/**
 * Whether a record is archived. `archived` holds the moment of archiving (a
 * Stamp) or null; it is never a flag, so any value but null means archived.
 */
export function isArchived(record: VaultRecord): boolean {
  return record.archived !== null && record.archived !== undefined;
}

/** The loaded vault at a glance. */
export interface VaultInfo {
  rev: number;
  records: number;
  bodies: number;
}

/** A whole vault document, as stored. */
export interface VaultDocument {
  version: 2;
  recs: VaultRecord[];
  bodies: [string, string][];
  activity: ActivityEntry[];
  meta: Record<string, unknown>;
  prefs: Record<string, unknown>;
  notebook?: Record<string, unknown>;
}

export type DocResponse = Success<{ doc: VaultDocument }> | Failure;

export type ActorWho = 'tamsel' | 'agent/claude' | 'agent/wiki' | 'rule' | 'import' | 'manual';

export interface Actor {
  who: ActorWho;
  device?: string;
}

export interface OpCall {
  opId: string;
  op: string;
  args?: Record<string, unknown>;
  /** The moment of the request, a naive wall time. */
  at: string;
  actor: Actor;
}

/**
 * A record's change, or a body's: the typed client's answers leave a body
 * change's texts out, and name instead the content hash of the text it left
 * (`hash`, absent when the body was removed).
 */
export type Change =
  | { kind: 'rec'; id: string; before: VaultRecord | null; after: VaultRecord | null }
  | { kind: 'body'; id: string; before?: string | null; after?: string | null; hash?: string };

export interface ActivityEntry {
  verb: string;
  subject: string;
  text: string;
  tx: string;
  at: string;
  actor: string;
}

export interface OpResult {
  txId: string;
  op: string;
  actor: Actor;
  at: string;
  changes: Change[];
  undoable: boolean;
  activity: ActivityEntry[];
  toast?: { text: string; undo: boolean; name?: string };
  nav?: string;
  regenerate?: string[];
  /** Whether the result must be saved before it is adopted; absent from cores that predate it. */
  save?: boolean;
}

/** What links to a record, by kind; `notes` counts the notes in its bound folder. */
export interface Impact {
  invoices: string[];
  stays: string[];
  todos: string[];
  bills: string[];
  projects: string[];
  people: string[];
  notes: number;
  total: number;
  /** The pages that mention or link to it and are not counted above. */
  pages?: { id: string; title: string }[];
  /** For a note that is also a todo or event: whether its text holds more than its title heading. */
  text?: boolean;
}

export type OpResponse = Success<{ result: OpResult }> | Failure;

/** An operation's definition as the catalogue holds it. */
export interface OpDefinition {
  name: string;
  /** A short verb for menus and the step-up prompt. */
  label: string;
  /** Runs only while the backend reports a connection. */
  online: boolean;
  undoable: boolean;
  /** May run as a step of a bulk operation. */
  bulk: boolean;
  /** Needs a step-up confirmation first. */
  protected: boolean;
  roles: string[];
  /** Arguments the client fills with new identifiers when the caller left them out. */
  ids: string[];
  /** False for an operation listed but not yet runnable. */
  registered: boolean;
}

/** A record's body: `id` is the identifier it resolved to, `hash` the content hash (of "" when there is no body). */
export interface BodyInfo {
  id: string;
  text: string | null;
  hash: string;
}

/** The vault's device and interface preferences. */
export type Prefs = Record<string, unknown>;

export type { ValueResponse };

/** One record type of the core's type table. */
export interface TypeInfo {
  type: string;
  class: 'page' | 'record' | 'system';
  /** Whether new records of the type are pages (with a body, in a tree). */
  page: boolean;
  label: string;
  plural: string;
  icon: string;
  /** The tree its pages live in; null for types outside the trees. */
  tree: 'notes' | 'wiki' | null;
  /** The role of the folder new pages land in; null when none. */
  home: string | null;
}

// The library's and the folder checks' shapes live with the library.
export type { FolderChecks, FolderTarget, LibraryListResponse, LibraryQuery, LibraryRow } from './library.ts';
