// An in-memory stand-in for the vault storage: one stored document shared by
// any number of windows, a compare-and-set save per window, and an exclusive
// lock, so the backend can be run as one window or several.

import type { CoreClient } from '../src/core/client.ts';
import type { SaveFn, VaultAccess } from '../src/records/localBackend.ts';

const decoder = new TextDecoder();

export class FakeVault {
  stored: Uint8Array;
  saves = 0;
  private lock: Promise<unknown> = Promise.resolve();

  constructor(initial: Uint8Array) {
    this.stored = initial;
  }

  /** The stored document, parsed. */
  document(): { recs: { id: string }[]; prefs: Record<string, unknown>; meta: { rev: number; writes: number } } {
    return JSON.parse(decoder.decode(this.stored)) as ReturnType<FakeVault['document']>;
  }

  exclusive<T>(task: () => Promise<T>): Promise<T> {
    const run = this.lock.then(task);
    this.lock = run.catch(() => undefined);
    return run;
  }
}

export interface FakeWindow {
  access: VaultAccess & { changes: number };
  save: SaveFn;
  /** The message the next save fails with; '' fails without one. */
  failNextSave(message: string): void;
  /** Holds the next save until `release` is called; `reached` resolves once that save has begun. */
  holdNextSave(): { reached: Promise<void>; release: () => void };
}

/** A window of `vault` whose core has `vault.stored` loaded; `enabled` as when several windows are open. */
export function openWindow(vault: FakeVault, core: CoreClient, enabled: boolean): FakeWindow {
  const loaded = core.loadDocumentBytes(vault.stored);
  if (!loaded.ok) throw new Error(loaded.error.message);
  let seen = vault.stored;
  let failure: string | undefined;
  let hold: Promise<undefined> | undefined;
  let holding: (() => void) | undefined;

  const access = {
    enabled,
    changes: 0,
    run: <T>(task: () => Promise<T>) => vault.exclusive(task),
    load: () => {
      if (vault.stored === seen) return Promise.resolve(null);
      const answer = core.loadDocumentBytes(vault.stored);
      if (!answer.ok) return Promise.reject(new Error(answer.error.message));
      seen = vault.stored;
      return Promise.resolve({ source: 2 as const, info: answer.value });
    },
    changed: () => {
      access.changes += 1;
    },
  };

  const save: SaveFn = async (view) => {
    // A view of the core's memory, kept only as a copy.
    const plaintext = view.slice();
    if (hold !== undefined) {
      const waiting = hold;
      hold = undefined;
      holding?.();
      await waiting;
    }
    if (failure !== undefined) {
      const message = failure;
      failure = undefined;
      throw new Error(message);
    }
    if (vault.stored !== seen) throw new Error('Another window changed this vault. Lock and unlock to reload it.');
    vault.stored = plaintext;
    vault.saves += 1;
    seen = plaintext;
  };

  return {
    access,
    save,
    failNextSave: (message) => {
      failure = message;
    },
    holdNextSave: () => {
      let release: (() => void) | undefined;
      hold = new Promise<undefined>((resolve) => {
        release = () => {
          resolve(undefined);
        };
      });
      const reached = new Promise<void>((resolve) => {
        holding = resolve;
      });
      return { reached, release: () => release?.() };
    },
  };
}
