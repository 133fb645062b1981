// A page built only for the browser tests: it drives the product's vault
// storage on the browser's own IndexedDB, Web Crypto and Web Locks, through
// `window.vaultTest`. Each kind names a database of its own, so that the tests
// do not share a vault.

import { loadCore } from '../../src/core/browser.ts';
import type { CoreClient } from '../../src/core/client.ts';
import { newVaultKey, openVault, parseEnvelope, sealVault } from '../../src/vault/crypto.ts';
import {
  makeVaultAccess,
  OpenVaultState,
  openVaultStore,
  readCurrent,
  readDeviceAccess,
  saveDocument,
  writeCurrent,
  type VaultAccess,
} from '../../src/vault/storage.ts';

/** A stored value as the page sees it, with key objects and bytes named rather than lost in JSON. */
type Described =
  | string
  | number
  | boolean
  | null
  | { cryptoKey: { type: string; extractable: boolean; algorithm: unknown; usages: string[] } }
  | { bytes: string }
  | Described[]
  | { [field: string]: Described };

export interface Scan {
  records: [string, Described][];
  /** The vault key's bytes in hex, derived here from the passphrase, and whether they are the stored key's. */
  rawKey: string;
  rawKeyMatches: boolean;
  /** Whether the browser refused to export the stored key. */
  exportRefused: boolean;
}

export interface VaultTestApi {
  /** A new vault holding one proposal whose summary is `phrase`, with device access. */
  create(kind: string, passphrase: string, id: string, phrase: string): Promise<void>;
  /** Opens the stored vault with the device-access key, as an unlock without passphrase does. */
  open(kind: string, enabled: boolean): Promise<void>;
  summaryOf(id: string): string | null;
  /** One change saved as the operation backend saves it; resolves with the failure's message, or "". */
  write(id: string): Promise<string>;
  /** Starts a write that waits, holding the write lock, until `proceed`; resolves once the lock is held. */
  begin(id: string): Promise<void>;
  proceed(): Promise<string>;
  pendingLocks(): Promise<string[]>;
  scan(kind: string, passphrase: string): Promise<Scan>;
}

declare global {
  interface Window {
    vaultTest: VaultTestApi;
  }
}

const core: CoreClient = await loadCore();
const encoder = new TextEncoder();
let state = new OpenVaultState();
let access: VaultAccess | null = null;
let waiting: { go: () => void; done: Promise<string> } | null = null;

function documentBytes(): Uint8Array {
  const bytes = core.documentBytes();
  if (bytes === null) throw new Error('no document loaded');
  return bytes;
}

function addProposal(id: string, summary: string): void {
  const answer = core.op({
    opId: `tx-${id}`,
    op: 'proposal.create',
    args: { id, summary, line: { date: '2026-12-01', amount: 500 } },
    at: '2026-12-15T10:00:00',
    actor: { who: 'tamsel' },
  });
  if (!answer.ok) throw new Error(answer.error.message);
}

function opened(): VaultAccess {
  if (access === null) throw new Error('no vault opened');
  return access;
}

/** What the operation backend does for one change. */
async function change(id: string): Promise<void> {
  const vault = opened();
  if (vault.enabled) await vault.load();
  addProposal(id, `change ${id}`);
  await saveDocument(state, documentBytes());
  vault.changed();
}

function outcome(work: Promise<void>): Promise<string> {
  return work.then(
    () => '',
    (error: unknown) => (error instanceof Error ? error.message : String(error)),
  );
}

function hex(bytes: Uint8Array): string {
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

function describe(value: unknown): Described {
  if (value instanceof CryptoKey) {
    return {
      cryptoKey: {
        type: value.type,
        extractable: value.extractable,
        algorithm: JSON.parse(JSON.stringify(value.algorithm)) as unknown,
        usages: [...value.usages].sort(),
      },
    };
  }
  if (value instanceof ArrayBuffer) return { bytes: hex(new Uint8Array(value)) };
  if (ArrayBuffer.isView(value))
    return { bytes: hex(new Uint8Array(value.buffer, value.byteOffset, value.byteLength)) };
  if (Array.isArray(value)) return value.map(describe);
  if (typeof value === 'object' && value !== null) {
    return Object.fromEntries(Object.entries(value).map(([field, inner]) => [field, describe(inner)]));
  }
  if (typeof value === 'string' || typeof value === 'number' || typeof value === 'boolean') return value;
  return null;
}

function allRecords(db: IDBDatabase): Promise<[string, unknown][]> {
  return new Promise((resolve, reject) => {
    const records: [string, unknown][] = [];
    const cursor = db.transaction('vault').objectStore('vault').openCursor();
    cursor.onsuccess = () => {
      const at = cursor.result;
      if (at === null) {
        resolve(records);
        return;
      }
      records.push([typeof at.key === 'string' ? at.key : JSON.stringify(at.key), at.value]);
      at.continue();
    };
    cursor.onerror = () => {
      reject(cursor.error ?? new Error('cursor failed'));
    };
  });
}

function base64Bytes(text: string): Uint8Array<ArrayBuffer> {
  return Uint8Array.from(atob(text), (char) => char.charCodeAt(0));
}

/** The vault key's bytes, derived from the passphrase outside the product's code. */
async function rawVaultKey(passphrase: string, salt: string): Promise<Uint8Array<ArrayBuffer>> {
  const base = await crypto.subtle.importKey('raw', encoder.encode(passphrase), 'PBKDF2', false, ['deriveBits']);
  const bits = await crypto.subtle.deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt: base64Bytes(salt), iterations: 600_000 },
    base,
    256,
  );
  return new Uint8Array(bits);
}

/** Whether `raw` decrypts what `key` encrypts. */
async function isKey(raw: Uint8Array<ArrayBuffer>, key: CryptoKey): Promise<boolean> {
  const iv = new Uint8Array(12);
  const sealed = await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, encoder.encode('probe'));
  const imported = await crypto.subtle.importKey('raw', raw, 'AES-GCM', false, ['decrypt']);
  try {
    await crypto.subtle.decrypt({ name: 'AES-GCM', iv }, imported, sealed);
    return true;
  } catch {
    return false;
  }
}

window.vaultTest = {
  async create(kind, passphrase, id, phrase) {
    const db = await openVaultStore(kind);
    const key = await newVaultKey(passphrase);
    if (!core.docNew().ok) throw new Error('no new vault');
    addProposal(id, phrase);
    await writeCurrent(db, null, await sealVault(documentBytes(), key), null, key);
    db.close();
  },

  async open(kind, enabled) {
    state = new OpenVaultState();
    state.db = await openVaultStore(kind);
    const text = await readCurrent(state.db);
    const device = await readDeviceAccess(state.db);
    if (text === null || device === null) throw new Error('no vault with device access');
    const envelope = parseEnvelope(core, text);
    if (envelope.salt !== device.salt) throw new Error('device access is for another key');
    await openVault(core, envelope, device.key);
    state.key = { key: device.key, salt: device.salt };
    state.storedText = text;
    state.exists = true;
    access = makeVaultAccess(state, core, { enabled });
  },

  summaryOf(id) {
    const answer = core.recordGet(id);
    if (!answer.ok || answer.value === null) return null;
    const summary = answer.value.summary;
    return typeof summary === 'string' ? summary : null;
  },

  write(id) {
    const vault = opened();
    return outcome(vault.enabled ? vault.run(() => change(id)) : change(id));
  },

  begin(id) {
    return new Promise((held) => {
      let go = (): void => undefined;
      const released = new Promise<void>((resolve) => {
        go = resolve;
      });
      const done = outcome(
        opened().run(async () => {
          held();
          await released;
          await change(id);
        }),
      );
      waiting = { go, done };
    });
  },

  proceed() {
    if (waiting === null) throw new Error('nothing begun');
    waiting.go();
    return waiting.done;
  },

  async pendingLocks() {
    const snapshot = await navigator.locks.query();
    return (snapshot.pending ?? []).map((lock) => `${lock.name ?? ''} ${lock.mode ?? ''}`);
  },

  async scan(kind, passphrase) {
    const db = await openVaultStore(kind);
    const stored = await allRecords(db);
    const device = await readDeviceAccess(db);
    db.close();
    if (device === null) throw new Error('no device access');
    const raw = await rawVaultKey(passphrase, device.salt);
    let exportRefused = false;
    try {
      await crypto.subtle.exportKey('raw', device.key);
    } catch {
      exportRefused = true;
    }
    return {
      records: stored.map(([key, value]) => [key, describe(value)]),
      rawKey: hex(raw),
      rawKeyMatches: await isKey(raw, device.key),
      exportRefused,
    };
  },
};

const status = document.getElementById('status');
if (status !== null) status.textContent = 'ready';
