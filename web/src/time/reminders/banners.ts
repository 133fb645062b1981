// The window's reminder banners: the newest three, each dismissed after 12
// seconds unless paused. React-free and observable; timers are the
// platform's own, so tests drive them with fake timers.

import { DismissTimers } from '../../ui/dismissTimers.ts';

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

export class BannerStore {
  private shown: readonly Banner[] = [];
  private readonly timers = new DismissTimers(BANNER_MIN_REMAINING, (id) => {
    this.dismiss(id);
  });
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
    for (const old of replaced) this.timers.stop(old.id);
    const kept = [...this.shown.filter((b) => !replaced.includes(b)), { ...input, id }];
    for (const dropped of kept.splice(0, Math.max(0, kept.length - BANNER_LIMIT))) this.timers.stop(dropped.id);
    this.shown = kept;
    this.timers.start(id, BANNER_MS);
    this.changed();
    return id;
  }

  dismiss(id: number): void {
    if (!this.shown.some((b) => b.id === id)) return;
    this.timers.stop(id);
    this.shown = this.shown.filter((b) => b.id !== id);
    this.changed();
  }

  /** Stops the banner's timer, keeping what is left of its time (at least 1.5 s). */
  pause(id: number): void {
    this.timers.pause(id);
  }

  /** Restarts a paused banner's timer with the time it has left. */
  resume(id: number): void {
    this.timers.resume(id);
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
