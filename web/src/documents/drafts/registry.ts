// The window's drafts of note texts: one per note and backend channel, kept
// while an editor holds it, while it differs from what was last saved, or
// while a save or a rename of it is in flight. A draft never drops text on a
// failed save; it stays dirty with the failure's message.

import type { OpResult } from '../../core/vault.ts';
import type { EditTickets } from './tickets.ts';

export const SAVE_FALLBACK_MESSAGE = 'Orvo could not save this note.';

/** A note as an editor opens it. */
export interface NoteText {
  readonly id: string;
  readonly title: string;
  readonly text: string;
  /** The content hash of `text`. */
  readonly hash: string;
}

export class Draft {
  body: string;
  /** The last text the backend accepted. */
  sent: string;
  /** The content hash of `sent`: the base every save is made against. */
  base: string;
  sending: string | null = null;
  pending: Promise<boolean> | null = null;
  error = '';
  revision = 0;
  /** The lease counter; the holder of the latest lease may write. */
  owner = 0;
  active = false;
  mounted = false;
  renameHeading = false;
  naming: Promise<void> | null = null;

  constructor(
    readonly id: string,
    public title: string,
    readonly channel: string,
    text: string,
    hash: string,
  ) {
    this.body = text;
    this.sent = text;
    this.base = hash;
  }

  get dirty(): boolean {
    return this.body !== this.sent;
  }
}

/**
 * What the backend answered a save: the refusal's message, or, when it
 * accepted (or queued) the text, the content hash it keeps for the text
 * (null when it gave none).
 */
export type SendAnswer = { refusal: string } | { hash: string | null };

/** The content hash a result names for the note's new text; null when it names none. */
export function savedHash(result: OpResult, id: string): string | null {
  for (const change of result.changes) {
    if (change.kind === 'body' && change.id === id && change.hash !== undefined) return change.hash;
  }
  return null;
}

/** What saving needs: the backend's `body.set`, the content hash and the channel in use. */
export interface SaveDeps {
  /** Sends `body.set` quietly. */
  send(id: string, body: string, base: string): Promise<SendAnswer>;
  /** The content hash of a text, for a save whose backend answered none. */
  hash(text: string): Promise<string>;
  /** The identity of the vault backend now in use. */
  channel(): string;
}

export class DraftRegistry {
  private readonly drafts = new Map<string, Draft>();
  private readonly listeners = new Set<(draft: Draft) => void>();

  constructor(readonly tickets: EditTickets) {}

  private static key(channel: string, id: string): string {
    return `${channel}\n${id}`;
  }

  find(id: string, channel: string): Draft | undefined {
    return this.drafts.get(DraftRegistry.key(channel, id));
  }

  /** The note's draft in this channel, made from the stored text when there is none. */
  open(note: NoteText, channel: string): Draft {
    const key = DraftRegistry.key(channel, note.id);
    let draft = this.drafts.get(key);
    if (!draft) {
      draft = new Draft(note.id, note.title, channel, note.text, note.hash);
      this.drafts.set(key, draft);
    }
    return draft;
  }

  /** A new lease on the draft; whoever held it before loses it. */
  claim(draft: Draft): number {
    draft.owner += 1;
    draft.active = true;
    this.changed(draft);
    return draft.owner;
  }

  holds(draft: Draft, lease: number): boolean {
    return draft.active && draft.owner === lease && this.find(draft.id, draft.channel) === draft;
  }

  /** Gives the lease back (a newer holder keeps it) and drops the draft when nothing keeps it. */
  release(draft: Draft, lease: number): void {
    if (draft.owner !== lease) return;
    draft.active = false;
    draft.mounted = false;
    this.prune(draft);
    this.changed(draft);
  }

  /** Drops a draft that is inactive, saved, and has no save or rename in flight. */
  prune(draft: Draft): void {
    if (draft.active || draft.dirty || draft.pending !== null || draft.naming !== null) return;
    const key = DraftRegistry.key(draft.channel, draft.id);
    if (this.drafts.get(key) === draft) this.drafts.delete(key);
  }

  all(): Draft[] {
    return [...this.drafts.values()];
  }

  /** Empties the registry when the workspace is torn down. */
  clear(): void {
    this.drafts.clear();
  }

  onChange(listener: (draft: Draft) => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  changed(draft: Draft): void {
    for (const listener of [...this.listeners]) listener(draft);
  }
}

/**
 * Saves a draft under a lease. Waits for a save in flight (giving up when it
 * failed); gives up when the lease or the channel changed; an unforced save
 * whose text changed meanwhile leaves the work to the later save. A forced
 * save saves again while the draft is still dirty. Answers whether the text
 * asked for is saved.
 */
export async function saveDraft(
  registry: DraftRegistry,
  draft: Draft,
  lease: number,
  forced: boolean,
  deps: SaveDeps,
): Promise<boolean> {
  const requested = draft.body;
  while (draft.pending !== null) {
    if (!(await draft.pending)) return false;
  }
  if (!registry.holds(draft, lease) || draft.channel !== deps.channel()) return false;
  if (!forced && draft.body !== requested) return true;
  if (!draft.dirty) {
    if (draft.error !== '') {
      draft.error = '';
      registry.changed(draft);
    }
    return true;
  }
  const text = draft.body;
  const run = (async () => {
    let answer: SendAnswer;
    try {
      answer = await deps.send(draft.id, text, draft.base);
    } catch (reason) {
      answer = { refusal: reason instanceof Error ? reason.message : '' };
    }
    if ('refusal' in answer) {
      draft.error = answer.refusal || SAVE_FALLBACK_MESSAGE;
      return false;
    }
    // The core answers the hash it checks the next save against, so a long
    // note is not hashed once more here; a text it did not change (already
    // stored) comes back without one.
    draft.base = answer.hash ?? (await deps.hash(text));
    draft.sent = text;
    draft.error = '';
    return true;
  })();
  draft.sending = text;
  draft.pending = run;
  registry.changed(draft);
  const saved = await run;
  draft.sending = null;
  draft.pending = null;
  registry.prune(draft);
  registry.changed(draft);
  // Typing during the save left newer text: a forced save saves that too.
  if (saved && forced && draft.body !== draft.sent) return saveDraft(registry, draft, lease, true, deps);
  return saved;
}

export const DRAFT_UNSAVED_FALLBACK = 'Note could not be saved';

/**
 * The flush's step: every dirty draft saved in turn, forced, with the edits
 * taken over so that no autosave starts meanwhile. A draft no editor holds is
 * saved under a lease of its own. The first failure stops the flush with a
 * message that says which text is kept.
 */
export async function flushDrafts(registry: DraftRegistry, deps: SaveDeps): Promise<void> {
  const release = registry.tickets.takeOver();
  try {
    for (const draft of registry.all()) {
      while (draft.naming !== null || draft.pending !== null) {
        await draft.naming;
        await draft.pending;
      }
      if (!draft.dirty) continue;
      const held = draft.active;
      const lease = held ? draft.owner : registry.claim(draft);
      let saved: boolean;
      try {
        saved = await saveDraft(registry, draft, lease, true, deps);
      } finally {
        if (!held) registry.release(draft, lease);
      }
      if (saved) continue;
      if (held) throw new Error(draft.error || DRAFT_UNSAVED_FALLBACK);
      throw new Error(
        `“${draft.title}” was not saved: ${draft.error || 'unknown error'}. Copy or discard its text from the unsaved notes list, then try again.`,
      );
    }
  } finally {
    release();
  }
}
