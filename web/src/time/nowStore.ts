// The workspace's shared now and today: set from the clock when started and
// refreshed every 15 seconds, so every page sees a new day within 15 seconds
// of midnight. Subscribers hear only of changes.

import { iso } from './appClock.ts';

export interface NowSnapshot {
  /** A Stamp. */
  readonly now: string;
  /** A Day, the first 10 characters of `now`. */
  readonly today: string;
}

export const INITIAL_NOW: NowSnapshot = { now: '2026-01-01T00:00:00', today: '2026-01-01' };
export const NOW_REFRESH_MS = 15_000;

export interface NowStore {
  readonly getSnapshot: () => NowSnapshot;
  readonly subscribe: (listener: () => void) => () => void;
  /** Reads the clock now and every 15 seconds until stopped. */
  readonly start: () => void;
  readonly stop: () => void;
}

export function createNowStore(read: () => string = () => iso()): NowStore {
  let snapshot = INITIAL_NOW;
  let timer: ReturnType<typeof setInterval> | undefined;
  const listeners = new Set<() => void>();

  const refresh = () => {
    const stamp = read();
    if (stamp === snapshot.now) return;
    snapshot = { now: stamp, today: stamp.slice(0, 10) };
    for (const listener of [...listeners]) listener();
  };

  return {
    getSnapshot: () => snapshot,
    subscribe: (listener) => {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    start: () => {
      if (timer !== undefined) return;
      refresh();
      timer = setInterval(refresh, NOW_REFRESH_MS);
    },
    stop: () => {
      clearInterval(timer);
      timer = undefined;
    },
  };
}

/** The one store the workspace shares. */
export const nowStore: NowStore = createNowStore();
