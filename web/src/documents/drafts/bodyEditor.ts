// One mounted body editor's side of the save pipeline: it starts on a note's
// draft under a lease, turns edits into an autosave 500 ms after the last
// one, saves at once when editing finishes, renames the note after its first
// heading, and meets a text stored elsewhere with "Updated elsewhere". The
// text component is reached through a small port, so the rules run under
// test without a page.

import { Draft, DraftRegistry, saveDraft, type NoteText, type SaveDeps } from './registry.ts';
import type { Ticket } from './tickets.ts';

export const AUTOSAVE_MS = 500;
export const BLUR_FINISH_MS = 150;
export const RECOVERED_HINT = 'Recovered unsaved text from this tab.';
export const ELSEWHERE_MARK = '<!-- Updated elsewhere -->';

export type StartMode = 'start' | 'end' | 'pointer' | 'passive';

export type RenameAnswer = { ok: true } | { ok: false; message: string; hint?: string | undefined };

export interface BodyEditorDeps extends SaveDeps {
  readonly registry: DraftRegistry;
  /** `page.rename` of the note to the heading's text. */
  rename(id: string, title: string): Promise<RenameAnswer>;
  /** Whether the text's first non-blank line is the heading that repeats the title. */
  startsWithTitle(text: string, title: string): boolean;
  /** An error toast. */
  toastError(text: string): void;
}

/** The text component as the pipeline drives it. */
export interface TextPort {
  /** Shows a text that did not come from typing; no edit is reported for it. */
  setText(text: string): void;
  focus(at: 'start' | 'end'): void;
  /** The text the component shows now. */
  currentText(): string;
}

export interface BodyEditorView {
  readonly editing: boolean;
  readonly saving: boolean;
  readonly error: string;
  /** A stored text that differs from the edited one, while the edited one is unsaved. */
  readonly elsewhere: boolean;
  readonly recovered: boolean;
}

/** The first heading of a text: the first non-blank line when it starts with "# ". */
export function firstHeading(text: string): { line: number; indent: string; title: string } | null {
  const lines = text.split('\n');
  for (const [i, raw] of lines.entries()) {
    const line = raw.replace(/\r$/, '');
    if (line.trim() === '') continue;
    const found = /^([ \t]*)# (.*)$/.exec(line);
    return found ? { line: i, indent: found[1] ?? '', title: (found[2] ?? '').trim() } : null;
  }
  return null;
}

function headingText(text: string): string | null {
  return firstHeading(text)?.title ?? null;
}

export class BodyEditor {
  private draft: Draft | null = null;
  private lease = 0;
  private port: TextPort | null = null;
  private autosave: { ticket: Ticket; timer: ReturnType<typeof setTimeout> } | null = null;
  private blurTimer: ReturnType<typeof setTimeout> | null = null;
  private finishing: Promise<boolean> | null = null;
  private theirs: { text: string; hash: string } | null = null;
  private title: string;
  private view: BodyEditorView = { editing: false, saving: false, error: '', elsewhere: false, recovered: false };
  private readonly listeners = new Set<() => void>();
  private stopWatching: (() => void) | null = null;

  constructor(
    private note: NoteText,
    private readonly deps: BodyEditorDeps,
  ) {
    this.title = note.title;
  }

  readonly getSnapshot = (): BodyEditorView => this.view;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  /** The text an editor mounted now shows: a draft's when the window holds one. */
  initialText(): string {
    return this.deps.registry.find(this.note.id, this.deps.channel())?.body ?? this.note.text;
  }

  /** The draft's text as edited (the stored text before starting). */
  text(): string {
    return this.draft?.body ?? this.note.text;
  }

  attach(port: TextPort | null): void {
    this.port = port;
  }

  /** Starts editing: the note's draft under a fresh lease. */
  async start(mode: StartMode = 'passive'): Promise<void> {
    const registry = this.deps.registry;
    if (this.takenOver()) return;
    await this.finishing;
    let existing = registry.find(this.note.id, this.deps.channel());
    while (existing?.naming) {
      await existing.naming;
      existing = registry.find(this.note.id, this.deps.channel());
    }
    if (this.takenOver()) return;
    const draft = registry.open(this.note, this.deps.channel());
    const recovered = draft.dirty || draft.pending !== null;
    this.draft = draft;
    this.lease = registry.claim(draft);
    draft.mounted = true;
    this.stopWatching?.();
    this.stopWatching = registry.onChange((changed) => {
      if (changed === this.draft) this.refresh();
    });
    if (this.port && draft.body !== this.port.currentText()) this.port.setText(draft.body);
    if (mode !== 'passive' && mode !== 'pointer') this.port?.focus(mode);
    this.set({ editing: true, recovered });
    this.refresh();
  }

  /** One edit of the text. */
  edit(text: string): void {
    const draft = this.held();
    if (!draft || text === draft.body) return;
    draft.body = text;
    draft.revision += 1;
    if (!draft.renameHeading && headingText(text) !== headingText(draft.sent)) draft.renameHeading = true;
    this.schedule();
    this.refresh();
  }

  /** Focus left the text; editing finishes unless it comes back within 150 ms. */
  blurred(): void {
    this.clearBlur();
    this.blurTimer = setTimeout(() => {
      this.blurTimer = null;
      if (this.draft?.error === '') void this.finish();
    }, BLUR_FINISH_MS);
  }

  focused(): void {
    this.clearBlur();
  }

  /** Saves at once (Escape, Mod-Enter, leaving); then renames the note after its first heading. */
  finish(): Promise<boolean> {
    if (this.finishing) return this.finishing;
    const run = this.finishNow().finally(() => {
      if (this.finishing === run) this.finishing = null;
    });
    this.finishing = run;
    return run;
  }

  /** "Try again": a forced save that leaves focus where it is. */
  tryAgain(): Promise<boolean> {
    this.cancelAutosave();
    return this.saveWithTicket(true);
  }

  /** Saves this note's draft now; true when saved or nothing to save. */
  flush(): Promise<boolean> {
    this.cancelAutosave();
    if (!this.draft?.dirty) return Promise.resolve(true);
    return this.saveWithTicket(true);
  }

  /** The stored text as the vault now holds it. */
  stored(note: NoteText): void {
    this.note = note;
    this.title = note.title;
    const draft = this.draft;
    if (!draft) return;
    draft.title = note.title;
    if (note.text === draft.sent || note.text === draft.sending) return;
    if (note.text === draft.body && draft.pending === null) {
      // Saved elsewhere with the very same text: only the base moves.
      draft.sent = note.text;
      draft.base = note.hash;
      this.theirs = null;
      this.refresh();
      return;
    }
    if (!draft.dirty && draft.pending === null) {
      draft.body = note.text;
      draft.sent = note.text;
      draft.base = note.hash;
      this.port?.setText(note.text);
      this.theirs = null;
      this.refresh();
      return;
    }
    this.theirs = { text: note.text, hash: note.hash };
    this.refresh();
  }

  /** Keeps both texts: theirs becomes the base, and follows the edited text after a divider. */
  showBoth(): void {
    const draft = this.held();
    const theirs = this.theirs;
    if (!draft || !theirs || draft.pending) return;
    draft.sent = theirs.text;
    draft.base = theirs.hash;
    draft.body = `${draft.body}\n\n---\n\n${ELSEWHERE_MARK}\n${theirs.text}`;
    draft.revision += 1;
    this.theirs = null;
    this.port?.setText(draft.body);
    this.schedule();
    this.refresh();
  }

  /** Takes the stored text in place of the edited one. */
  useTheirs(): void {
    const draft = this.held();
    const theirs = this.theirs;
    if (!draft || !theirs || draft.pending) return;
    this.cancelAutosave();
    draft.body = theirs.text;
    draft.sent = theirs.text;
    draft.base = theirs.hash;
    draft.error = '';
    this.theirs = null;
    this.port?.setText(theirs.text);
    this.refresh();
  }

  /**
   * The editor leaves the page: it finishes (unless a finish runs, the draft
   * has an error, or the edits are taken over without a finish pending) and
   * gives the lease back once everything in flight settled. A dirty draft
   * stays in the registry for the next editor of this note.
   */
  unmount(): Promise<void> {
    const draft = this.draft;
    const lease = this.lease;
    const blurPending = this.blurTimer !== null;
    this.clearBlur();
    this.cancelAutosave();
    this.stopWatching?.();
    this.stopWatching = null;
    this.port = null;
    if (!draft) return Promise.resolve();
    const tickets = this.deps.registry.tickets;
    let finishing = this.finishing;
    if (
      !finishing &&
      draft.error === '' &&
      (!tickets.takenOver || blurPending) &&
      this.deps.registry.holds(draft, lease)
    )
      finishing = this.finish();
    draft.mounted = false;
    return (async () => {
      await finishing;
      while (draft.pending !== null || draft.naming !== null) {
        await draft.pending;
        await draft.naming;
      }
      this.deps.registry.release(draft, lease);
    })();
  }

  private async finishNow(): Promise<boolean> {
    this.cancelAutosave();
    if (!(await this.saveWithTicket(true))) return false;
    const draft = this.held();
    if (draft?.renameHeading) await this.renameFromHeading(draft);
    return true;
  }

  private async renameFromHeading(draft: Draft): Promise<void> {
    const heading = firstHeading(draft.sent);
    if (!heading || heading.title === '' || this.deps.startsWithTitle(draft.sent, this.title)) {
      draft.renameHeading = false;
      return;
    }
    let done!: () => void;
    draft.naming = new Promise((resolve) => {
      done = resolve;
    });
    this.refresh();
    try {
      const answer = await this.deps.rename(draft.id, heading.title);
      draft.renameHeading = false;
      if (answer.ok) return;
      this.deps.toastError(answer.hint ? `${answer.message} · try ‘${answer.hint}’` : answer.message);
      const lines = draft.body.split('\n');
      const current = firstHeading(draft.body);
      if (current) {
        lines[current.line] = `${current.indent}# ${this.title}`;
        draft.body = lines.join('\n');
        draft.revision += 1;
        this.port?.setText(draft.body);
      }
    } finally {
      draft.naming = null;
      done();
    }
    await this.saveWithTicket(true);
    this.refresh();
  }

  private takenOver(): boolean {
    return this.deps.registry.tickets.takenOver;
  }

  private held(): Draft | null {
    const draft = this.draft;
    return draft && this.deps.registry.holds(draft, this.lease) ? draft : null;
  }

  private valid(draft: Draft): () => boolean {
    return () => this.deps.registry.holds(draft, this.lease) && draft.channel === this.deps.channel();
  }

  private schedule(): void {
    this.cancelAutosave();
    const draft = this.held();
    const ticket = this.deps.registry.tickets.reserve();
    if (!draft || !ticket) return;
    const timer = setTimeout(() => {
      if (this.autosave?.ticket === ticket) this.autosave = null;
      void ticket.run(this.valid(draft), () => saveDraft(this.deps.registry, draft, this.lease, false, this.deps));
    }, AUTOSAVE_MS);
    this.autosave = { ticket, timer };
  }

  private cancelAutosave(): void {
    if (!this.autosave) return;
    clearTimeout(this.autosave.timer);
    this.autosave.ticket.cancel();
    this.autosave = null;
  }

  private async saveWithTicket(forced: boolean): Promise<boolean> {
    const draft = this.held();
    if (!draft) return false;
    const ticket = this.deps.registry.tickets.reserve();
    if (!ticket) return false;
    const outcome = await ticket.run(this.valid(draft), () =>
      saveDraft(this.deps.registry, draft, this.lease, forced, this.deps),
    );
    this.refresh();
    return outcome.state === 'completed' && outcome.value === true;
  }

  private clearBlur(): void {
    if (this.blurTimer !== null) clearTimeout(this.blurTimer);
    this.blurTimer = null;
  }

  /** Follows the draft: a lost lease stops editing; the view shows its save state. */
  private refresh(): void {
    const draft = this.draft;
    if (!draft) return;
    const holding = this.deps.registry.holds(draft, this.lease);
    if (!holding && this.view.editing) {
      this.cancelAutosave();
      this.clearBlur();
    }
    this.set({
      editing: holding,
      saving: draft.pending !== null,
      error: draft.error,
      elsewhere: this.theirs !== null,
    });
  }

  private set(patch: Partial<BodyEditorView>): void {
    const next = { ...this.view, ...patch };
    const same = (Object.keys(next) as (keyof BodyEditorView)[]).every((key) => next[key] === this.view[key]);
    if (same) return;
    this.view = next;
    for (const listener of [...this.listeners]) listener();
  }
}
