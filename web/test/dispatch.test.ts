// The write layer: dispatch, undo and redo with their navigation, and bulk
// calls. Definitions come from the real core's catalogue; the backend is
// either scripted (to shape results the engine cannot make yet) or the local
// backend over the real core.

import { beforeAll, describe, expect, test } from 'vitest';
import type { CoreClient } from '../src/core/client.ts';
import type { CoreError } from '../src/core/types.ts';
import type { Change, OpCall, OpDefinition, OpResult, VaultRecord } from '../src/core/vault.ts';
import {
  AppWrite,
  coreLookup,
  RunningWriteSet,
  type StateLookup,
  type SubmitAnswer,
  type WriteBackend,
  type WriteDeps,
} from '../src/records/dispatch.ts';
import { LocalBackend } from '../src/records/localBackend.ts';
import type { Toast } from '../src/records/toast.ts';
import { loadCatalogue } from '../src/records/withIds.ts';
import { loadTestClient } from './coreModule.ts';
import { FakeVault, openWindow } from './fakeVault.ts';

let catalogue: ReadonlyMap<string, OpDefinition>;
beforeAll(async () => {
  catalogue = loadCatalogue(await loadTestClient());
});

function result(txId: string, op: string, extra: Partial<OpResult> = {}): OpResult {
  return {
    txId,
    op,
    actor: { who: 'tamsel' },
    at: '2026-12-15T10:00:00',
    changes: [],
    undoable: false,
    activity: [],
    ...extra,
  };
}

/** A backend whose answers a test writes; it keeps every call and a journal. */
class ScriptedBackend implements WriteBackend {
  status = { online: true };
  calls: OpCall[] = [];
  reasons: string[] = [];
  confirm = true;
  readonly journalEntries = new Map<string, OpResult>();
  answer: (call: OpCall) => SubmitAnswer | Promise<SubmitAnswer> = (call) => ({
    status: 'applied',
    result: result(call.opId, call.op),
  });

  submit(call: OpCall): Promise<SubmitAnswer> {
    this.calls.push(call);
    return Promise.resolve(this.answer(call));
  }

  stepUp(reason: string): Promise<boolean> {
    this.reasons.push(reason);
    return Promise.resolve(this.confirm);
  }

  journal(txId: string): OpResult | null {
    return this.journalEntries.get(txId) ?? null;
  }
}

/** Records by identifier; a record's address is "#/r/<id>" and its parent "#/up/<id>". */
class FakeLookup implements StateLookup {
  readonly records = new Map<string, VaultRecord>();
  /** The records this fake reads as pages. */
  readonly pages = new Set(['item:n']);
  pageLike(record: VaultRecord): boolean {
    return this.pages.has(record.id);
  }
  record(id: string): VaultRecord | null {
    return this.records.get(id) ?? null;
  }
  routeOf(record: VaultRecord): string {
    return `#/r/${record.id}`;
  }
  parentOf(record: VaultRecord): string {
    return `#/up/${record.id}`;
  }
}

interface Rig {
  write: AppWrite;
  toasts: Toast[];
  visits: string[];
  address: { current: string };
  writes: RunningWriteSet;
}

function rig(backend: WriteBackend, lookup: StateLookup, extra: Partial<WriteDeps> = {}): Rig {
  const toasts: Toast[] = [];
  const visits: string[] = [];
  const address = { current: '#/inbox' };
  const writes = new RunningWriteSet();
  let ids = 0;
  const write = new AppWrite({
    backend,
    lookup,
    toasts: { show: (toast) => toasts.push(toast) },
    router: {
      current: () => address.current,
      go: (to) => {
        visits.push(to);
        address.current = to;
      },
    },
    clock: () => '2026-12-15T10:00:00',
    deviceName: () => undefined,
    writes,
    definitions: (op) => catalogue.get(op),
    newId: () => {
      ids += 1;
      return `id${String(ids)}`;
    },
    ...extra,
  });
  return { write, toasts, visits, address, writes };
}

const rec = (id: string, type: string, extra: object = {}): VaultRecord => ({ id, type, slug: id, ...extra });

describe('dispatch', () => {
  test('an unknown or not yet registered action runs nothing', async () => {
    const backend = new ScriptedBackend();
    const r = rig(backend, new FakeLookup());
    expect(await r.write.dispatch('todo.teleport')).toBeUndefined();
    const errors: CoreError[] = [];
    expect(await r.write.dispatch('invoice.draft', {}, { onError: (e) => errors.push(e) })).toBeUndefined();
    expect(r.toasts).toEqual([{ kind: 'error', text: 'Unknown action todo.teleport' }]);
    expect(errors).toEqual([{ code: 'invalid', message: 'Unknown action invoice.draft' }]);
    expect(backend.calls).toEqual([]);
  });

  test('the call: completed arguments, a new opId, the clock’s moment and the owner on this device', async () => {
    const backend = new ScriptedBackend();
    const r = rig(backend, new FakeLookup());
    await r.write.dispatch('proposal.create', { summary: 'S' });
    await r.write.dispatch('proposal.reject', { id: 'proposal:a' }, { actor: { who: 'agent/claude' } });
    const named = rig(backend, new FakeLookup(), { deviceName: () => 'desk' });
    await named.write.dispatch('proposal.reject', { id: 'proposal:a' });
    await named.write.dispatch('proposal.reject', { id: 'proposal:a' }, { rule: true, actor: { who: 'import' } });
    expect(backend.calls).toEqual([
      {
        opId: 'id2',
        op: 'proposal.create',
        args: { summary: 'S', id: 'proposal:id1' },
        at: '2026-12-15T10:00:00',
        actor: { who: 'tamsel', device: 'mac' },
      },
      {
        opId: 'id3',
        op: 'proposal.reject',
        args: { id: 'proposal:a' },
        at: '2026-12-15T10:00:00',
        actor: { who: 'agent/claude' },
      },
      {
        opId: 'id1',
        op: 'proposal.reject',
        args: { id: 'proposal:a' },
        at: '2026-12-15T10:00:00',
        actor: { who: 'tamsel', device: 'desk' },
      },
      {
        opId: 'id2',
        op: 'proposal.reject',
        args: { id: 'proposal:a' },
        at: '2026-12-15T10:00:00',
        actor: { who: 'rule' },
      },
    ]);
  });

  test('a refusal or a failure reaches onError, else an error toast', async () => {
    const backend = new ScriptedBackend();
    const r = rig(backend, new FakeLookup());
    backend.answer = () => ({ status: 'rejected', error: { code: 'invalid', message: 'Already rejected' } });
    expect(await r.write.dispatch('proposal.reject', { id: 'proposal:a' })).toBeUndefined();
    const errors: CoreError[] = [];
    backend.answer = () => {
      throw new Error('The vault is no longer available');
    };
    await r.write.dispatch('proposal.reject', { id: 'proposal:a' }, { onError: (e) => errors.push(e) });
    expect(r.toasts).toEqual([{ kind: 'error', text: 'Already rejected' }]);
    expect(errors).toEqual([{ code: 'invalid', message: 'The vault is no longer available' }]);
    expect(r.write.stack.top()).toBeUndefined();
  });

  test('success: the transaction on the undo stack, the toast with its Undo, navigation when asked', async () => {
    const backend = new ScriptedBackend();
    const r = rig(backend, new FakeLookup());
    backend.answer = (call) => ({
      status: 'applied',
      result: result(call.opId, call.op, {
        undoable: true,
        toast: { text: 'Proposed: S', undo: true, name: 'S' },
        nav: '#/inbox/x',
      }),
    });
    const first = await r.write.dispatch('proposal.create', {});
    expect(first?.txId).toBe('id2');
    await r.write.dispatch('proposal.create', {}, { quiet: true, nav: true });
    await r.write.dispatch('proposal.create', {}, { rule: true, nav: true });
    expect(r.write.stack.undoEntries).toEqual(['id2', 'id4']);
    expect(r.toasts).toEqual([{ kind: 'success', text: 'Proposed: S', name: 'S', undo: 'id2' }]);
    expect(r.visits).toEqual(['#/inbox/x']);

    backend.answer = (call) => ({
      status: 'applied',
      result: result(call.opId, call.op, { toast: { text: 'Nothing new', undo: false } }),
    });
    const unchanged = await r.write.dispatch('proposal.reject', { id: 'proposal:a' });
    expect(unchanged?.changes).toEqual([]);
    expect(r.toasts.at(-1)).toEqual({ kind: 'success', text: 'Nothing new' });
    expect(r.write.stack.undoEntries).toEqual(['id2', 'id4']);
  });

  test('connection, step-up and the running-write registry', async () => {
    const backend = new ScriptedBackend();
    const r = rig(backend, new FakeLookup());
    backend.status = { online: false };
    await r.write.dispatch('proposal.approve', { id: 'proposal:a' });
    expect(r.toasts).toEqual([{ kind: 'error', text: 'Needs connection' }]);

    backend.status = { online: true };
    backend.confirm = false;
    expect(await r.write.dispatch('proposal.approve', { id: 'proposal:a' })).toBeUndefined();
    expect(backend.calls).toEqual([]);
    backend.confirm = true;
    let during = -1;
    backend.answer = (call) => {
      during = r.writes.size;
      return { status: 'applied', result: result(call.opId, call.op) };
    };
    await r.write.dispatch('proposal.approve', { id: 'proposal:a' }, { reason: 'Approve the payment' });
    expect(backend.reasons).toEqual(['Approve', 'Approve the payment']);
    expect(during).toBe(1);
    expect(r.writes.size).toBe(0);
    await r.writes.settled();
  });

  test('dispatchMany runs the steps as one bulk call, online when any step is', async () => {
    const backend = new ScriptedBackend();
    const r = rig(backend, new FakeLookup());
    await r.write.dispatchMany(
      [
        { op: 'proposal.create', args: { summary: 'A' } },
        { op: 'todo.toggle', args: { id: 'todo:a' } },
      ],
      'Two things',
    );
    await r.write.dispatchMany(
      [
        { op: 'proposal.reject', args: { id: 'proposal:a' } },
        { op: 'proposal.approve', args: { id: 'proposal:b' } },
      ],
      'Both',
    );
    expect(backend.calls.map((c) => [c.op, c.args])).toEqual([
      [
        'view.bulk',
        {
          steps: [
            { op: 'proposal.create', args: { summary: 'A', id: 'proposal:id1' } },
            { op: 'todo.toggle', args: { id: 'todo:a', nextId: 'todo:id2' } },
          ],
          label: 'Two things',
        },
      ],
      [
        'view.bulkOnline',
        {
          steps: [
            { op: 'proposal.reject', args: { id: 'proposal:a' } },
            { op: 'proposal.approve', args: { id: 'proposal:b' } },
          ],
          label: 'Both',
        },
      ],
    ]);
  });
});

describe('undo and redo', () => {
  test('with empty lists nothing runs', async () => {
    const backend = new ScriptedBackend();
    const r = rig(backend, new FakeLookup());
    expect(await r.write.undo()).toBeUndefined();
    expect(await r.write.redo()).toBeUndefined();
    expect(r.toasts).toEqual([
      { kind: 'plain', text: 'Nothing to undo' },
      { kind: 'plain', text: 'Nothing to redo' },
    ]);
    expect(backend.calls).toEqual([]);
  });

  test('undo takes the top or the given transaction, redo the last undone; their toasts are plain', async () => {
    const backend = new ScriptedBackend();
    const r = rig(backend, new FakeLookup());
    backend.answer = (call) => {
      const target = call.args?.txId as string | undefined;
      const text =
        call.op === 'undo' ? `Undone: ${String(target)}` : call.op === 'redo' ? `Redone: ${String(target)}` : 'Done';
      return {
        status: 'applied',
        result: result(call.opId, call.op, {
          undoable: call.op !== 'undo' && call.op !== 'redo',
          toast: { text, undo: false },
        }),
      };
    };
    for (let i = 0; i < 3; i++) await r.write.dispatch('proposal.reject', { id: 'proposal:a' }, { quiet: true });
    expect(r.write.stack.undoEntries).toEqual(['id1', 'id2', 'id3']);
    await r.write.undo();
    await r.write.undo('id1');
    expect(r.write.stack.undoEntries).toEqual([]);
    expect(r.write.stack.redoEntries).toEqual(['id3', 'id2', 'id1']);
    await r.write.redo();
    expect(r.write.stack.undoEntries).toEqual(['id1']);
    expect(backend.calls.slice(3).map((c) => [c.op, c.args])).toEqual([
      ['undo', { txId: 'id3' }],
      ['undo', { txId: 'id1' }],
      ['redo', { txId: 'id1' }],
    ]);
    expect(r.toasts).toEqual([
      { kind: 'plain', text: 'Undone: id3' },
      { kind: 'plain', text: 'Undone: id1' },
      { kind: 'plain', text: 'Redone: id1' },
    ]);
  });

  const created = (record: VaultRecord): Change => ({ kind: 'rec', id: record.id, before: null, after: record });
  const deleted = (record: VaultRecord): Change => ({ kind: 'rec', id: record.id, before: record, after: null });
  const note = rec('item:n', 'item', { body: { folder: 'folder:f' } });
  const folder = rec('folder:f', 'folder');
  const proposal = rec('proposal:p', 'proposal');

  test.each([
    {
      name: 'a deleted folder that exists again is opened',
      changes: [deleted(folder)],
      existing: [folder],
      visits: ['#/r/folder:f'],
    },
    {
      name: 'a deleted page-like record that exists again is opened, before the nav',
      changes: [deleted(proposal), deleted(note)],
      existing: [proposal, note],
      nav: '#/elsewhere',
      visits: ['#/r/item:n'],
    },
    {
      name: 'a deleted record that is not page-like leaves the nav',
      changes: [deleted(proposal)],
      existing: [proposal],
      nav: '#/elsewhere',
      visits: ['#/elsewhere'],
    },
    {
      name: 'undoing the creation of the open page goes to its parent',
      changes: [created(proposal), created(note)],
      at: '#/r/item:n?tab=activity',
      nav: '#/r/item:n',
      visits: ['#/up/item:n'],
    },
    {
      name: 'elsewhere, a nav to the created record is not followed',
      changes: [created(note)],
      nav: '#/r/item:n',
      visits: [],
    },
    {
      name: 'elsewhere, another nav is followed',
      changes: [created(note)],
      nav: '#/notes',
      visits: ['#/notes'],
    },
    {
      name: 'a creation that still exists counts as an edit: the nav is followed',
      changes: [created(note)],
      existing: [note],
      at: '#/r/item:n',
      nav: '#/r/item:n',
      visits: ['#/r/item:n'],
    },
    {
      name: 'an edit with no nav goes nowhere',
      changes: [{ kind: 'rec' as const, id: note.id, before: note, after: { ...note, title: 'B' } }],
      existing: [note],
      visits: [],
    },
  ])('$name', async ({ changes, existing = [], at = '#/inbox', nav, visits }) => {
    const backend = new ScriptedBackend();
    const lookup = new FakeLookup();
    for (const record of existing) lookup.records.set(record.id, record);
    backend.journalEntries.set(
      't1',
      result('t1', 'x', { changes, undoable: true, ...(nav === undefined ? {} : { nav }) }),
    );
    const r = rig(backend, lookup);
    r.address.current = at;
    r.write.stack.push('t1');
    await r.write.undo();
    expect(r.visits).toEqual(visits);
  });

  test('a failed undo does not navigate', async () => {
    const backend = new ScriptedBackend();
    backend.journalEntries.set('t1', result('t1', 'x', { changes: [deleted(folder)], undoable: true, nav: '#/x' }));
    backend.answer = () => ({
      status: 'rejected',
      error: { code: 'not-found', message: 'Undo is no longer available' },
    });
    const lookup = new FakeLookup();
    lookup.records.set(folder.id, folder);
    const r = rig(backend, lookup);
    r.write.stack.push('t1');
    await r.write.undo();
    expect(r.visits).toEqual([]);
    expect(r.toasts).toEqual([{ kind: 'error', text: 'Undo is no longer available' }]);
  });
});

describe('over the local backend and the real core', () => {
  async function real(): Promise<{ core: CoreClient; r: Rig }> {
    const core = await loadTestClient();
    if (!core.docNew().ok) throw new Error('no vault');
    const vault = new FakeVault(core.documentBytes() ?? new Uint8Array());
    const window = openWindow(vault, core, false);
    const backend = new LocalBackend({ core, save: window.save, access: window.access, onChange: () => undefined });
    return { core, r: rig(backend, coreLookup(core)) };
  }

  test('a proposal made, undone from its toast and redone', async () => {
    const { core, r } = await real();
    const made = await r.write.dispatch('proposal.create', { line: { date: '2026-12-01', amount: 5 } });
    const id = made?.changes[0]?.id ?? '';
    expect(id).toMatch(/^proposal:/);
    expect(r.toasts).toEqual([{ kind: 'success', text: 'Proposed: Proposed change', undo: made?.txId }]);

    await r.write.undo(r.toasts[0]?.undo);
    expect(core.recordGet(id)).toEqual({ ok: true, value: null });
    expect(r.toasts.at(-1)).toEqual({ kind: 'plain', text: 'Undone: Proposed: Proposed change' });

    await r.write.redo();
    expect(core.recordGet(id)).toMatchObject({ ok: true, value: { id } });
    expect(r.toasts.at(-1)).toEqual({ kind: 'plain', text: 'Redone: Proposed: Proposed change' });
    expect(r.write.stack.undoEntries).toEqual([made?.txId]);
  });

  test('the parent address and the address of a record come from the core', async () => {
    const { core } = await real();
    const lookup = coreLookup(core);
    const person = rec('person:bo', 'person');
    expect(lookup.routeOf(person)).toBe('#/people/person:bo');
    expect(lookup.parentOf(person)).toBe('#/people');
    expect(lookup.record('person:bo')).toBeNull();
  });

  test('whether a record reads as a page comes from the core', async () => {
    const { core } = await real();
    const lookup = coreLookup(core);
    const cases: [VaultRecord, boolean][] = [
      [rec('person:bo', 'person'), true],
      [rec('topic:t', 'topic'), true],
      [rec('item:n', 'item', { body: { folder: 'folder:f' } }), true],
      [rec('item:t', 'item', { task: { status: 'open' } }), false],
      [rec('folder:f', 'folder'), false],
      [rec('invoice:i', 'invoice'), false],
    ];
    expect(cases.map(([record]) => lookup.pageLike(record))).toEqual(cases.map(([, page]) => page));
  });
});
