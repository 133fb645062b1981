// The document page's title field: a one-line draft of the note's title,
// saved through `product.record.title` against the title it was read with.
// A refusal keeps the typed title with its message. React-free.

export const TITLE_CONFLICT_MESSAGE = 'This title changed in another window. Your draft is still here.';
export const TITLE_EMPTY_MESSAGE = 'Give this note a title';
export const TITLE_SAVE_FALLBACK = 'Could not save this title';
/** How an unsaved title is named among the work a lock saves first. */
export const TITLE_WORK_LABEL = 'Note title and properties';

/** Pasted text as one line: every run of whitespace a single blank. */
export function pastedTitle(text: string): string {
  return text.replace(/\s+/gu, ' ');
}

export interface TitleDeps {
  /** The note's title as stored now. */
  stored(): string;
  /** `product.record.title` quietly; null when saved, else the refusal's message. */
  save(base: string, title: string): Promise<string | null>;
}

export interface TitleView {
  readonly value: string;
  readonly error: string;
  readonly saving: boolean;
}

export class TitleDraft {
  private base: string;
  private view: TitleView;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly deps: TitleDeps) {
    this.base = deps.stored();
    this.view = { value: this.base, error: '', saving: false };
  }

  readonly getSnapshot = (): TitleView => this.view;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  /** Whether the field holds a title not yet saved. */
  get dirty(): boolean {
    return this.view.value !== this.base;
  }

  /** Focusing starts editing from the current title. */
  focus(): void {
    if (this.dirty || this.view.error) return;
    this.base = this.deps.stored();
    this.set({ value: this.base });
  }

  input(value: string): void {
    this.set({ value });
  }

  /** Escape: the stored title comes back. */
  restore(): void {
    this.base = this.deps.stored();
    this.set({ value: this.base, error: '' });
  }

  /** The stored title changed; an untouched field follows it. */
  follow(): void {
    if (this.dirty || this.view.saving) return;
    this.base = this.deps.stored();
    this.set({ value: this.base, error: '' });
  }

  /** Saves the typed title; answers whether nothing is left unsaved. */
  async save(): Promise<boolean> {
    if (!this.dirty) {
      if (this.view.error) this.set({ error: '' });
      return true;
    }
    if (this.deps.stored() !== this.base) {
      this.set({ error: TITLE_CONFLICT_MESSAGE });
      return false;
    }
    const title = this.view.value.replace(/\s+/gu, ' ').trim();
    if (title === '') {
      this.set({ error: TITLE_EMPTY_MESSAGE });
      return false;
    }
    this.set({ saving: true });
    let refusal: string | null;
    try {
      refusal = await this.deps.save(this.base, title);
    } catch (reason) {
      refusal = reason instanceof Error ? reason.message : '';
    }
    if (refusal !== null) {
      this.set({ saving: false, error: refusal || TITLE_SAVE_FALLBACK });
      return false;
    }
    this.base = title;
    // Typing that went on during the save stays in the field.
    const typed = this.view.value;
    this.set({ saving: false, error: '', value: typed.replace(/\s+/gu, ' ').trim() === title ? title : typed });
    return true;
  }

  private set(patch: Partial<TitleView>): void {
    this.view = { ...this.view, ...patch };
    for (const listener of [...this.listeners]) listener();
  }
}
