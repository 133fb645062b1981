// What the Notes page shows for its route, and what it reads of the vault:
// the Notes tree's folders, the documents list and the tree the parent of a
// view is found in, checked against a new vault made by the core.

import { beforeAll, describe, expect, test } from 'vitest';
import type { VaultRecord } from '../src/core/vault.ts';
import {
  coreFolderTree,
  notesViewOf,
  NotesIndex,
  type FolderNode,
  type NotesView,
} from '../src/documents/notes/notesModel.ts';
import { parseLocation } from '../src/shell/location.ts';
import { viewParent } from '../src/shell/router.ts';
import { loadTestClient } from './coreModule.ts';

const CONTEXT = { today: '2025-02-13', phone: false };
const loc = (hash: string) => parseLocation(hash, CONTEXT);

describe('what the Notes page shows', () => {
  const cases: [string, NotesView][] = [
    ['#/notes', { kind: 'documents', folder: null, library: false }],
    ['#/notes?library=all', { kind: 'documents', folder: null, library: true }],
    ['#/notes/f/notes-inbox', { kind: 'documents', folder: 'folder:notes-inbox', library: false }],
    // Library mode wins over an open folder or note.
    ['#/notes/f/notes-inbox?library=all', { kind: 'documents', folder: null, library: true }],
    ['#/notes/my-note?library=all', { kind: 'documents', folder: null, library: true }],
    ['#/notes/my-note', { kind: 'note', slug: 'my-note' }],
  ];
  test.each(cases)('%s', (hash, expected) => {
    const { route, query } = loc(hash);
    if (route.kind !== 'page') throw new Error(`${hash} is not a page route`);
    expect(notesViewOf(route.params, query)).toEqual(expected);
  });
});

const rec = (id: string, type: string, fields: Record<string, unknown> = {}): VaultRecord => ({
  id,
  type,
  slug: id.slice(id.indexOf(':') + 1),
  ...fields,
});

describe('the vault index', () => {
  let seeded: VaultRecord[] = [];

  beforeAll(async () => {
    const core = await loadTestClient();
    const made = core.docNew();
    if (!made.ok) throw new Error(made.error.message);
    seeded = made.doc.recs;
  });

  test("a new vault's Notes tree is its root folder; the wiki's folders are left out", () => {
    const folders = new NotesIndex(seeded).notesFolders();
    expect(folders.map((f) => f.id)).toEqual(['folder:notes-inbox']);
    expect(folders[0]?.href).toBe('#/notes/f/notes-inbox');
    expect(folders[0]?.children).toEqual([]);
  });

  const records = [
    rec('folder:top', 'folder', { title: 'Top', tree: 'notes', parent: null }),
    rec('folder:b-sub', 'folder', { title: 'beta', tree: 'notes', parent: 'folder:top' }),
    rec('folder:a-sub', 'folder', { title: 'Alpha', tree: 'notes', parent: 'folder:top' }),
    rec('folder:gone', 'folder', { title: 'Gone', tree: 'notes', parent: null, archived: true }),
    rec('folder:under-gone', 'folder', { title: 'Orphan', tree: 'notes', parent: 'folder:gone' }),
    rec('folder:loop-a', 'folder', { title: 'Loop A', tree: 'notes', parent: 'folder:loop-b' }),
    rec('folder:loop-b', 'folder', { title: 'Loop B', tree: 'notes', parent: 'folder:loop-a' }),
    rec('note:one', 'note', { title: 'One', folder: 'folder:a-sub', updated: '2025-02-01T10:00:00' }),
    rec('note:two', 'note', { title: '', folder: null, updated: '2025-02-03T10:00:00' }),
    rec('note:old', 'note', { title: 'Old', folder: 'folder:a-sub', updated: '2025-01-01T10:00:00', archived: true }),
    rec('note:with space', 'note', { title: 'Spaced', updated: '2025-02-02T10:00:00' }),
    rec('todo:x', 'todo', { title: 'Not a document' }),
  ];
  const index = new NotesIndex(records);

  test('folders nest under their parent, by title ignoring case; archived ones and cycles are left out', () => {
    const shape = (nodes: readonly FolderNode[]): unknown =>
      nodes.map((n) => (n.children.length > 0 ? { [n.title]: shape(n.children) } : n.title));
    // A folder whose parent is archived shows at the top, so it can still be reached.
    expect(shape(index.notesFolders())).toEqual(['Orphan', { Top: ['Alpha', 'beta'] }]);
  });

  test('the documents list holds live notes, newest first, limited to a folder when one is open', () => {
    expect(index.documents(null).map((d) => [d.title, d.href])).toEqual([
      ['Untitled', '#/notes/two'],
      ['Spaced', '#/notes/with%20space'],
      ['One', '#/notes/one'],
    ]);
    expect(index.documents('folder:a-sub').map((d) => d.title)).toEqual(['One']);
    expect(index.documents('folder:top')).toEqual([]);
    expect(index.note('old')).toBeNull();
    expect(index.folderTitle('folder:gone')).toBeNull();
  });

  test('Back leads to the open note’s folder, the open folder’s parent, or the library', () => {
    const parent = (hash: string) => viewParent(loc(hash), false, index.tree);
    expect(parent('#/notes/one')).toBe('#/notes/f/a-sub');
    expect(parent('#/notes/f/a-sub')).toBe('#/notes/f/top');
    expect(parent('#/notes/f/under-gone')).toBe('#/notes?library=all');
    expect(parent('#/notes/two')).toBe('#/notes?library=all');
    expect(parent('#/notes')).toBeNull();
    expect(parent('#/nowhere')).toBe('#/notes?library=all');
  });
});

describe('the tree Back walks up, as the core holds it', () => {
  test('a note made by the core leads to its folder, that folder to its parent, the root to the library', async () => {
    const core = await loadTestClient();
    if (!core.docNew().ok) throw new Error('no vault');
    let n = 0;
    const run = (op: string, args: Record<string, unknown>) => {
      n += 1;
      const answer = core.op({ opId: `t${String(n)}`, op, args, at: '2026-12-15T10:00:00', actor: { who: 'manual' } });
      if (!answer.ok) throw new Error(answer.error.message);
    };
    run('folder.create', { id: 'folder:trips', tree: 'notes', parent: 'folder:notes-inbox', title: 'Trips' });
    run('page.create', { type: 'note', id: 'note:rome', title: 'Rome', folder: 'folder:trips' });
    run('page.create', { type: 'note', id: 'note:oslo', title: 'Oslo', folder: 'folder:trips' });
    run('page.archive', { id: 'note:oslo' });
    const tree = coreFolderTree(core);
    const parent = (hash: string) => viewParent(loc(hash), false, tree);
    expect(parent('#/notes/rome')).toBe('#/notes/f/trips');
    // An archived note still has its folder.
    expect(parent('#/notes/oslo')).toBe('#/notes/f/trips');
    expect(parent('#/notes/f/trips')).toBe('#/notes/f/notes-inbox');
    expect(parent('#/notes/f/notes-inbox')).toBe('#/notes?library=all');
    // Neither a note nor a folder: nowhere to go up to.
    expect(parent('#/notes/nobody')).toBeNull();
  });
});
