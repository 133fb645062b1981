// React access to the shared now and today.

import { useEffect, useSyncExternalStore } from 'react';
import { nowStore, type NowSnapshot, type NowStore } from './nowStore.ts';

/** Runs the store's refresh while the calling component is mounted; the workspace calls it, once. */
export function useNowRefresh(store: NowStore = nowStore): void {
  useEffect(() => {
    store.start();
    return () => {
      store.stop();
    };
  }, [store]);
}

/** The current shared now and today; re-renders when they change. */
export function useNow(store: NowStore = nowStore): NowSnapshot {
  return useSyncExternalStore(store.subscribe, store.getSnapshot);
}
