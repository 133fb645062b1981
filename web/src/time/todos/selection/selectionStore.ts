// The selections of one workspace: one per page address, kept while the
// workspace lives so that leaving a view and coming back finds it as it was.

import { useCallback, useSyncExternalStore } from 'react';
import { EMPTY_SELECTION, type Selection } from './selectionModel.ts';

export class SelectionStore {
  private readonly byAddress = new Map<string, Selection>();
  private readonly listeners = new Set<() => void>();

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  get(address: string): Selection {
    return this.byAddress.get(address) ?? EMPTY_SELECTION;
  }

  set(address: string, selection: Selection): void {
    if (this.get(address) === selection) return;
    if (selection.ids.length === 0) this.byAddress.delete(address);
    else this.byAddress.set(address, selection);
    for (const listener of [...this.listeners]) listener();
  }
}

const stores = new WeakMap<object, SelectionStore>();

/** The selection store of a workspace, made once. */
export function selectionStoreOf(owner: object): SelectionStore {
  let store = stores.get(owner);
  if (store === undefined) {
    store = new SelectionStore();
    stores.set(owner, store);
  }
  return store;
}

/** The selection of one address. */
export function useSelection(store: SelectionStore, address: string): Selection {
  return useSyncExternalStore(
    store.subscribe,
    useCallback(() => store.get(address), [store, address]),
  );
}
