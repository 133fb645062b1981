// The window's reminder banners: the newest three, each dismissed after 12
// seconds unless paused (pausing keeps at least 1.5 s).

import { TimedMessages } from '../../ui/dismissTimers.ts';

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

export class BannerStore extends TimedMessages<Banner> {
  constructor() {
    super(BANNER_LIMIT, BANNER_MIN_REMAINING);
  }

  /**
   * Shows a banner and answers its id. A banner for a record first replaces
   * the one shown for the same record and key; beyond three, the oldest go.
   */
  push(input: BannerInput): number {
    return this.add(
      (id) => ({ ...input, id }),
      BANNER_MS,
      input.todo === undefined ? undefined : (b) => b.todo === input.todo && b.key === input.key,
    );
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
