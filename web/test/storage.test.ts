// The vault's local storage on a real IndexedDB implementation, with the real
// core and real Web Crypto: the compare-and-set, the legacy copy, device
// access, failed writes, and two windows saving one vault in turn.

import 'fake-indexeddb/auto';
import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import type { CoreClient } from '../src/core/client.ts';
import { newVaultKey, sealVault, type VaultKey } from '../src/vault/crypto.ts';
import {
  keepStorage,
  makeVaultAccess,
  OpenVaultState,
  openVaultStore,
  readCurrent,
  readDeviceAccess,
  saveDocument,
  setDeviceAccess,
  vaultDatabaseName,
  windowLock,
  writeCurrent,
  type DeviceAccess,
  type DeviceAccessInstruction,
  type VaultAccess,
  type WriteLock,
} from '../src/vault/storage.ts';
import { loadTestClient } from './coreModule.ts';

const CONFLICT = 'Another window changed this vault. Lock and unlock to reload it.';
const SAVE_FAILED = 'Save failed. Check free space and export a backup.';
const ACCESS_CONFLICT = 'The vault changed. Reopen it and try again.';
const PASSPHRASE = 'correct horse battery staple';
const encoder = new TextEncoder();
const decoder = new TextDecoder();

// 600000 PBKDF2 iterations: derived once for the whole file.
let vaultKey: VaultKey;
let otherKey: CryptoKey;
beforeAll(async () => {
  vaultKey = await newVaultKey(PASSPHRASE);
  otherKey = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
}, 60_000);

afterEach(() => {
  vi.unstubAllGlobals();
});

let databases = 0;
/** A kind of its own, so that every test starts on an empty database. */
function freshKind(): string {
  databases += 1;
  return `test${String(databases)}`;
}

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => {
      resolve(req.result);
    };
    req.onerror = () => {
      reject(req.error ?? new Error('request failed'));
    };
  });
}

/** Every record of the store, read around the code under test. */
async function contents(db: IDBDatabase): Promise<Map<IDBValidKey, unknown>> {
  const store = db.transaction('vault', 'readonly').objectStore('vault');
  const [keys, values] = await Promise.all([request(store.getAllKeys()), request(store.getAll())]);
  return new Map(keys.map((key, i) => [key, values[i]]));
}

async function put(db: IDBDatabase, key: string, value: unknown): Promise<void> {
  await request(db.transaction('vault', 'readwrite').objectStore('vault').put(value, key));
}

/** Whether `key` encrypts what `salted.key` decrypts: the same key. */
async function sameKey(key: CryptoKey, other: CryptoKey): Promise<boolean> {
  const iv = new Uint8Array(12);
  const sealed = await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, other, encoder.encode('probe'));
  try {
    await crypto.subtle.decrypt({ name: 'AES-GCM', iv }, key, sealed);
    return true;
  } catch {
    return false;
  }
}

/**
 * The database with every read-write transaction going wrong the way a full
 * disk does: the writes are queued, then the transaction aborts.
 */
function diskFull(db: IDBDatabase): IDBDatabase {
  return new Proxy(db, {
    get(target, prop) {
      if (prop === 'transaction') {
        return (names: string | string[], mode?: IDBTransactionMode, options?: IDBTransactionOptions) => {
          const tx = target.transaction(names, mode, options);
          if (mode !== 'readwrite') return tx;
          const abortAfterPut = (store: IDBObjectStore): IDBObjectStore =>
            new Proxy(store, {
              get(inner, name) {
                if (name === 'put') {
                  return (value: unknown, key?: IDBValidKey) => {
                    const queued = inner.put(value, key);
                    tx.abort();
                    return queued;
                  };
                }
                const member: unknown = Reflect.get(inner, name, inner);
                return typeof member === 'function' ? (member as () => unknown).bind(inner) : member;
              },
            });
          return new Proxy(tx, {
            get(inner, name) {
              if (name === 'objectStore') return (store: string) => abortAfterPut(inner.objectStore(store));
              const member: unknown = Reflect.get(inner, name, inner);
              return typeof member === 'function' ? (member as () => unknown).bind(inner) : member;
            },
            set(inner, name, value) {
              return Reflect.set(inner, name, value, inner);
            },
          });
        };
      }
      const member: unknown = Reflect.get(target, prop, target);
      return typeof member === 'function' ? (member as () => unknown).bind(target) : member;
    },
  });
}

describe('the database', () => {
  test('one per kind, schema version 2, a store for the vault and one for its revision, keys given on each write, no indexes', async () => {
    expect(vaultDatabaseName('folian')).toBe('quarn-folian-v1');
    const kind = freshKind();
    const db = await openVaultStore(kind);
    expect(db.name).toBe(`quarn-${kind}-v1`);
    expect(db.version).toBe(2);
    expect([...db.objectStoreNames]).toEqual(['revision', 'vault']);
    for (const name of ['revision', 'vault']) {
      const store = db.transaction(name).objectStore(name);
      expect(store.keyPath).toBeNull();
      expect(store.autoIncrement).toBe(false);
      expect(store.indexNames).toHaveLength(0);
    }
    db.close();
    // Opening again keeps what is there.
    const again = await openVaultStore(kind);
    expect([...again.objectStoreNames]).toEqual(['revision', 'vault']);
    again.close();
  });

  test('a database left by a newer schema cannot be opened', async () => {
    const kind = freshKind();
    const newer = await request(indexedDB.open(vaultDatabaseName(kind), 3));
    newer.close();
    await expect(openVaultStore(kind)).rejects.toThrow(new Error('Cannot open local storage'));
  });

  test('a closed connection cannot be read', async () => {
    const db = await openVaultStore(freshKind());
    db.close();
    await expect(readCurrent(db)).rejects.toThrow(new Error('Cannot read local storage'));
    await expect(readDeviceAccess(db)).rejects.toThrow(new Error('Cannot read device access'));
    await expect(writeCurrent(db, null, 'next', null)).rejects.toThrow(new Error(SAVE_FAILED));
  });

  test('a "current" that is not text is reported, not taken for an empty device', async () => {
    const db = await openVaultStore(freshKind());
    await put(db, 'current', { text: 'x' });
    await expect(readCurrent(db)).rejects.toThrow(new Error('Cannot read local storage'));
  });
});

describe('writing "current"', () => {
  test('creating expects no vault: the first create wins, a second is refused', async () => {
    const kind = freshKind();
    const db = await openVaultStore(kind);
    const other = await openVaultStore(kind);
    expect(await readCurrent(db)).toBeNull();
    await writeCurrent(db, null, 'first', null);
    expect(await readCurrent(other)).toBe('first');
    await expect(writeCurrent(other, null, 'second', null)).rejects.toThrow(new Error(CONFLICT));
    expect(await contents(db)).toEqual(new Map([['current', 'first']]));
  });

  test('a write commits only over the text it expects', async () => {
    const db = await openVaultStore(freshKind());
    await writeCurrent(db, null, 'one', null);
    await writeCurrent(db, 'one', 'two', null);
    for (const stale of ['one', null, 'tw', 'two ']) {
      await expect(writeCurrent(db, stale, 'three', 'legacy', 'none')).rejects.toThrow(new Error(CONFLICT));
    }
    expect(await contents(db)).toEqual(new Map([['current', 'two']]));
  });

  test('the legacy copy is written once and never replaced', async () => {
    const db = await openVaultStore(freshKind());
    await writeCurrent(db, null, 'v1 vault', null);
    await writeCurrent(db, 'v1 vault', 'converted', 'v1 vault');
    await writeCurrent(db, 'converted', 'saved again', null);
    await writeCurrent(db, 'saved again', 'later legacy converted', 'later legacy');
    expect(await contents(db)).toEqual(
      new Map([
        ['before-orvo-extraction', 'v1 vault'],
        ['current', 'later legacy converted'],
      ]),
    );
  });

  const instructions: [string, () => DeviceAccessInstruction | undefined, () => DeviceAccess | undefined][] = [
    ['no instruction leaves device access as it was', () => undefined, () => ({ key: otherKey, salt: 'old' })],
    ['"none" deletes it', () => 'none', () => undefined],
    [
      'a key and salt replace it',
      () => ({ key: vaultKey.key, salt: vaultKey.salt, passphrase: PASSPHRASE }),
      () => ({ key: vaultKey.key, salt: vaultKey.salt }),
    ],
  ];
  test.each(instructions)('device access on write: %s', async (_name, instruction, expected) => {
    const db = await openVaultStore(freshKind());
    await writeCurrent(db, null, 'one', null, { key: otherKey, salt: 'old' });
    await writeCurrent(db, 'one', 'two', null, instruction());
    const stored = (await contents(db)).get('device-access');
    const want = expected();
    if (want === undefined) {
      expect(stored).toBeUndefined();
      expect(await readDeviceAccess(db)).toBeNull();
    } else {
      // Only the key object and the salt are stored, whatever else the instruction carries.
      expect(Object.keys(stored as object).sort()).toEqual(['key', 'salt']);
      const access = await readDeviceAccess(db);
      expect(access?.salt).toBe(want.salt);
      expect(access?.key.extractable).toBe(false);
      expect(await sameKey(access?.key ?? otherKey, want.key)).toBe(true);
    }
    expect(await readCurrent(db)).toBe('two');
  });

  test('writes wait for the disk', async () => {
    const db = await openVaultStore(freshKind());
    const opened: [IDBTransactionMode | undefined, IDBTransactionDurability][] = [];
    const watched = new Proxy(db, {
      get(target, prop) {
        if (prop === 'transaction') {
          return (names: string, mode?: IDBTransactionMode, options?: IDBTransactionOptions) => {
            const tx = target.transaction(names, mode, options);
            opened.push([mode, tx.durability]);
            return tx;
          };
        }
        return Reflect.get(target, prop, target) as unknown;
      },
    });
    await writeCurrent(watched, null, 'one', null, 'none');
    await setDeviceAccess(watched, 'one', 'none');
    expect(opened).toEqual([
      ['readwrite', 'strict'],
      ['readwrite', 'strict'],
    ]);
  });
});

/** The stored revision of "current", read around the code under test. */
async function storedRevision(db: IDBDatabase): Promise<unknown> {
  return request(db.transaction('revision', 'readonly').objectStore('revision').get('current'));
}

/** The connection, with every record read inside the code under test listed as [store, key]. */
function watchReads(db: IDBDatabase): [IDBDatabase, [string, IDBValidKey][]] {
  const reads: [string, IDBValidKey][] = [];
  const bind = <T extends object>(target: T, override: (name: string | symbol) => unknown): T =>
    new Proxy(target, {
      get(inner, name) {
        const replaced = override(name);
        if (replaced !== undefined) return replaced;
        const member: unknown = Reflect.get(inner, name, inner);
        return typeof member === 'function' ? (member as () => unknown).bind(inner) : member;
      },
      set(inner, name, value) {
        return Reflect.set(inner, name, value, inner);
      },
    });
  const watched = bind(db, (name) =>
    name !== 'transaction'
      ? undefined
      : (names: string | string[], mode?: IDBTransactionMode, options?: IDBTransactionOptions) => {
          const tx = db.transaction(names, mode, options);
          return bind(tx, (member) =>
            member !== 'objectStore'
              ? undefined
              : (storeName: string) => {
                  const store = tx.objectStore(storeName);
                  return bind(store, (op) =>
                    op !== 'get'
                      ? undefined
                      : (key: IDBValidKey) => {
                          reads.push([storeName, key]);
                          return store.get(key);
                        },
                  );
                },
          );
        },
  );
  return [watched, reads];
}

describe('the revision beside "current"', () => {
  test('every write raises it, and a vault without one starts from none', async () => {
    const db = await openVaultStore(freshKind());
    expect(await storedRevision(db)).toBeUndefined();
    await writeCurrent(db, null, 'one', null);
    expect(await storedRevision(db)).toBe(1);
    await writeCurrent(db, 'one', 'two', null, 'none');
    await setDeviceAccess(db, 'two', 'none'); // not a write of "current"
    expect(await storedRevision(db)).toBe(2);
    await expect(writeCurrent(db, 'one', 'three', null)).rejects.toThrow(new Error(CONFLICT));
    expect(await storedRevision(db)).toBe(2);
  });

  test('over the text it last read or wrote, a window compares the revision and never reads the vault', async () => {
    const kind = freshKind();
    const [db, reads] = watchReads(await openVaultStore(kind));
    await writeCurrent(db, null, 'one', null);
    reads.length = 0;
    await writeCurrent(db, 'one', 'two', null);
    await setDeviceAccess(db, 'two', 'none');
    expect(await readCurrent(db)).toBe('two');
    await writeCurrent(db, 'two', 'three', null);
    expect(reads).toEqual([
      ['revision', 'current'],
      ['revision', 'current'],
      ['vault', 'current'],
      ['revision', 'current'],
      ['revision', 'current'],
    ]);
    // Another text than the one it knows is compared in full.
    reads.length = 0;
    await expect(writeCurrent(db, 'two', 'four', null)).rejects.toThrow(new Error(CONFLICT));
    expect(reads).toEqual([
      ['revision', 'current'],
      ['vault', 'current'],
    ]);
  });

  test('a window that read the same text as another is refused by the revision after the other saved', async () => {
    const kind = freshKind();
    const first = await openVaultStore(kind);
    const second = await openVaultStore(kind);
    await writeCurrent(first, null, 'one', null);
    expect(await readCurrent(first)).toBe('one');
    expect(await readCurrent(second)).toBe('one');
    await writeCurrent(second, 'one', 'two', null);
    await expect(writeCurrent(first, 'one', 'three', null)).rejects.toThrow(new Error(CONFLICT));
    await expect(setDeviceAccess(first, 'one', 'none')).rejects.toThrow(new Error(ACCESS_CONFLICT));
    expect(await contents(first)).toEqual(new Map([['current', 'two']]));
  });

  test('a vault stored by an earlier build (schema 1, no revision) opens and is saved over', async () => {
    const kind = freshKind();
    const earlier = indexedDB.open(vaultDatabaseName(kind), 1);
    earlier.onupgradeneeded = () => earlier.result.createObjectStore('vault');
    const old = await request(earlier);
    await put(old, 'current', 'saved by an earlier build');
    await put(old, 'device-access', { key: otherKey, salt: 'old' });
    old.close();

    const db = await openVaultStore(kind);
    expect(await readCurrent(db)).toBe('saved by an earlier build');
    await expect(writeCurrent(db, 'another text', 'lost', null)).rejects.toThrow(new Error(CONFLICT));
    await writeCurrent(db, 'saved by an earlier build', 'saved by this build', null);
    expect(await storedRevision(db)).toBe(1);
    expect((await readDeviceAccess(db))?.salt).toBe('old');
    expect(await readCurrent(db)).toBe('saved by this build');
  });

  test('a window of an earlier build holds the upgrade back, and once upgraded cannot open the vault', async () => {
    const kind = freshKind();
    const earlier = indexedDB.open(vaultDatabaseName(kind), 1);
    earlier.onupgradeneeded = () => earlier.result.createObjectStore('vault');
    const old = await request(earlier);
    await put(old, 'current', 'one');
    // The earlier build never closes on a version change: this build must not write beside it.
    await expect(openVaultStore(kind)).rejects.toThrow(new Error('Close other app windows and try again'));
    old.close();
    const db = await openVaultStore(kind);
    expect(db.version).toBe(2);
    await writeCurrent(db, 'one', 'two', null);
    await expect(request(indexedDB.open(vaultDatabaseName(kind), 1))).rejects.toMatchObject({ name: 'VersionError' });
    expect(await readCurrent(db)).toBe('two');
  });
});

describe('device access', () => {
  test('set only while "current" is the text the window knows', async () => {
    const db = await openVaultStore(freshKind());
    await setDeviceAccess(db, null, vaultKey); // nothing equals nothing
    expect((await readDeviceAccess(db))?.salt).toBe(vaultKey.salt);
    await setDeviceAccess(db, null, 'none');
    expect(await readDeviceAccess(db)).toBeNull();

    await writeCurrent(db, null, 'one', null);
    await expect(setDeviceAccess(db, null, vaultKey)).rejects.toThrow(new Error(ACCESS_CONFLICT));
    await expect(setDeviceAccess(db, 'stale', vaultKey)).rejects.toThrow(new Error(ACCESS_CONFLICT));
    expect(await readDeviceAccess(db)).toBeNull();
    await setDeviceAccess(db, 'one', vaultKey);
    await expect(setDeviceAccess(db, 'stale', 'none')).rejects.toThrow(new Error(ACCESS_CONFLICT));
    const access = await readDeviceAccess(db);
    expect(access?.salt).toBe(vaultKey.salt);
    expect(await sameKey(access?.key ?? otherKey, vaultKey.key)).toBe(true);
  });

  test('a record that is not a key and a salt counts as none', async () => {
    const db = await openVaultStore(freshKind());
    for (const value of [{ key: 'bytes', salt: 's' }, { key: otherKey }, 'text']) {
      await put(db, 'device-access', value);
      expect(await readDeviceAccess(db)).toBeNull();
    }
  });
});

describe('failed writes change nothing', () => {
  const faults: [string, (db: IDBDatabase) => [IDBDatabase, DeviceAccessInstruction | undefined]][] = [
    ['the transaction aborts after queueing its writes (disk full)', (db) => [diskFull(db), undefined]],
    // A value the browser cannot store makes `put` throw inside the transaction.
    ['a write throws', (db) => [db, { key: (() => 0) as unknown as CryptoKey, salt: 'x' }]],
  ];
  test.each(faults)('%s', async (_name, fault) => {
    const db = await openVaultStore(freshKind());
    await writeCurrent(db, null, 'one', null, { key: otherKey, salt: 'old' });
    const before = await contents(db);
    const [faulty, access] = fault(db);
    await expect(writeCurrent(faulty, 'one', 'two', 'legacy', access)).rejects.toThrow(new Error(SAVE_FAILED));
    await expect(setDeviceAccess(faulty, 'one', access ?? vaultKey)).rejects.toThrow(new Error(ACCESS_CONFLICT));
    expect(await contents(db)).toEqual(before);
  });
});

test('keepStorage asks to keep storage and takes no answer as a failure', async () => {
  await keepStorage(); // Node has no navigator: nothing to ask
  const answers = [() => Promise.resolve(true), () => Promise.resolve(false), () => Promise.reject(new Error('no'))];
  for (const answer of answers) {
    const persist = vi.fn(answer);
    vi.stubGlobal('navigator', { storage: { persist } });
    await keepStorage();
    expect(persist).toHaveBeenCalledTimes(1);
  }
  vi.stubGlobal('navigator', {});
  await keepStorage();
});

/** One window: its own core session, connection and open-vault state. */
interface Window {
  core: CoreClient;
  /** The window's own connection, also held by `state`. */
  db: IDBDatabase;
  state: OpenVaultState;
  access: VaultAccess;
}

async function openWindow(kind: string, lock: WriteLock = windowLock(), changed?: () => void): Promise<Window> {
  const core = await loadTestClient();
  const db = await openVaultStore(kind);
  const state = new OpenVaultState();
  state.db = db;
  state.key = vaultKey;
  const access = makeVaultAccess(state, core, { enabled: true, lock, ...(changed ? { changed } : {}) });
  return { core, db, state, access };
}

/** A device with a new vault on it, created by a first window. */
async function createVault(kind: string, lock?: WriteLock, changed?: () => void): Promise<Window> {
  const first = await openWindow(kind, lock, changed);
  expect(first.core.docNew().ok).toBe(true);
  const text = await sealVault(documentBytes(first.core), vaultKey);
  await writeCurrent(first.db, null, text, null, 'none');
  first.state.storedText = text;
  first.state.exists = true;
  return first;
}

function documentBytes(core: CoreClient): Uint8Array {
  const bytes = core.documentBytes();
  if (bytes === null) throw new Error('no document loaded');
  return bytes;
}

function addProposal(core: CoreClient, id: string): void {
  const answer = core.op({
    opId: `tx-${id}`,
    op: 'proposal.create',
    args: { id, line: { date: '2026-12-01', amount: 500 } },
    at: '2026-12-15T10:00:00',
    actor: { who: 'tamsel' },
  });
  if (!answer.ok) throw new Error(answer.error.message);
}

function hasRecord(core: CoreClient, id: string): boolean {
  const answer = core.recordGet(id);
  return answer.ok && answer.value !== null;
}

/** What the operation backend does for one change when windows share the vault. */
function writeInTurn(window: Window, id: string): Promise<void> {
  return window.access.run(async () => {
    await window.access.load();
    addProposal(window.core, id);
    await saveDocument(window.state, documentBytes(window.core));
    window.access.changed();
  });
}

describe('saving and loading', () => {
  test('a locked window neither saves nor loads', async () => {
    const window = await openWindow(freshKind());
    window.state.key = null;
    await expect(saveDocument(window.state, encoder.encode('{}'))).rejects.toThrow(new Error('Vault is locked'));
    await expect(window.access.load()).rejects.toThrow(new Error('Vault is locked'));
    expect(await readCurrent(window.db)).toBeNull();
  });

  test('a save seals the prepared document from module memory, whatever the core does after it starts', async () => {
    const kind = freshKind();
    const window = await createVault(kind);
    const prepared = window.core.opPrepare({
      opId: 'tx-view',
      op: 'proposal.create',
      args: { id: 'proposal:view', line: { date: '2026-12-01', amount: 500 } },
      at: '2026-12-15T10:00:00',
      actor: { who: 'tamsel' },
    });
    expect(prepared.ok).toBe(true);
    const expected = decoder.decode(window.core.pendingDocumentBytes() ?? new Uint8Array());
    const saving = saveDocument(window.state, window.core.pendingDocumentView() ?? new Uint8Array());
    // The next answers take the place of the viewed bytes before the save has finished.
    window.core.opDiscard();
    expect(window.core.docNew().ok).toBe(true);
    await saving;

    const reader = await openWindow(kind);
    expect(await reader.access.load()).not.toBeNull();
    expect(decoder.decode(documentBytes(reader.core))).toBe(expected);
  });

  test('a save over another window’s save is refused and changes nothing', async () => {
    const kind = freshKind();
    const a = await createVault(kind);
    const b = await openWindow(kind);
    expect(await b.access.load()).toMatchObject({ source: 2, info: { records: 9 } });
    const seen = b.state.storedText;

    addProposal(a.core, 'proposal:a');
    await saveDocument(a.state, documentBytes(a.core));
    const saved = a.state.storedText;
    expect(saved).not.toBe(seen);
    const before = await contents(a.db);

    addProposal(b.core, 'proposal:b');
    await expect(saveDocument(b.state, documentBytes(b.core))).rejects.toThrow(new Error(CONFLICT));
    expect(b.state.storedText).toBe(seen);
    expect(await contents(a.db)).toEqual(before);
    expect(await readCurrent(b.db)).toBe(saved);
  });

  test('load takes in another window’s save, and nothing when nothing changed', async () => {
    const kind = freshKind();
    const a = await createVault(kind);
    const b = await openWindow(kind);
    await b.access.load();
    expect(await b.access.load()).toBeNull();

    addProposal(a.core, 'proposal:a');
    await saveDocument(a.state, documentBytes(a.core));
    expect(hasRecord(b.core, 'proposal:a')).toBe(false);
    expect(await b.access.load()).toMatchObject({ source: 2, info: { records: 10 } });
    expect(hasRecord(b.core, 'proposal:a')).toBe(true);
    expect(b.state.storedText).toBe(a.state.storedText);
    expect(b.state.legacyText).toBeNull();
    expect(await b.access.load()).toBeNull();

    // Having taken it in, b saves on top of it.
    addProposal(b.core, 'proposal:b');
    await saveDocument(b.state, documentBytes(b.core));
    expect(await a.access.load()).not.toBeNull();
    expect([hasRecord(a.core, 'proposal:a'), hasRecord(a.core, 'proposal:b')]).toEqual([true, true]);
  });

  test('load refuses when the vault is gone', async () => {
    const window = await openWindow(freshKind());
    window.state.storedText = 'what this window saw';
    await expect(window.access.load()).rejects.toThrow(new Error('The vault is no longer available'));
    expect(window.state.storedText).toBe('what this window saw');
  });

  test('a legacy vault keeps its copy from the first save on', async () => {
    const kind = freshKind();
    const window = await openWindow(kind);
    const legacy = await sealVault(
      encoder.encode(
        JSON.stringify({
          version: 1,
          items: [
            {
              id: 'a',
              done: false,
              title: 'Passport',
              body: '',
              date: '',
              end: '',
              folder: '',
              updated: '2024-03-01T10:00:00.000Z',
            },
          ],
        }),
      ),
      vaultKey,
    );
    await writeCurrent(window.db, null, legacy, null);
    expect((await window.access.load())?.source).toBe(1);
    expect(window.state.legacyText).toBe(legacy);

    await saveDocument(window.state, documentBytes(window.core));
    expect(window.state.legacyText).toBeNull();
    const first = window.state.storedText;
    addProposal(window.core, 'proposal:a');
    await saveDocument(window.state, documentBytes(window.core));
    const stored = await contents(window.db);
    expect(stored.get('before-orvo-extraction')).toBe(legacy);
    expect(stored.get('current')).toBe(window.state.storedText);
    expect(window.state.storedText).not.toBe(first);
  });

  test('a save that fails on the disk leaves storage and the window as they were', async () => {
    const kind = freshKind();
    const window = await createVault(kind);
    window.state.legacyText = 'legacy';
    const db = window.db;
    const before = await contents(db);
    window.state.db = diskFull(db);
    addProposal(window.core, 'proposal:a');
    await expect(saveDocument(window.state, documentBytes(window.core))).rejects.toThrow(new Error(SAVE_FAILED));
    expect(window.state.storedText).toBe(before.get('current'));
    expect(window.state.legacyText).toBe('legacy');
    expect(await contents(db)).toEqual(before);
  });

  test('storage never holds the plaintext', async () => {
    const window = await createVault(freshKind());
    addProposal(window.core, 'proposal:plaintext-marker');
    await saveDocument(window.state, documentBytes(window.core));
    expect(decoder.decode(documentBytes(window.core))).toContain('plaintext-marker');
    for (const value of (await contents(window.db)).values()) {
      expect(JSON.stringify(value)).not.toContain('plaintext-marker');
    }
  });
});

describe('the write lock', () => {
  test('tasks run one at a time, in order, and a failed task releases the lock', async () => {
    const kind = freshKind();
    const lock = windowLock();
    const a = await openWindow(kind, lock);
    const b = await openWindow(kind, lock);
    const events: string[] = [];
    let open = (): void => undefined;
    const gate = new Promise<void>((resolve) => {
      open = resolve;
    });
    const first = a.access.run(async () => {
      events.push('a starts');
      await gate;
      events.push('a ends');
      throw new Error('a failed');
    });
    const second = b.access.run(() => {
      events.push('b runs');
      return Promise.resolve('b done');
    });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(events).toEqual(['a starts']);
    open();
    await expect(first).rejects.toThrow('a failed');
    await expect(second).resolves.toBe('b done');
    expect(events).toEqual(['a starts', 'a ends', 'b runs']);
  });

  test('by default the browser’s exclusive lock named for the kind', async () => {
    const requests: [string, LockOptions][] = [];
    const locks = {
      request: (name: string, options: LockOptions, task: () => Promise<unknown>) => {
        requests.push([name, options]);
        return task();
      },
    };
    vi.stubGlobal('navigator', { locks });
    const state = new OpenVaultState();
    const access = makeVaultAccess(state, await loadTestClient());
    expect(access.enabled).toBe(false);
    await expect(access.run(() => Promise.resolve(7))).resolves.toBe(7);
    expect(requests).toEqual([['quarn-folian-vault-write', { mode: 'exclusive' }]]);
  });

  test('windows writing in turn under the lock keep both changes', async () => {
    const kind = freshKind();
    const lock = windowLock();
    const changed = vi.fn();
    const a = await createVault(kind, lock, changed);
    const b = await openWindow(kind, lock, changed);
    await b.access.load();
    await Promise.all([writeInTurn(a, 'proposal:a'), writeInTurn(b, 'proposal:b')]);
    expect(changed).toHaveBeenCalledTimes(2);
    const reader = await openWindow(kind);
    await reader.access.load();
    expect([hasRecord(reader.core, 'proposal:a'), hasRecord(reader.core, 'proposal:b')]).toEqual([true, true]);
  });

  test('without the lock the later of two overlapping writes is refused', async () => {
    const kind = freshKind();
    const none: WriteLock = { run: (_name, task) => task() };
    const a = await createVault(kind, none);
    const b = await openWindow(kind, none);
    await b.access.load();
    const results = await Promise.allSettled([writeInTurn(a, 'proposal:a'), writeInTurn(b, 'proposal:b')]);
    expect(results.map((result) => result.status)).toEqual(['fulfilled', 'rejected']);
    expect(results[1]).toMatchObject({ reason: new Error(CONFLICT) });
    const reader = await openWindow(kind);
    await reader.access.load();
    expect([hasRecord(reader.core, 'proposal:a'), hasRecord(reader.core, 'proposal:b')]).toEqual([true, false]);
  });
});
