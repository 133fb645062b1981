// The confirm dialog's requests: one open at a time, a new request resolving
// the open one as not confirmed. React-free; `ConfirmHost` shows the request.

export interface ConfirmOptions {
  title: string;
  text?: string;
  text2?: string;
  /** The confirm button's label. */
  confirm?: string;
  danger?: boolean;
  input?: { label: string; value?: string; placeholder?: string; required?: boolean };
  alt?: { label: string; value: string };
}

export interface ConfirmAnswer {
  ok: boolean;
  value?: string;
  alt?: string;
}

export interface ConfirmRequest {
  id: number;
  options: ConfirmOptions;
}

export class ConfirmStore {
  private open: (ConfirmRequest & { resolve: (answer: ConfirmAnswer) => void }) | null = null;
  private readonly listeners = new Set<() => void>();
  private counter = 0;

  readonly current = (): ConfirmRequest | null => this.open;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  confirm(options: ConfirmOptions): Promise<ConfirmAnswer> {
    this.answer({ ok: false });
    return new Promise((resolve) => {
      this.open = { id: ++this.counter, options, resolve };
      this.changed();
    });
  }

  /** Resolves the open request, if any, and closes it. */
  answer(answer: ConfirmAnswer): void {
    const open = this.open;
    if (open === null) return;
    this.open = null;
    open.resolve(answer);
    this.changed();
  }

  private changed(): void {
    for (const listener of [...this.listeners]) listener();
  }
}
