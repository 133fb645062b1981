// Generated identifiers and the operation catalogue as the client reads it.

import { describe, expect, test } from 'vitest';
import { idMaker, loadCatalogue, withIds } from '../src/records/withIds.ts';
import { loadTestClient } from './coreModule.ts';

/** Identifier bodies numbered in order, so each case shows which one it took. */
function counter(): () => string {
  let n = 0;
  return () => {
    n += 1;
    return `N${String(n)}`;
  };
}

describe('withIds', () => {
  test.each([
    ['folder.create', ['id'], {}, { id: 'folder:N1' }],
    ['todo.add', ['id'], { text: 'Call' }, { text: 'Call', id: 'todo:N1' }],
    ['proposal.create', ['id'], {}, { id: 'proposal:N1' }],
    ['note.meeting', ['id'], {}, { id: 'note:N1' }],
    ['event.create', ['id'], {}, { id: 'event:N1' }],
    ['invoice.draft', ['id'], {}, { id: 'invoice:N1' }],
    ['bill.create', ['id'], {}, { id: 'bill:N1' }],
    ['stay.create', ['id'], {}, { id: 'stay:N1' }],
    ['time.start', ['id'], {}, { id: 'timeentry:N1' }],
    ['time.add', ['id'], {}, { id: 'timeentry:N1' }],
    ['item.create', ['id'], {}, { id: 'N1' }],
    ['page.create', ['id', 'boundFolderId'], { type: 'note' }, { type: 'note', id: 'note:N1' }],
    [
      'page.create',
      ['id', 'boundFolderId'],
      { type: 'place' },
      { type: 'place', id: 'place:N1', boundFolderId: 'folder:N2' },
    ],
    [
      'page.create',
      ['id', 'boundFolderId'],
      { type: 'project' },
      { type: 'project', id: 'project:N1', boundFolderId: 'folder:N2' },
    ],
    ['page.create', ['id', 'boundFolderId'], { type: 'person' }, { type: 'person', id: 'person:N1' }],
    ['todo.toggle', ['nextId'], { id: 'todo:a' }, { id: 'todo:a', nextId: 'todo:N1' }],
    ['invoice.copy', ['newId'], {}, { newId: 'invoice:N1' }],
    ['reminder.add', ['key'], {}, { key: 'N1' }],
    // Values the caller gave are kept; an undefined one counts as left out.
    ['todo.add', ['id'], { id: 'todo:mine' }, { id: 'todo:mine' }],
    [
      'page.create',
      ['id', 'boundFolderId'],
      { type: 'place', boundFolderId: 'folder:mine' },
      { type: 'place', id: 'place:N1', boundFolderId: 'folder:mine' },
    ],
    ['todo.add', ['id'], { id: undefined }, { id: 'todo:N1' }],
    ['todo.edit', [], { id: 'todo:a' }, { id: 'todo:a' }],
  ])('%s %j %j', (op, ids, args, expected) => {
    const given = structuredClone(args);
    expect(withIds(op, ids, args, counter())).toEqual(expected);
    expect(args).toEqual(given);
  });
});

describe('the catalogue and new identifiers from the core', () => {
  test('definitions come from the core; only registered operations are runnable', async () => {
    const core = await loadTestClient();
    const all = core.opCatalogue();
    if (!all.ok) throw new Error(all.error.message);
    expect(all.value.find((d) => d.name === 'page.create')).toEqual({
      name: 'page.create',
      label: 'Create',
      online: false,
      undoable: true,
      bulk: false,
      protected: false,
      roles: ['web', 'cli', 'agent-intake', 'import', 'wiki-intake'],
      ids: ['id', 'boundFolderId'],
      registered: expect.any(Boolean) as boolean,
    });
    const runnable = loadCatalogue(core);
    expect(runnable.get('proposal.approve')).toMatchObject({
      label: 'Approve',
      online: true,
      protected: true,
      registered: true,
    });
    expect(runnable.get('view.bulkOnline')).toMatchObject({ online: true, undoable: true });
    expect(runnable.has('invoice.draft')).toBe(false);
    for (const def of all.value) expect(runnable.has(def.name)).toBe(def.registered);
  });

  test('a new identifier encodes the clock and the random bytes', async () => {
    const core = await loadTestClient();
    const newId = idMaker(
      core,
      () => 1_700_000_000_000,
      (bytes) => bytes.fill(7),
    );
    const expected = core.idEncode(1_700_000_000_000, Array<number>(10).fill(7));
    expect(expected.ok && newId()).toBe(expected.ok ? expected.value : null);
    const fresh = idMaker(core);
    expect(fresh()).toMatch(/^[0-9abcdefghjkmnpqrstvwxyz]{26}$/);
    expect(fresh()).not.toBe(fresh());
  });
});
