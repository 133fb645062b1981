// The vault on this device: one IndexedDB database per app kind with one
// object store, "vault", holding
//
//   "current"                 the envelope text of the vault,
//   "device-access"           present while password protection is off: the
//                             vault key and its salt. Inside the desktop host
//                             with a secret service the key is only wrapped
//                             with the host's device secret (deviceKey.ts);
//                             elsewhere it is the non-extractable CryptoKey
//                             itself, kept by structured clone,
//   "before-orvo-extraction"  the envelope of a legacy (version 1) vault as it
//                             was before its first save in the current format.
//
// Nothing else is ever stored: no plaintext, no passphrase, no unwrapped key
// bytes of our own.
//
// and a second store, "revision", whose "current" record counts the writes of
// "current" (absent before the first write by a build that keeps it).
//
// Every write of "current" is a compare-and-set inside one read-write
// transaction: it commits only if "current" still holds the text the writing
// window last saw, so of two windows that saw the same text only the first to
// commit wins. Windows of one session also take the write lock around their
// whole read, apply and write cycle, so that the later one adopts the earlier
// one's save instead of being refused.
//
// The compare reads the revision, not the whole vault: every write of
// "current" raises it in the same transaction, so while it is the number a
// window read together with a text, "current" is still that text. A window
// compares that way only for the text it last read or wrote itself; for any
// other expected text it reads "current" and compares the text. Schema
// version 2 added the revision store: an open window of an earlier build holds
// the upgrade back (it is refused as blocked), and once upgraded an earlier
// build can no longer open the database, so no writer that leaves the
// revision behind can reach "current".

import type { CoreClient } from '../core/client.ts';
import { appDescriptor } from './descriptor.ts';
import { openVault, parseEnvelope, sealVault, type OpenedVault, type VaultKey } from './crypto.ts';
import { isWrappedDeviceAccess, type WrappedDeviceAccess } from './deviceKey.ts';

const STORE = 'vault';
const REVISION_STORE = 'revision';
const SCHEMA_VERSION = 2;
const CURRENT = 'current';
const DEVICE_ACCESS = 'device-access';
const LEGACY_COPY = 'before-orvo-extraction';

export const storageMessages = {
  cannotOpen: 'Cannot open local storage',
  blocked: 'Close other app windows and try again',
  cannotRead: 'Cannot read local storage',
  conflict: 'Another window changed this vault. Lock and unlock to reload it.',
  saveFailed: 'Save failed. Check free space and export a backup.',
  cannotReadAccess: 'Cannot read device access',
  accessConflict: 'The vault changed. Reopen it and try again.',
  locked: 'Vault is locked',
  gone: 'The vault is no longer available',
} as const;

/** Opens the vault without a passphrase on this device. */
export interface DeviceAccess {
  readonly key: CryptoKey;
  readonly salt: string;
}

/** Device access as stored: the key object itself, or the key wrapped with the device secret. */
export type StoredDeviceAccess = DeviceAccess | WrappedDeviceAccess;

/** What a write does to "device-access": store this key, or delete the record. */
export type DeviceAccessInstruction = StoredDeviceAccess | 'none';

export function vaultDatabaseName(kind: string): string {
  return `quarn-${kind}-v1`;
}

/** Opens (creating on first use) the kind's database. */
export function openVaultStore(kind: string): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    let request: IDBOpenDBRequest;
    try {
      request = indexedDB.open(vaultDatabaseName(kind), SCHEMA_VERSION);
    } catch {
      reject(new Error(storageMessages.cannotOpen));
      return;
    }
    let settled = false;
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(STORE)) db.createObjectStore(STORE);
      if (!db.objectStoreNames.contains(REVISION_STORE)) db.createObjectStore(REVISION_STORE);
    };
    request.onsuccess = () => {
      // A blocked open that goes through later finds nobody waiting for it.
      if (settled) {
        request.result.close();
        return;
      }
      settled = true;
      resolve(request.result);
    };
    request.onerror = () => {
      settled = true;
      reject(new Error(storageMessages.cannotOpen));
    };
    request.onblocked = () => {
      settled = true;
      reject(new Error(storageMessages.blocked));
    };
  });
}

type Mode = 'readonly' | 'readwrite';

/**
 * Runs one transaction on the store. `body` queues its requests and returns
 * the function that gives the result once the transaction has committed; it
 * may call `refuse` to abort on purpose. The promise rejects with
 * `fail(refused)` when the transaction cannot start or aborts for any reason,
 * including a request that throws (an uncloneable value, a closed
 * connection).
 */
function transact<T>(
  db: IDBDatabase,
  mode: Mode,
  body: (
    store: IDBObjectStore,
    refuse: () => void,
    guard: (step: () => void) => () => void,
    revisions: IDBObjectStore,
  ) => () => T,
  fail: (refused: boolean) => Error,
): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    let tx: IDBTransaction;
    try {
      // Writes wait for the disk: a save the user was told of must survive a power cut.
      const stores = [STORE, REVISION_STORE];
      tx = mode === 'readwrite' ? db.transaction(stores, mode, { durability: 'strict' }) : db.transaction(stores, mode);
    } catch {
      reject(fail(false));
      return;
    }
    let refused = false;
    const abort = (): void => {
      try {
        tx.abort();
      } catch {
        // Already finished or aborting: its own event settles the promise.
      }
    };
    const refuse = (): void => {
      refused = true;
      abort();
    };
    const guard = (step: () => void) => (): void => {
      try {
        step();
      } catch {
        abort();
      }
    };
    tx.onabort = () => {
      reject(fail(refused));
    };
    let result: (() => T) | undefined;
    tx.oncomplete = () => {
      try {
        if (result === undefined) reject(fail(false));
        else resolve(result());
      } catch (error) {
        reject(error instanceof Error ? error : fail(false));
      }
    };
    guard(() => {
      result = body(tx.objectStore(STORE), refuse, guard, tx.objectStore(REVISION_STORE));
    })();
  });
}

/**
 * "current" as this window last read or wrote it through a connection, with
 * the revision stored beside it at that moment: the pair the compare-and-set
 * checks by revision alone.
 */
const known = new WeakMap<IDBDatabase, { text: string | null; revision: number }>();

/** The stored revision: 0 before the first counted write, -1 for a record that is not a count. */
function revisionOf(value: unknown): number {
  if (value === undefined) return 0;
  return typeof value === 'number' && Number.isSafeInteger(value) && value >= 0 ? value : -1;
}

/** The envelope text of the vault, or null when this device has none. */
export function readCurrent(db: IDBDatabase): Promise<string | null> {
  return transact(
    db,
    'readonly',
    (store, _refuse, guard, revisions) => {
      let text: string | null = null;
      let readable = true;
      let revision = 0;
      const got = store.get(CURRENT);
      got.onsuccess = guard(() => {
        const value: unknown = got.result;
        if (typeof value === 'string') text = value;
        else if (value !== undefined) readable = false;
      });
      const counted = revisions.get(CURRENT);
      counted.onsuccess = guard(() => {
        revision = revisionOf(counted.result);
      });
      return () => {
        if (!readable) throw new Error(storageMessages.cannotRead);
        known.set(db, { text, revision });
        return text;
      };
    },
    () => new Error(storageMessages.cannotRead),
  );
}

function storedAccess(access: StoredDeviceAccess): StoredDeviceAccess {
  // Only the key (object or wrapped bytes) and its salt, whatever else the caller's object carries.
  if ('wrappedKey' in access) return { wrappedKey: access.wrappedKey, iv: access.iv, salt: access.salt };
  return { key: access.key, salt: access.salt };
}

/**
 * The compare-and-set step every write shares: runs `then` with the stored
 * revision only while "current" still holds `expected` (null: no vault yet);
 * otherwise the transaction is refused and nothing is written. For the text
 * this connection last read or wrote, the revision alone decides; for any
 * other, "current" is read and compared.
 */
function whileCurrentIs(
  db: IDBDatabase,
  stores: { store: IDBObjectStore; revisions: IDBObjectStore },
  expected: string | null,
  refuse: () => void,
  guard: (step: () => void) => () => void,
  then: (revision: number) => void,
): void {
  const seen = known.get(db);
  const counted = stores.revisions.get(CURRENT);
  if (seen?.text === expected) {
    counted.onsuccess = guard(() => {
      const revision = revisionOf(counted.result);
      if (revision !== seen.revision) refuse();
      else then(revision);
    });
    return;
  }
  const got = stores.store.get(CURRENT);
  got.onsuccess = guard(() => {
    const found: unknown = got.result;
    if ((found === undefined ? null : found) !== expected) refuse();
    else then(revisionOf(counted.result));
  });
}

/** Stores device access, or deletes it for "none". */
function putAccess(store: IDBObjectStore, access: DeviceAccessInstruction): void {
  if (access === 'none') store.delete(DEVICE_ACCESS);
  else store.put(storedAccess(access), DEVICE_ACCESS);
}

/**
 * Replaces "current" with `next` if it still holds `expected` (null: no vault
 * yet). A `legacy` text is kept as the legacy copy unless one exists; an
 * `access` instruction stores or deletes device access, and without one that
 * record is left as it is. All of it takes effect, or none.
 */
export function writeCurrent(
  db: IDBDatabase,
  expected: string | null,
  next: string,
  legacy: string | null,
  access?: DeviceAccessInstruction,
): Promise<void> {
  return transact(
    db,
    'readwrite',
    (store, refuse, guard, revisions) => {
      let revision = 0;
      whileCurrentIs(db, { store, revisions }, expected, refuse, guard, (found) => {
        if (legacy !== null) {
          const copy = store.get(LEGACY_COPY);
          copy.onsuccess = guard(() => {
            if (copy.result === undefined) store.put(legacy, LEGACY_COPY);
          });
        }
        store.put(next, CURRENT);
        revision = Math.max(found, 0) + 1;
        revisions.put(revision, CURRENT);
        if (access !== undefined) putAccess(store, access);
      });
      return () => {
        known.set(db, { text: next, revision });
      };
    },
    (refused) => new Error(refused ? storageMessages.conflict : storageMessages.saveFailed),
  );
}

function isDeviceAccess(value: unknown): value is DeviceAccess {
  if (typeof value !== 'object' || value === null) return false;
  const { key, salt } = value as Record<string, unknown>;
  return key instanceof CryptoKey && typeof salt === 'string';
}

/** The stored device access in either form; null when there is none or it is neither form of a key and a salt. */
export function readStoredDeviceAccess(db: IDBDatabase): Promise<StoredDeviceAccess | null> {
  return transact(
    db,
    'readonly',
    (store, _refuse, guard) => {
      let access: StoredDeviceAccess | null = null;
      const got = store.get(DEVICE_ACCESS);
      got.onsuccess = guard(() => {
        const value: unknown = got.result;
        if (isDeviceAccess(value) || isWrappedDeviceAccess(value)) access = value;
      });
      return () => access;
    },
    () => new Error(storageMessages.cannotReadAccess),
  );
}

/** The stored device access when it holds the key object itself; null otherwise. */
export async function readDeviceAccess(db: IDBDatabase): Promise<DeviceAccess | null> {
  const access = await readStoredDeviceAccess(db);
  return access !== null && 'key' in access ? access : null;
}

/** Stores or deletes device access, only while "current" still holds `expected`. */
export function setDeviceAccess(
  db: IDBDatabase,
  expected: string | null,
  access: DeviceAccessInstruction,
): Promise<void> {
  return transact(
    db,
    'readwrite',
    (store, refuse, guard, revisions) => {
      whileCurrentIs(db, { store, revisions }, expected, refuse, guard, () => {
        putAccess(store, access);
      });
      return () => undefined;
    },
    () => new Error(storageMessages.accessConflict),
  );
}

/** Asks the browser to keep this origin's storage under storage pressure; absence or refusal is fine. */
export async function keepStorage(): Promise<void> {
  try {
    const storage = (globalThis as { navigator?: Partial<Navigator> }).navigator?.storage;
    if (typeof storage?.persist === 'function') await storage.persist();
  } catch {
    // Nothing to do: storage stays best-effort.
  }
}

/** What one window knows about the open vault. No key means locked. */
export class OpenVaultState {
  /** The open connection, from page start until the page goes away. */
  db: IDBDatabase | null = null;
  /** "current" as this window last read or wrote it: the compare-and-set token. */
  storedText: string | null = null;
  key: VaultKey | null = null;
  /** The stored text while it holds a legacy document that has not been saved since. */
  legacyText: string | null = null;
  /** Whether "current" was present at start. */
  exists = false;
  /** Whether password protection is on (no device access). */
  protected = false;
}

function openedState(state: OpenVaultState): { db: IDBDatabase; key: VaultKey } {
  const { db, key } = state;
  if (key === null) throw new Error(storageMessages.locked);
  if (db === null) throw new Error(storageMessages.cannotRead);
  return { db, key };
}

/**
 * Seals the document's plaintext with the window's key and stores it over the
 * text this window last saw. On failure neither storage nor `state` changes.
 */
export async function saveDocument(state: OpenVaultState, plaintext: Uint8Array): Promise<void> {
  const { db, key } = openedState(state);
  const text = await sealVault(plaintext, key);
  const legacy = state.legacyText;
  await writeCurrent(db, state.storedText, text, legacy);
  state.storedText = text;
  state.legacyText = null;
}

/** A named exclusive lock; the browser's holds across every window of the origin. */
export interface WriteLock {
  run<T>(name: string, task: () => Promise<T>): Promise<T>;
}

/** The browser's Web Locks. */
export function webLock(locks: LockManager): WriteLock {
  return {
    run: <T>(name: string, task: () => Promise<T>): Promise<T> =>
      locks.request(name, { mode: 'exclusive' }, () => task()) as Promise<T>,
  };
}

/**
 * Where the platform has no Web Locks: tasks of this window still run one at
 * a time, but other windows are not held back, so between windows only the
 * compare-and-set stands against a lost update.
 */
export function windowLock(): WriteLock {
  const tails = new Map<string, Promise<unknown>>();
  return {
    run<T>(name: string, task: () => Promise<T>): Promise<T> {
      const before = tails.get(name) ?? Promise.resolve();
      const ran = before.then(
        () => task(),
        () => task(),
      );
      const tail = ran.then(
        () => undefined,
        () => undefined,
      );
      tails.set(name, tail);
      void tail.then(() => {
        if (tails.get(name) === tail) tails.delete(name);
      });
      return ran;
    },
  };
}

let fallbackLock: WriteLock | null = null;

function platformLock(): WriteLock {
  const locks = (globalThis as { navigator?: Partial<Navigator> }).navigator?.locks;
  if (locks !== undefined) return webLock(locks);
  fallbackLock ??= windowLock();
  return fallbackLock;
}

export function vaultWriteLockName(kind: string): string {
  return `quarn-${kind}-vault-write`;
}

/** How the operation backend writes a vault that other windows of its session may write too. */
export interface VaultAccess {
  /** Whether this window is part of a window session. */
  readonly enabled: boolean;
  /** Runs `task` holding the device's exclusive vault-write lock. */
  run<T>(task: () => Promise<T>): Promise<T>;
  /**
   * Takes in a vault another window saved: null when "current" is still the
   * text this window knows, else that vault opened with this window's key and
   * loaded into the core session.
   */
  load(): Promise<OpenedVault | null>;
  /** Tells the session's other windows that the vault was written. */
  changed(): void;
}

export interface VaultAccessOptions {
  /** Whether the window shares the vault with others; asked at every write, since a window joins a session later. */
  enabled?: boolean | (() => boolean);
  changed?: () => void;
  /** The lock to hold; the browser's Web Locks by default. */
  lock?: WriteLock;
}

export function makeVaultAccess(
  state: OpenVaultState,
  core: CoreClient,
  options: VaultAccessOptions = {},
): VaultAccess {
  const lock = options.lock ?? platformLock();
  const name = vaultWriteLockName(appDescriptor.kind);
  const changed = options.changed ?? (() => undefined);
  const enabled = options.enabled ?? false;
  return {
    get enabled() {
      return typeof enabled === 'function' ? enabled() : enabled;
    },
    run: (task) => lock.run(name, task),
    async load() {
      const { db, key } = openedState(state);
      const text = await readCurrent(db);
      if (text === state.storedText) return null;
      if (text === null) throw new Error(storageMessages.gone);
      const opened = await openVault(core, parseEnvelope(core, text), key.key);
      state.storedText = text;
      state.legacyText = opened.source === 1 ? text : null;
      return opened;
    },
    changed() {
      changed();
    },
  };
}
