// The window's reminder banners: the newest three, each dismissed after 12
// seconds unless paused. React-free and observable; timers are the
// platform's own, so tests drive them with fake timers.

export const BANNER_LIMIT = 3;
export const BANNER_MS = 12_000;
/** A paused banner keeps at least this much of its time. */
export const BANNER_MIN_REMAINING = 1500;

export interface BannerInput {
  /** The record the reminder is on; absent for a test banner. */
  todo?: string;
  key?: string;
  title: string;
  meta: string;
  test?: boolean;
}

export interface Banner extends BannerInput {
  /** Counts up from 1 within the window. */
  id: number;
}

interface Timing {
  remaining: number;
  startedAt: number;
  timer: ReturnType<typeof setTimeout> | null;
}

export class BannerStore {
  private shown: readonly Banner[] = [];
  private readonly timings = new Map<number, Timing>();
  private readonly listeners = new Set<() => void>();
  private nextId = 1;

  /** The banners shown, newest last; a new array after every change. */
  readonly list = (): readonly Banner[] => this.shown;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  /**
   * Shows a banner and answers its id. A banner for a record first replaces
   * the one shown for the same record and key; beyond three, the oldest go.
   */
  push(input: BannerInput): number {
    const id = this.nextId++;
    const replaced =
      input.todo === undefined ? [] : this.shown.filter((b) => b.todo === input.todo && b.key === input.key);
    for (const old of replaced) this.stopTimer(old.id);
    const kept = [...this.shown.filter((b) => !replaced.includes(b)), { ...input, id }];
    for (const dropped of kept.splice(0, Math.max(0, kept.length - BANNER_LIMIT))) this.stopTimer(dropped.id);
    this.shown = kept;
    this.timings.set(id, { remaining: BANNER_MS, startedAt: 0, timer: null });
    this.resume(id);
    this.changed();
    return id;
  }

  dismiss(id: number): void {
    if (!this.shown.some((b) => b.id === id)) return;
    this.stopTimer(id);
    this.shown = this.shown.filter((b) => b.id !== id);
    this.changed();
  }

  /** Stops the banner's timer, keeping what is left of its time (at least 1.5 s). */
  pause(id: number): void {
    const timing = this.timings.get(id);
    if (timing?.timer == null) return;
    clearTimeout(timing.timer);
    timing.timer = null;
    timing.remaining = Math.max(BANNER_MIN_REMAINING, timing.remaining - (Date.now() - timing.startedAt));
  }

  /** Restarts a paused banner's timer with the time it has left. */
  resume(id: number): void {
    const timing = this.timings.get(id);
    if (timing?.timer !== null) return;
    timing.startedAt = Date.now();
    timing.timer = setTimeout(() => {
      this.dismiss(id);
    }, timing.remaining);
  }

  private stopTimer(id: number): void {
    const timing = this.timings.get(id);
    if (timing?.timer != null) clearTimeout(timing.timer);
    this.timings.delete(id);
  }

  private changed(): void {
    for (const listener of [...this.listeners]) listener();
  }
}

/** The window's banners. */
export const banners = new BannerStore();

export const pushBanner = (banner: BannerInput): number => banners.push(banner);
export const dismissBanner = (id: number): void => {
  banners.dismiss(id);
};
export const pauseBanner = (id: number): void => {
  banners.pause(id);
};
export const resumeBanner = (id: number): void => {
  banners.resume(id);
};
