// A page built only for the autosave benchmark: a vault holding one note of
// about 1 MB, autosaved through the drafts' pipeline (the backend's base
// check, the operation prepared in the core with the new text's hash, the
// document sealed and written over the stored one, the operation committed), against
// sealing and writing the same document bytes. Answers through
// `window.autosaveBench` with the medians of both sides.

import { loadCore } from '../../src/core/browser.ts';
import { blobHash } from '../../src/documents/drafts/blobHash.ts';
import { DraftRegistry, saveDraft, savedHash, type SaveDeps } from '../../src/documents/drafts/registry.ts';
import { EditTickets } from '../../src/documents/drafts/tickets.ts';
import { LocalBackend } from '../../src/records/localBackend.ts';
import { newVaultKey, sealVault } from '../../src/vault/crypto.ts';
import { OpenVaultState, openVaultStore, saveDocument, writeCurrent } from '../../src/vault/storage.ts';

export interface AutosaveBenchResult {
  noteUnits: number;
  noteBytes: number;
  documentBytes: number;
  rounds: number;
  product: number;
  baseline: number;
}

declare global {
  interface Window {
    autosaveBench: { run(rounds: number): Promise<AutosaveBenchResult> };
    collectGarbage?: () => Promise<void>;
  }
}

const PASSPHRASE = 'a passphrase long enough for the benchmark';
const NOTE_ID = 'note:autosave';
/** Just under the core's limit of a page's text, in UTF-16 units. */
const NOTE_UNITS = 499_000;

const core = await loadCore();
const encoder = new TextEncoder();

function check(condition: boolean, message: string): asserts condition {
  if (!condition) throw new Error(message);
}

function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 === 1 ? (sorted[mid] ?? NaN) : ((sorted[mid - 1] ?? NaN) + (sorted[mid] ?? NaN)) / 2;
}

/** A note's text of Slovenian letters, dashes and ellipses: over two UTF-8 bytes a character, so about 1 MB. */
function noteText(): string {
  const line = 'ščž—čšž…ŠČŽ ';
  let text = '# Autosave\n\n';
  while (text.length < NOTE_UNITS - line.length - 1) text += line + (text.length % 5 === 0 ? '\n' : '');
  return text;
}

async function run(rounds: number): Promise<AutosaveBenchResult> {
  check(core.docNew().ok, 'no new vault');
  const text = noteText();
  const created = core.opPrepare({
    opId: 'bench-create',
    op: 'page.create',
    args: { type: 'note', id: NOTE_ID, title: 'Autosave', body: text },
    at: '2026-12-15T10:00:00',
    actor: { who: 'tamsel' },
  });
  if (!created.ok) throw new Error(`the core refused the note: ${created.error.message}`);
  check(core.opCommit(created.result.txId).ok, 'the note was not committed');
  const first = core.documentBytes();
  check(first !== null, 'no document bytes');

  const key = await newVaultKey(PASSPHRASE);
  const db = await openVaultStore('autosave-bench');
  const state = new OpenVaultState();
  state.db = db;
  state.key = key;
  state.storedText = await sealVault(first, key);
  state.exists = true;
  await writeCurrent(db, null, state.storedText, null);

  let calls = 0;
  let browserHashes = 0;
  const backend = new LocalBackend({
    core,
    save: (plaintext) => saveDocument(state, plaintext),
    access: { enabled: false, run: (task) => task(), load: () => Promise.resolve(null), changed: () => undefined },
    onChange: () => undefined,
  });
  const deps: SaveDeps = {
    channel: () => 'bench',
    hash: (text) => {
      browserHashes += 1;
      return blobHash(text);
    },
    send: async (id, body, base) => {
      calls += 1;
      const answer = await backend.submit({
        opId: `bench-${String(calls)}`,
        op: 'body.set',
        args: { id, body, base },
        at: '2026-12-15T10:00:00',
        actor: { who: 'tamsel' },
      });
      return answer.status === 'applied' ? { hash: savedHash(answer.result, id) } : { refusal: answer.error.message };
    },
  };
  const registry = new DraftRegistry(new EditTickets());
  const hash = await blobHash(text);
  const draft = registry.open({ id: NOTE_ID, title: 'Autosave', text, hash }, 'bench');
  const lease = registry.claim(draft);

  // Each autosave types one character at the end, or takes it back.
  let typed = false;
  const autosave = async (): Promise<number> => {
    await window.collectGarbage?.();
    typed = !typed;
    draft.body = typed ? `${text}x` : text;
    const start = performance.now();
    const saved = await saveDraft(registry, draft, lease, false, deps);
    const ms = performance.now() - start;
    check(saved, `the autosave failed: ${draft.error}`);
    return ms;
  };
  const sealAndStore = async (): Promise<number> => {
    const bytes = core.documentBytes();
    check(bytes !== null, 'no document bytes');
    await window.collectGarbage?.();
    const start = performance.now();
    const sealed = await sealVault(bytes, key);
    await writeCurrent(db, state.storedText, sealed, null);
    const ms = performance.now() - start;
    state.storedText = sealed;
    return ms;
  };

  await autosave();
  await sealAndStore();
  const product: number[] = [];
  const baseline: number[] = [];
  for (let r = 0; r < rounds; r++) {
    if (r % 2 === 0) {
      product.push(await autosave());
      baseline.push(await sealAndStore());
    } else {
      baseline.push(await sealAndStore());
      product.push(await autosave());
    }
  }
  // Every save took its next base from the core's answer.
  check(browserHashes === 0, `the browser hashed ${String(browserHashes)} saved texts`);
  const bytes = core.documentBytes();
  db.close();
  return {
    noteUnits: text.length,
    noteBytes: encoder.encode(text).length,
    documentBytes: bytes?.length ?? 0,
    rounds,
    product: median(product),
    baseline: median(baseline),
  };
}

window.autosaveBench = { run };

const status = document.getElementById('status');
if (status !== null) status.textContent = 'ready';
