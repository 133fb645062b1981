// A page built only for the vault benchmark: it unlocks and saves a generated
// vault of about 18 MB with the product's own code on the browser's Web Crypto
// and IndexedDB, each against the bare platform work underneath it, and answers
// through `window.vaultBench` with the medians of both sides and of each step.
//
// Unlock: derive the key, check the envelope and open it into the core
// session, against deriving the key, decrypting the same ciphertext and
// parsing its text with JSON.parse.
// Save: one note property changed by an operation prepared in the core, its
// document sealed from module memory and written over the stored one (the
// compare-and-set write, which reads the stored revision), and the operation
// committed, against sealing the same bytes and one plain IndexedDB put of the
// text beside it, with nothing read back.

import { loadCore } from '../../src/core/browser.ts';
import type { OpCall } from '../../src/core/vault.ts';
import { deriveVaultKey, newVaultKey, openVault, parseEnvelope, sealVault } from '../../src/vault/crypto.ts';
import { OpenVaultState, openVaultStore, saveDocument, writeCurrent } from '../../src/vault/storage.ts';
import { generateVaultText } from '../vaultDocument.ts';

/** Median milliseconds of the product's path and of the bare platform work it is compared with. */
export interface Pair {
  product: number;
  baseline: number;
}

/** Median milliseconds of each step, in the order they run. */
export type Steps = [string, number][];

export interface VaultBenchResult {
  documentBytes: number;
  envelopeChars: number;
  records: number;
  bodies: number;
  rounds: number;
  unlock: Pair;
  save: Pair;
  unlockSteps: Steps;
  unlockBaselineSteps: Steps;
  saveSteps: Steps;
  saveBaselineSteps: Steps;
}

export interface VaultBenchApi {
  run(rounds: number): Promise<VaultBenchResult>;
}

declare global {
  interface Window {
    vaultBench: VaultBenchApi;
    /** A full garbage collection, when the driver provides one. */
    collectGarbage?: () => Promise<void>;
  }
}

const PASSPHRASE = 'a passphrase long enough for the benchmark';
const NOTE_ID = 'note:n100001';
const RECORDS = 20000;
const BODIES = 2000;

const core = await loadCore();
const encoder = new TextEncoder();

function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 === 1 ? (sorted[mid] ?? NaN) : ((sorted[mid - 1] ?? NaN) + (sorted[mid] ?? NaN)) / 2;
}

/** Per-step times of several rounds; `medians` keeps the order of the first round. */
class StepLog {
  private readonly times = new Map<string, number[]>();
  private last = 0;

  start(): void {
    this.last = performance.now();
  }

  /** Ends the step named `name` now and starts the next one. */
  lap(name: string): void {
    const now = performance.now();
    this.add(name, now - this.last);
    this.last = now;
  }

  add(name: string, ms: number): void {
    const list = this.times.get(name);
    if (list === undefined) this.times.set(name, [ms]);
    else list.push(ms);
  }

  medians(): Steps {
    return [...this.times].map(([name, list]) => [name, median(list)]);
  }
}

function check(condition: boolean, message: string): asserts condition {
  if (!condition) throw new Error(message);
}

/** The bytes as Web Crypto takes them; the core's copies live in an ordinary buffer. */
function plainBuffer(bytes: Uint8Array): Uint8Array<ArrayBuffer> {
  check(bytes.buffer instanceof ArrayBuffer, 'bytes in shared memory');
  return bytes as Uint8Array<ArrayBuffer>;
}

/**
 * One put of the envelope text in a read-write transaction of its own, as
 * durable as the product's, under a key of its own so that the product's
 * stored vault and revision stay its own.
 */
function putOnce(db: IDBDatabase, text: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const tx = db.transaction('vault', 'readwrite', { durability: 'strict' });
    tx.objectStore('vault').put(text, 'bench-baseline');
    tx.oncomplete = () => {
      resolve();
    };
    tx.onabort = () => {
      reject(new Error('the bare put failed'));
    };
  });
}

async function timed(work: () => Promise<void>): Promise<number> {
  const start = performance.now();
  await work();
  return performance.now() - start;
}

/**
 * Collects garbage before a timed side, so that neither side pays for what the
 * other left behind (the bare unlock leaves a whole parsed vault).
 */
async function settle(): Promise<void> {
  await window.collectGarbage?.();
}

/** Runs both sides `rounds` times after one warm-up each, alternating which goes first. */
async function sideBySide(
  rounds: number,
  productSide: () => Promise<number>,
  baselineSide: () => Promise<number>,
): Promise<Pair> {
  const product = async () => {
    await settle();
    return productSide();
  };
  const baseline = async () => {
    await settle();
    return baselineSide();
  };
  await product();
  await baseline();
  const a: number[] = [];
  const b: number[] = [];
  for (let r = 0; r < rounds; r++) {
    if (r % 2 === 0) {
      a.push(await product());
      b.push(await baseline());
    } else {
      b.push(await baseline());
      a.push(await product());
    }
  }
  return { product: median(a), baseline: median(b) };
}

function aadOf(app: string, salt: string): Uint8Array<ArrayBuffer> {
  const aad = core.envelopeAad(app, salt);
  if (!aad.ok) throw new Error(aad.error.message);
  return encoder.encode(aad.value);
}

async function run(rounds: number): Promise<VaultBenchResult> {
  // The document as the core writes it, which is what a vault stores.
  const generated = core.loadDocumentBytes(encoder.encode(generateVaultText(RECORDS, BODIES)));
  if (!generated.ok) throw new Error(`the core refused the generated vault: ${generated.error.message}`);
  check(generated.value.records === RECORDS && generated.value.bodies === BODIES, 'the generated vault is short');
  const documentBytes = core.documentBytes();
  check(documentBytes !== null, 'no document bytes');

  const key = await newVaultKey(PASSPHRASE);
  const envelopeText = await sealVault(documentBytes, key);
  const db = await openVaultStore('bench');
  await writeCurrent(db, null, envelopeText, null);
  const state = new OpenVaultState();
  state.db = db;
  state.key = key;
  state.storedText = envelopeText;
  state.exists = true;

  const sealed = parseEnvelope(core, envelopeText);
  const aad = aadOf(sealed.app, sealed.salt);
  const gcm = (iv: Uint8Array<ArrayBuffer>): AesGcmParams => ({
    name: 'AES-GCM',
    iv,
    additionalData: aad,
    tagLength: 128,
  });
  const ciphertext = plainBuffer(sealed.ciphertext);
  const iv = plainBuffer(sealed.iv);
  const decoder = new TextDecoder();

  // Unlocking: a locked window holds a new, empty vault, so each opening starts from one.
  const unlock = await sideBySide(
    rounds,
    async () => {
      check(core.docNew().ok, 'no new vault');
      let records = 0;
      const ms = await timed(async () => {
        const envelope = parseEnvelope(core, envelopeText);
        const cryptoKey = await deriveVaultKey(PASSPHRASE, envelope.salt);
        records = (await openVault(core, envelope, cryptoKey)).info.records;
      });
      check(records === RECORDS, 'the opened vault is short');
      return ms;
    },
    async () => {
      let records = 0;
      const ms = await timed(async () => {
        const cryptoKey = await deriveVaultKey(PASSPHRASE, sealed.salt);
        const plaintext = await crypto.subtle.decrypt(gcm(iv), cryptoKey, ciphertext);
        records = (JSON.parse(decoder.decode(plaintext)) as { recs: unknown[] }).recs.length;
      });
      check(records === RECORDS, 'the parsed vault is short');
      return ms;
    },
  );

  // The same paths again, a step at a time.
  const unlockSteps = new StepLog();
  const unlockBaselineSteps = new StepLog();
  for (let r = 0; r < rounds; r++) {
    check(core.docNew().ok, 'no new vault');
    await settle();
    // parseEnvelope in its two parts: the core's check, then the decoded parts copied out.
    unlockSteps.start();
    const checked = core.envelopeParse(envelopeText);
    if (!checked.ok) throw new Error(checked.error.message);
    unlockSteps.lap('envelope check in core');
    const partIv = core.envelopePart('iv');
    const partCiphertext = core.envelopePart('ciphertext');
    check(partIv !== null && partCiphertext !== null, 'no envelope parts');
    unlockSteps.lap('envelope parts copied');
    const cryptoKey = await deriveVaultKey(PASSPHRASE, checked.envelope.salt);
    unlockSteps.lap('deriveVaultKey');
    const plaintext = await crypto.subtle.decrypt(gcm(plainBuffer(partIv)), cryptoKey, plainBuffer(partCiphertext));
    unlockSteps.lap('AES-GCM decrypt');
    check(core.loadDocumentBytes(new Uint8Array(plaintext)).ok, 'the core refused the vault');
    unlockSteps.lap('loadDocumentBytes');

    await settle();
    unlockBaselineSteps.start();
    const baselineKey = await deriveVaultKey(PASSPHRASE, sealed.salt);
    unlockBaselineSteps.lap('deriveVaultKey');
    const bytes = await crypto.subtle.decrypt(gcm(iv), baselineKey, ciphertext);
    unlockBaselineSteps.lap('AES-GCM decrypt');
    const text = decoder.decode(bytes);
    unlockBaselineSteps.lap('TextDecoder');
    check(JSON.parse(text) !== null, 'nothing parsed');
    unlockBaselineSteps.lap('JSON.parse');
  }

  // Saving: the session now holds the vault. Each change sets a date property of one note.
  let changes = 0;
  let base: Record<string, unknown> | null = null;
  const nextCall = (): OpCall => {
    changes += 1;
    const property = { id: 'due', name: 'Due', type: 'date', value: `2026-12-${String(10 + (changes % 18))}` };
    const call: OpCall = {
      opId: `bench-${String(changes)}`,
      op: 'notes.property.set',
      args: { id: NOTE_ID, key: 'due', base, property },
      at: '2026-12-15T10:00:00',
      actor: { who: 'tamsel' },
    };
    base = property;
    return call;
  };
  const prepare = (call: OpCall): string => {
    const prepared = core.opPrepare(call);
    if (!prepared.ok) throw new Error(`the core refused the change: ${prepared.error.message}`);
    check(prepared.result.changes.length === 1, 'the change touched more than one record');
    return prepared.result.txId;
  };
  const commit = (txId: string): void => {
    const committed = core.opCommit(txId);
    if (!committed.ok) throw new Error(`the commit failed: ${committed.error.message}`);
  };
  let lastBytes: Uint8Array = documentBytes;

  const save = await sideBySide(
    rounds,
    async () => {
      const call = nextCall();
      const ms = await timed(async () => {
        const txId = prepare(call);
        const pending = core.pendingDocumentView();
        check(pending !== null, 'nothing prepared');
        await saveDocument(state, pending);
        commit(txId);
      });
      const saved = core.documentBytes();
      check(saved !== null, 'no document after the save');
      lastBytes = saved;
      return ms;
    },
    async () => {
      const bytes = lastBytes;
      let text = '';
      const ms = await timed(async () => {
        text = await sealVault(bytes, key);
        await putOnce(db, text);
      });
      check(text !== '', 'nothing sealed');
      return ms;
    },
  );

  const saveSteps = new StepLog();
  const saveBaselineSteps = new StepLog();
  for (let r = 0; r < rounds; r++) {
    const call = nextCall();
    await settle();
    saveSteps.start();
    const txId = prepare(call);
    saveSteps.lap('opPrepare');
    const pending = core.pendingDocumentView();
    check(pending !== null, 'nothing prepared');
    saveSteps.lap('pendingDocumentView');
    // For the bare side below: the view is good only until the core runs again.
    const bytes = pending.slice();
    saveSteps.start();
    const text = await sealVault(pending, key);
    saveSteps.lap('sealVault');
    await writeCurrent(db, state.storedText, text, null);
    state.storedText = text;
    saveSteps.lap('writeCurrent');
    commit(txId);
    saveSteps.lap('opCommit');

    // What sealing spends outside AES-GCM is base64 and the envelope's text.
    await settle();
    const encrypt = await timed(async () => {
      await crypto.subtle.encrypt(gcm(crypto.getRandomValues(new Uint8Array(12))), key.key, plainBuffer(bytes));
    });
    saveBaselineSteps.add('AES-GCM encrypt alone', encrypt);
    await settle();
    saveBaselineSteps.start();
    const again = await sealVault(bytes, key);
    saveBaselineSteps.lap('sealVault');
    await putOnce(db, again);
    saveBaselineSteps.lap('one put');
  }
  db.close();

  return {
    documentBytes: documentBytes.length,
    envelopeChars: envelopeText.length,
    records: RECORDS,
    bodies: BODIES,
    rounds,
    unlock,
    save,
    unlockSteps: unlockSteps.medians(),
    unlockBaselineSteps: unlockBaselineSteps.medians(),
    saveSteps: saveSteps.medians(),
    saveBaselineSteps: saveBaselineSteps.medians(),
  };
}

window.vaultBench = { run };

const status = document.getElementById('status');
if (status !== null) status.textContent = 'ready';
