// The vault's byte-level load and write through the real module: the
// document's plaintext crosses as bytes in both directions.

import { describe, expect, test } from 'vitest';
import { loadTestClient } from './coreModule.ts';

const encoder = new TextEncoder();
const decoder = new TextDecoder();

describe('vault documents as bytes', () => {
  test('a document loaded from bytes is written back byte for byte', async () => {
    const core = await loadTestClient();
    expect(core.documentBytes()).toBeNull();
    const made = core.docNew();
    if (!made.ok) throw new Error(made.error.message);
    const bytes = encoder.encode(JSON.stringify(made.doc));

    const fresh = await loadTestClient();
    const loaded = fresh.loadDocumentBytes(bytes);
    expect(loaded).toEqual({ ok: true, value: { rev: 0, records: 9, bodies: 0 }, source: 2 });
    const written = fresh.documentBytes();
    expect(written).not.toBeNull();
    expect(decoder.decode(written ?? new Uint8Array())).toBe(decoder.decode(bytes));
  });

  test('bytes that are no document are refused and the loaded vault stays', async () => {
    const core = await loadTestClient();
    expect(core.docNew().ok).toBe(true);
    const cases: Uint8Array[] = [new Uint8Array([0xff, 0xfe, 0x7b]), encoder.encode('{"version":2}'), new Uint8Array()];
    for (const bytes of cases) {
      const answer = core.loadDocumentBytes(bytes);
      expect(answer.ok).toBe(false);
      if (!answer.ok) expect(answer.error.code).toBe('invalid');
    }
    expect(core.stateInfo()).toEqual({ ok: true, value: { rev: 0, records: 9, bodies: 0 } });
  });

  test('a prepared operation is adopted only when committed', async () => {
    const core = await loadTestClient();
    expect(core.docNew().ok).toBe(true);
    const before = decoder.decode(core.documentBytes() ?? new Uint8Array());
    const prepared = core.opPrepare({
      opId: 'tx1',
      op: 'proposal.create',
      args: { id: 'proposal:a', line: { date: '2026-12-01', amount: 500 } },
      at: '2026-12-15T10:00:00',
      actor: { who: 'tamsel' },
    });
    expect(prepared.ok).toBe(true);
    const pending = decoder.decode(core.pendingDocumentBytes() ?? new Uint8Array());
    expect(pending).toContain('"proposal:a"');
    // The same bytes where they stand in module memory, for sealing without a copy.
    const view = core.pendingDocumentView();
    expect(decoder.decode(view ?? new Uint8Array())).toBe(pending);
    expect(view?.buffer.byteLength).toBeGreaterThan(view?.byteLength ?? 0);
    expect(decoder.decode(core.documentBytes() ?? new Uint8Array())).toBe(before);
    expect(core.opCommit('tx1')).toEqual({ ok: true, value: { rev: 1 } });
    expect(decoder.decode(core.documentBytes() ?? new Uint8Array())).toBe(pending);
    expect(core.pendingDocumentBytes()).toBeNull();
    expect(core.pendingDocumentView()).toBeNull();
  });

  test('operations report their refusals', async () => {
    const core = await loadTestClient();
    expect(core.docNew().ok).toBe(true);
    const answer = core.op({
      opId: 'tx1',
      op: 'undo',
      args: { txId: 'none' },
      at: '2026-12-15T10:00:00',
      actor: { who: 'tamsel' },
    });
    expect(answer).toEqual({
      ok: false,
      error: { code: 'not-found', message: 'Undo is no longer available' },
    });
  });
});
