// The note page's model: the open note as the core answers it (by slug), and
// the plain-text draft of its body, saved through `body.set` against the base
// it was read at. React-free, so the save rules run under test.

import type { CoreClient } from '../../core/client.ts';
import { isArchived, type VaultRecord } from '../../core/vault.ts';

export type NoteClient = Pick<CoreClient, 'notesBySlug' | 'recordGet' | 'bodyGet'>;

/** A note as its page shows it. */
export interface OpenNote {
  readonly id: string;
  readonly slug: string;
  readonly title: string;
  readonly archived: boolean;
  /** Its folder's identifier; null when it is in none. */
  readonly folder: string | null;
  readonly text: string;
  /** The content hash of `text`: the base a save is made against. */
  readonly hash: string;
  readonly record: VaultRecord;
}

/** The note the slug names, archived or not; null when there is none. */
export function openNote(core: NoteClient, slug: string): OpenNote | null {
  const found = core.notesBySlug(slug);
  if (!found.ok || found.value === null) return null;
  const id = found.value;
  const record = core.recordGet(id);
  if (!record.ok || record.value === null) return null;
  const body = core.bodyGet(id);
  if (!body.ok) return null;
  const r = record.value;
  const inBody = typeof r.body === 'object' && r.body !== null ? (r.body as { folder?: unknown }).folder : undefined;
  const folder = typeof inBody === 'string' ? inBody : typeof r.folder === 'string' ? r.folder : null;
  return {
    id,
    slug,
    title: noteTitleOf(r, 'Untitled'),
    archived: isArchived(r),
    folder,
    text: body.value.text ?? '',
    hash: body.value.hash,
    record: r,
  };
}

/** The note's title as the vault holds it now (its note title, else the record's); `fallback` when it is gone. */
export function storedTitle(core: Pick<CoreClient, 'recordGet'>, id: string, fallback: string): string {
  const record = core.recordGet(id);
  return record.ok && record.value !== null ? noteTitleOf(record.value, fallback) : fallback;
}

/** A note's title: its body's own title (a meeting note's), else the record's. */
function noteTitleOf(record: VaultRecord, fallback: string): string {
  const own = (record.body as { title?: unknown } | undefined)?.title;
  if (typeof own === 'string' && own !== '') return own;
  return typeof record.title === 'string' && record.title !== '' ? record.title : fallback;
}

/** The answer of one save: the new base, or the message of its refusal. */
export type SaveAnswer = { ok: true; hash: string } | { ok: false; message: string };

export interface DraftState {
  /** What the text area shows. */
  readonly text: string;
  /** The text as last saved or read. */
  readonly saved: string;
  readonly saving: boolean;
  /** The message of the last failed save; '' once a save succeeds. */
  readonly error: string;
}

/**
 * The draft of one note's text. A save sends the draft with the base it was
 * read at; a refused save keeps the draft and says why. Saves never overlap:
 * one asked for while another runs waits for it and then saves what is left.
 */
export class NoteDraft {
  private state: DraftState;
  private base: string;
  private running: Promise<void> | null = null;
  private readonly listeners = new Set<() => void>();

  constructor(
    readonly id: string,
    text: string,
    hash: string,
    private readonly send: (id: string, body: string, base: string) => Promise<SaveAnswer>,
  ) {
    this.state = { text, saved: text, saving: false, error: '' };
    this.base = hash;
  }

  readonly getSnapshot = (): DraftState => this.state;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  get dirty(): boolean {
    return this.state.text !== this.state.saved;
  }

  edit(text: string): void {
    if (text !== this.state.text) this.set({ text });
  }

  /**
   * Takes in the note as the vault now holds it. A clean draft follows it; a
   * draft with unsaved text stays, and its save is judged against the base it
   * was read at.
   */
  adopt(text: string, hash: string): void {
    if (this.dirty || this.running !== null) return;
    this.base = hash;
    if (text !== this.state.saved) this.set({ text, saved: text });
  }

  /** Saves the draft when it differs from the saved text; rejects with the refusal's message. */
  async save(): Promise<void> {
    while (this.running !== null) {
      try {
        await this.running;
      } catch {
        // That save's failure is already shown; this one tries again.
      }
    }
    if (!this.dirty) return;
    const text = this.state.text;
    const run = this.saveText(text);
    this.running = run;
    try {
      await run;
    } finally {
      this.running = null;
    }
  }

  private async saveText(text: string): Promise<void> {
    this.set({ saving: true });
    let answer: SaveAnswer;
    try {
      answer = await this.send(this.id, text, this.base);
    } catch (reason) {
      answer = { ok: false, message: reason instanceof Error ? reason.message : 'Could not save' };
    }
    if (answer.ok) {
      this.base = answer.hash;
      this.set({ saved: text, saving: false, error: '' });
      return;
    }
    this.set({ saving: false, error: answer.message });
    throw new Error(answer.message);
  }

  private set(patch: Partial<DraftState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener();
  }
}
