// Lazily loaded views, and recovery when a module of the built page cannot be
// loaded (typically after an update replaced the page's files): the page is
// reloaded once it is safe to do so and the page itself still answers. The
// history entry records that reload, so a module that keeps failing never
// reloads the page in a loop.

import type { ModuleLoader } from './registry.ts';

export type LazyState<M> =
  | { readonly status: 'idle' }
  | { readonly status: 'loading' }
  | { readonly status: 'ready'; readonly module: M }
  | { readonly status: 'failed'; readonly error: unknown };

/** One lazily loaded view: its loader runs the first time it is asked for, and only then. */
export class LazyModule<M> {
  private current: LazyState<M> = { status: 'idle' };
  private readonly listeners = new Set<() => void>();

  /** `onFailure` hears of a failed load (the recovery's `chunkFailed`). */
  constructor(
    private readonly loader: ModuleLoader<M>,
    private readonly onFailure?: (error: unknown) => void,
  ) {}

  readonly getSnapshot = (): LazyState<M> => this.current;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  /** Starts loading when it has not started before; the view calls it once its condition holds. */
  request(): void {
    if (this.current.status !== 'idle') return;
    this.set({ status: 'loading' });
    this.loader().then(
      (module) => {
        this.set({ status: 'ready', module: module.default });
      },
      (error: unknown) => {
        this.set({ status: 'failed', error });
        this.onFailure?.(error);
      },
    );
  }

  private set(next: LazyState<M>): void {
    this.current = next;
    for (const listener of [...this.listeners]) listener();
  }
}

/** The page around the recovery; the browser's is in browser.ts. */
export interface ReloadPort {
  /** The current history entry's state; may throw. */
  historyState(): unknown;
  /** Replaces the current history entry's state, keeping its address; may throw. */
  replaceState(state: unknown): void;
  /** Asks for the page's own path with a HEAD request that bypasses caches; true for a successful answer. */
  probe(): Promise<boolean>;
  reload(): void;
  /** Calls `tick` every `ms` milliseconds until the answered function is called. */
  every(ms: number, tick: () => void): () => void;
}

export const CHUNK_CHECK_MS = 2000;
/** The flag in a history entry's state that records a reload after a failed load. */
export const CHUNK_RELOAD_KEY = 'chunkReload';

/**
 * Something that must not be interrupted by a reload answers true: a lock in
 * progress, a live edit, a covering key capture, a backend offline or with
 * work pending, an open overlay, focus in an editable field.
 */
export type ReloadVeto = () => boolean;

export class ChunkRecovery {
  private failedOnce = false;
  private stopTimer: (() => void) | null = null;
  private probing = false;
  private readonly vetoes = new Set<ReloadVeto>();
  private readonly listeners = new Set<() => void>();

  constructor(private readonly port: ReloadPort) {}

  /** True once a module failed to load. */
  readonly getSnapshot = (): boolean => this.failedOnce;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  addVeto(veto: ReloadVeto): () => void {
    this.vetoes.add(veto);
    return () => {
      this.vetoes.delete(veto);
    };
  }

  /** True when nothing vetoes a reload; a veto that fails counts as a veto. */
  safe(): boolean {
    for (const veto of this.vetoes) {
      try {
        if (veto()) return false;
      } catch {
        return false;
      }
    }
    return true;
  }

  /**
   * Marks that a module failed to load and, unless this history entry was
   * already reloaded for that, checks every 2 seconds for a safe moment to
   * reload the page.
   */
  readonly chunkFailed = (): void => {
    if (!this.failedOnce) {
      this.failedOnce = true;
      for (const listener of [...this.listeners]) listener();
    }
    if (this.stopTimer !== null || this.reloadedBefore()) return;
    this.stopTimer = this.port.every(CHUNK_CHECK_MS, () => {
      void this.check();
    });
  };

  stop(): void {
    this.stopTimer?.();
    this.stopTimer = null;
  }

  /** False once stopped, which may happen while a probe is out. */
  private checking(): boolean {
    return this.stopTimer !== null;
  }

  private reloadedBefore(): boolean {
    try {
      const state = this.port.historyState();
      return (
        typeof state === 'object' && state !== null && (state as Record<string, unknown>)[CHUNK_RELOAD_KEY] === true
      );
    } catch {
      return false;
    }
  }

  private async check(): Promise<void> {
    if (this.probing || !this.checking() || !this.safe()) return;
    this.probing = true;
    let answered: boolean;
    try {
      answered = await this.port.probe();
    } catch {
      answered = false;
    } finally {
      this.probing = false;
    }
    if (!answered || !this.checking() || !this.safe()) return;
    try {
      const state = this.port.historyState();
      const kept = typeof state === 'object' && state !== null ? state : {};
      this.port.replaceState({ ...kept, [CHUNK_RELOAD_KEY]: true });
    } catch {
      // Without the record a failing module could reload the page again and again.
      return;
    }
    this.stop();
    this.port.reload();
  }
}
