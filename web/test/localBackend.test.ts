// The local backend over the real core, with the vault storage replaced by
// an in-memory store shared between windows.

import { describe, expect, test } from 'vitest';
import type { CoreClient } from '../src/core/client.ts';
import type { OpCall } from '../src/core/vault.ts';
import { BackendError, LocalBackend, mustSave, prefsDiff, type ReloadEvent } from '../src/records/localBackend.ts';
import { loadTestClient } from './coreModule.ts';
import { FakeVault, openWindow, type FakeWindow } from './fakeVault.ts';

let tx = 0;
function call(op: string, args: Record<string, unknown>): OpCall {
  tx += 1;
  return { opId: `tx${String(tx)}`, op, args, at: '2026-12-15T10:00:00', actor: { who: 'tamsel' } };
}

function propose(id: string): OpCall {
  return call('proposal.create', { id, line: { date: '2026-12-01', amount: 12 } });
}

interface Harness {
  core: CoreClient;
  window: FakeWindow;
  backend: LocalBackend;
  changes: boolean[];
  reloads: ReloadEvent[];
}

async function newVault(doc?: object): Promise<FakeVault> {
  const core = await loadTestClient();
  if (doc !== undefined) {
    const loaded = core.docLoad(doc);
    if (!loaded.ok) throw new Error(loaded.error.message);
  } else if (!core.docNew().ok) {
    throw new Error('no new vault');
  }
  return new FakeVault(core.documentBytes() ?? new Uint8Array());
}

async function open(vault: FakeVault, enabled = false): Promise<Harness> {
  const core = await loadTestClient();
  const window = openWindow(vault, core, enabled);
  const changes: boolean[] = [];
  const reloads: ReloadEvent[] = [];
  const backend = new LocalBackend({
    core,
    save: window.save,
    access: window.access,
    onChange: (fromOther) => changes.push(fromOther),
  });
  backend.onRemote((event) => reloads.push(event));
  return { core, window, backend, changes, reloads };
}

describe('submit', () => {
  test('a result with changes is saved, then adopted, journaled and announced', async () => {
    const vault = await newVault();
    const w = await open(vault);
    const c = propose('proposal:a');
    const answer = await w.backend.submit(c);
    expect(answer).toMatchObject({ status: 'applied', info: { rev: 1 } });
    if (answer.status !== 'applied') return;
    expect(answer.result.txId).toBe(c.opId);
    expect(vault.saves).toBe(1);
    expect(vault.document().recs.map((r) => r.id)).toContain('proposal:a');
    expect(vault.document().meta).toMatchObject({ rev: 1 });
    expect(w.changes).toEqual([false]);
    expect(w.window.access.changes).toBe(1);
    expect(w.backend.journal(c.opId)?.op).toBe('proposal.create');
    expect(w.backend.activity('proposal:a').map((l) => l.verb)).toEqual(['proposed']);
  });

  test('a failed save adopts nothing, and the next call still runs', async () => {
    const vault = await newVault();
    const w = await open(vault);
    const before = vault.stored;
    const cases = [
      {
        message: 'Save failed. Check free space and export a backup.',
        shown: 'Save failed. Check free space and export a backup.',
      },
      { message: '', shown: 'Could not save' },
    ];
    for (const { message, shown } of cases) {
      w.window.failNextSave(message);
      const c = propose('proposal:a');
      expect(await w.backend.submit(c)).toEqual({ status: 'rejected', error: { code: 'invalid', message: shown } });
      expect(w.core.recordGet('proposal:a')).toEqual({ ok: true, value: null });
      expect(w.backend.journal(c.opId)).toBeNull();
      expect(w.core.stateInfo()).toMatchObject({ ok: true, value: { rev: 0 } });
    }
    expect(vault.stored).toBe(before);
    expect(w.changes).toEqual([]);
    expect(w.window.access.changes).toBe(0);

    expect(await w.backend.submit(propose('proposal:a'))).toMatchObject({ status: 'applied', info: { rev: 1 } });
    expect(vault.saves).toBe(1);
  });

  test('a result without changes is answered but not saved', async () => {
    const vault = await newVault();
    const w = await open(vault);
    await w.backend.submit(propose('proposal:a'));
    await w.backend.submit(call('proposal.reject', { id: 'proposal:a' }));
    const again = await w.backend.submit(call('proposal.reject', { id: 'proposal:a' }));
    expect(again).toMatchObject({ status: 'applied', info: { rev: 2 }, result: { changes: [], undoable: false } });
    expect(vault.saves).toBe(2);
    expect(w.changes).toEqual([false, false]);
  });

  test('an engine refusal is answered as it is', async () => {
    const w = await open(await newVault());
    expect(await w.backend.submit(call('proposal.approve', { id: 'proposal:none' }))).toMatchObject({
      status: 'rejected',
      error: { code: 'not-found' },
    });
  });

  test('calls run one at a time, in order', async () => {
    const vault = await newVault();
    const w = await open(vault);
    const held = w.window.holdNextSave();
    const first = w.backend.submit(propose('proposal:a'));
    const second = w.backend.submit(call('proposal.reject', { id: 'proposal:a' }));
    let secondSettled = false;
    void second.finally(() => {
      secondSettled = true;
    });
    await held.reached;
    // The first result is adopted only once it is saved; the second call waits behind it.
    expect(w.core.recordGet('proposal:a')).toEqual({ ok: true, value: null });
    expect(secondSettled).toBe(false);
    held.release();
    expect(await first).toMatchObject({ status: 'applied' });
    // The reject found the proposal the first call made.
    expect(await second).toMatchObject({ status: 'applied', info: { rev: 2 } });
    await w.backend.idle();
  });
});

describe('whether a result is saved', () => {
  const change = { kind: 'rec' as const, id: 'proposal:a', before: null, after: null };
  test.each([
    ['the core says save, with no record changed (a notebook change)', { changes: [], save: true }, true],
    ['the core says no save, whatever the changes', { changes: [change], save: false }, false],
    ['a core that does not say: changes are saved', { changes: [change] }, true],
    ['a core that does not say: no changes, no save', { changes: [] }, false],
  ])('%s', (_name, result, saved) => {
    expect(mustSave(result)).toBe(saved);
  });

  test('every result of the core says whether it is saved', async () => {
    const w = await open(await newVault());
    const answer = await w.backend.submit(propose('proposal:s'));
    expect(answer).toMatchObject({ status: 'applied', result: { save: true } });
  });
});

describe('the base of a body edit', () => {
  const record = (id: string, extra: object) => ({
    id,
    type: 'item',
    slug: id.slice(5),
    title: 'Minutes',
    aliases: [],
    archived: null,
    created: '2026-12-01T09:00:00',
    createdBy: 'tamsel@mac',
    updated: '2026-12-01T09:00:00',
    updatedBy: 'tamsel@mac',
    ...extra,
  });
  async function vaultWithNotes(): Promise<FakeVault> {
    const seed = (await loadTestClient()).docNew();
    if (!seed.ok) throw new Error(seed.error.message);
    const inbox = { folder: 'folder:notes-inbox' };
    return newVault({
      ...seed.doc,
      recs: [
        ...seed.doc.recs,
        record('item:n1', { ids: ['item:old'], body: inbox }),
        record('item:n2', { body: inbox }),
      ],
      bodies: [['item:n1', 'Minutes of the meeting']],
    });
  }

  test('must be the hash of the current body, found by any identifier of the note', async () => {
    const w = await open(await vaultWithNotes());
    const hashOf = (text: string) => {
      const h = w.core.textBlobHash(text);
      if (!h.ok) throw new Error(h.error.message);
      return h.value;
    };
    const conflict = {
      status: 'rejected',
      error: {
        code: 'conflict',
        message: 'This note changed while you were editing. Your draft is still available.',
      },
    };
    const cases = [
      { id: 'item:n1', base: hashOf('Minutes of an older meeting'), passes: false },
      { id: 'item:old', base: hashOf('Minutes of the meeting'), passes: true },
      { id: 'item:n2', base: hashOf('Anything'), passes: false },
      // A note without a body counts as empty text.
      { id: 'item:n2', base: hashOf(''), passes: true },
    ];
    for (const { id, base, passes } of cases) {
      const before = w.backend.loadBody(id);
      const answer = await w.backend.submit(call('body.set', { id, base, body: `New for ${id}` }));
      if (passes) expect(answer).toMatchObject({ status: 'applied' });
      else expect([answer, w.backend.loadBody(id)]).toEqual([conflict, before]);
    }
    // The former identifier reached the note it now names.
    expect(w.backend.loadBody('item:n1')).toBe('New for item:old');
    expect(w.backend.loadBody('item:n2')).toBe('New for item:n2');
  });
});

describe('several windows', () => {
  test('a window first takes in another window’s save, tells its listeners, then runs on top of it', async () => {
    const vault = await newVault();
    const a = await open(vault, true);
    const b = await open(vault, true);
    expect(await a.backend.submit(propose('proposal:a'))).toMatchObject({ status: 'applied', info: { rev: 1 } });
    expect(a.reloads).toEqual([]);

    expect(await b.backend.submit(propose('proposal:b'))).toMatchObject({ status: 'applied', info: { rev: 2 } });
    expect(b.reloads).toEqual([{ kind: 'reload', info: { rev: 1, records: 10, bodies: 0 } }]);
    expect(b.changes).toEqual([true, false]);
    expect(vault.document().recs.map((r) => r.id)).toEqual(expect.arrayContaining(['proposal:a', 'proposal:b']));

    await a.backend.refresh();
    expect(a.reloads).toEqual([{ kind: 'reload', info: { rev: 2, records: 11, bodies: 0 } }]);
    expect(a.core.recordGet('proposal:b')).toMatchObject({ ok: true, value: { id: 'proposal:b' } });

    // Nothing new: no reload, no change.
    await a.backend.refresh();
    expect(a.reloads).toHaveLength(1);
    expect(a.changes).toEqual([false, true]);
  });

  test('two windows saving at the same moment both keep their change', async () => {
    const vault = await newVault();
    const a = await open(vault, true);
    const b = await open(vault, true);
    const answers = await Promise.all([
      a.backend.submit(propose('proposal:a')),
      b.backend.submit(propose('proposal:b')),
    ]);
    expect(answers.map((x) => x.status)).toEqual(['applied', 'applied']);
    expect(vault.document().meta.rev).toBe(2);
    expect(vault.document().recs.map((r) => r.id)).toEqual(expect.arrayContaining(['proposal:a', 'proposal:b']));
  });

  test('another window’s preference save is taken in without a reload event', async () => {
    const vault = await newVault();
    const a = await open(vault, true);
    const b = await open(vault, true);
    await a.backend.savePrefs({ theme: 'dark' }, {});
    await b.backend.refresh();
    expect(b.changes).toEqual([true]);
    expect(b.reloads).toEqual([]);
    expect(b.backend.prefs()).toEqual({ theme: 'dark' });
  });

  test('without shared access a stale window’s save fails and adopts nothing', async () => {
    const vault = await newVault();
    const a = await open(vault);
    const b = await open(vault);
    await a.backend.submit(propose('proposal:a'));
    expect(await b.backend.submit(propose('proposal:b'))).toEqual({
      status: 'rejected',
      error: { code: 'invalid', message: 'Another window changed this vault. Lock and unlock to reload it.' },
    });
    expect(b.core.recordGet('proposal:b')).toEqual({ ok: true, value: null });
  });
});

describe('preferences', () => {
  test('only the keys that differ are saved, laid over the latest stored preferences', async () => {
    const vault = await newVault();
    const a = await open(vault, true);
    const b = await open(vault, true);
    await a.backend.savePrefs({ theme: 'dark', recent: ['x'] }, {});
    // b still holds the empty preferences; its save touches deviceName only.
    await b.backend.savePrefs({ deviceName: 'desk', theme: 'light' }, { theme: 'light' });
    expect(vault.document().prefs).toEqual({ theme: 'dark', recent: ['x'], deviceName: 'desk' });
    expect(vault.document().meta).toMatchObject({ rev: 0 });
    expect(b.backend.prefs()).toEqual({ theme: 'dark', recent: ['x'], deviceName: 'desk' });

    await a.backend.savePrefs({ theme: 'dark' }, { theme: 'dark', recent: ['x'] });
    expect(vault.document().prefs).toEqual({ theme: 'dark', deviceName: 'desk' });

    const saves = vault.saves;
    await a.backend.savePrefs({ theme: 'dark', usage: { a: 1 } }, { theme: 'dark', usage: { a: 1 } });
    expect(vault.saves).toBe(saves);
  });

  test('a failed preference save keeps the preferences as they were', async () => {
    const vault = await newVault();
    const w = await open(vault);
    w.window.failNextSave('Vault is locked');
    await expect(w.backend.savePrefs({ theme: 'dark' }, {})).rejects.toThrow('Vault is locked');
    expect(w.backend.prefs()).toEqual({});
    expect(w.changes).toEqual([]);
    await expect(w.backend.savePrefs({ recent: 'x' }, {})).rejects.toMatchObject({ code: 'invalid' });
    await w.backend.savePrefs({ theme: 'dark' }, {});
    expect(w.backend.prefs()).toEqual({ theme: 'dark' });
  });

  test('the difference compares values by structure', () => {
    expect(prefsDiff({ a: { x: 1, y: [1, 2] }, b: 2, c: 3 }, { a: { y: [1, 2], x: 1 }, b: 1, d: 4 })).toEqual({
      set: { b: 2, c: 3 },
      remove: ['d'],
    });
  });
});

describe('the backend at a glance', () => {
  test('is online on its encrypted channel, confirms step-ups and offers no export', async () => {
    const w = await open(await newVault());
    expect(w.backend.status).toEqual({ online: true, pending: 0, locked: false, channel: 'quarn-encrypted' });
    expect(await w.backend.stepUp()).toBe(true);
    await expect(w.backend.exportAll()).rejects.toThrow('This action is unavailable in this local app');
  });

  test('init answers the state and the number of activity lines; activity is the last 10, newest first', async () => {
    const seed = (await loadTestClient()).docNew();
    if (!seed.ok) throw new Error(seed.error.message);
    const line = (i: number, subject: string) => ({
      verb: 'edited',
      subject,
      text: `Edit ${String(i)}`,
      tx: `a${String(i).padStart(2, '0')}`,
      at: `2026-12-${String(i + 1).padStart(2, '0')}T10:00:00`,
      actor: 'tamsel@mac',
    });
    const activity = Array.from({ length: 13 }, (_, i) => line(i, i === 12 ? 'settings:main' : 'person:me'));
    const w = await open(await newVault({ ...seed.doc, activity }));
    expect(w.backend.init()).toEqual({ info: { rev: 0, records: 9, bodies: 0 }, activity: 13 });
    expect(w.backend.activity('person:me').map((l) => l.tx)).toEqual([
      'a11',
      'a10',
      'a09',
      'a08',
      'a07',
      'a06',
      'a05',
      'a04',
      'a03',
      'a02',
    ]);
  });

  test('after close every task fails with “Vault is locked” and the journal is gone', async () => {
    const w = await open(await newVault());
    const c = propose('proposal:a');
    await w.backend.submit(c);
    w.backend.close();
    const locked = { code: 'locked', message: 'Vault is locked' };
    expect(await w.backend.submit(propose('proposal:b'))).toEqual({ status: 'rejected', error: locked });
    await expect(w.backend.savePrefs({ theme: 'dark' }, {})).rejects.toMatchObject(locked);
    await expect(w.backend.savePrefs({}, {})).rejects.toBeInstanceOf(BackendError);
    await expect(w.backend.refresh()).rejects.toMatchObject(locked);
    expect(w.backend.journal(c.opId)).toBeNull();
    expect(w.backend.prefs()).toEqual({});
  });
});
