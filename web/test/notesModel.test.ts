// What the Notes page shows for its route: the documents list or a note, the
// library's view and the sidebar's mode, the folder tree's collapsed rows,
// the list's memory, and the tree the parent of a view is found in, read from
// the real core.

import { beforeAll, describe, expect, test } from 'vitest';
import type { CoreClient } from '../src/core/client.ts';
import type { SidebarMode } from '../src/core/library.ts';
import {
  coreFolderTree,
  hasChildren,
  libraryHash,
  notesViewOf,
  sidebarModeOf,
  viewMemoryKey,
  ViewMemory,
  visibleTree,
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

describe('the sidebar’s mode follows the route', () => {
  const cases: [string, SidebarMode | null][] = [
    // An open note and the bare Notes page leave the mode as it is.
    ['#/notes', null],
    ['#/notes/my-note', null],
    ['#/notes?library=all', 'all'],
    ['#/notes?library=all&view=recent', 'recent'],
    ['#/notes?library=all&view=starred', 'starred'],
    // An unknown view counts as all documents.
    ['#/notes?library=all&view=trash', 'all'],
    ['#/notes?library=all&category=Bill', 'categories'],
    ['#/notes/f/trips', 'folders'],
    ['#/notes/f/trips?category=Bill', 'folders'],
    // Library mode wins over the folder in the path.
    ['#/notes/f/trips?library=all&view=recent', 'recent'],
  ];
  test.each(cases)('%s', (hash, expected) => {
    const { route, query } = loc(hash);
    if (route.kind !== 'page') throw new Error(`${hash} is not a page route`);
    expect(sidebarModeOf(route.params, query)).toBe(expected);
  });

  test('the library route of a view and a category', () => {
    expect(libraryHash('all')).toBe('#/notes?library=all');
    expect(libraryHash('starred')).toBe('#/notes?library=all&view=starred');
    expect(libraryHash('recent', 'Bill & co')).toBe('#/notes?library=all&view=recent&category=Bill%20%26%20co');
    expect(libraryHash('all', 'Invoice')).toBe('#/notes?library=all&category=Invoice');
  });
});

describe('collapsing the folder tree', () => {
  // Depth-first, as the core lists them.
  const rows = [
    { id: 'a', level: 0 },
    { id: 'a1', level: 1 },
    { id: 'a1x', level: 2 },
    { id: 'a2', level: 1 },
    { id: 'b', level: 0 },
    { id: 'b1', level: 1 },
  ];
  const cases: [string, string[], string[]][] = [
    ['nothing collapsed shows every row', [], ['a', 'a1', 'a1x', 'a2', 'b', 'b1']],
    ['a collapsed folder hides all its descendants', ['a'], ['a', 'b', 'b1']],
    ['a collapsed sub-folder hides only its own', ['a1'], ['a', 'a1', 'a2', 'b', 'b1']],
    ['a collapsed folder inside a collapsed one stays hidden', ['a', 'a1'], ['a', 'b', 'b1']],
    ['a collapsed leaf hides nothing', ['a1x', 'b1'], ['a', 'a1', 'a1x', 'a2', 'b', 'b1']],
  ];
  test.each(cases)('%s', (_name, collapsed, shown) => {
    expect(visibleTree(rows, new Set(collapsed)).map((r) => r.id)).toEqual(shown);
  });

  test('a row has children when the next row is deeper', () => {
    expect(rows.map((_, i) => hasChildren(rows, i))).toEqual([true, true, false, false, true, false]);
  });
});

describe('the list’s memory', () => {
  test('is kept per folder, view and category', () => {
    expect(viewMemoryKey(null, 'all', null)).toBe('folian:all:all:');
    expect(viewMemoryKey('folder:trips', 'recent', 'Bill')).toBe('folian:folder:trips:recent:Bill');
  });

  test('keeps at most 20 keys, dropping the one written longest ago', () => {
    const memory = new ViewMemory();
    for (let i = 0; i < 20; i++) memory.set(`k${String(i)}`, { search: String(i), sort: 'recent', scroll: i });
    // Writing k0 again makes it the newest, so k1 is the oldest now.
    memory.set('k0', { search: 'again', sort: 'title', scroll: 5 });
    memory.set('k20', { search: '20', sort: 'added', scroll: 0 });
    expect(memory.keys()).toHaveLength(20);
    expect(memory.get('k1')).toBeUndefined();
    expect(memory.get('k0')).toEqual({ search: 'again', sort: 'title', scroll: 5 });
    expect(memory.get('k20')?.search).toBe('20');
  });
});

let opCount = 0;
function run(core: CoreClient, op: string, args: Record<string, unknown>): void {
  opCount += 1;
  const answer = core.op({
    opId: `t${String(opCount)}`,
    op,
    args,
    at: '2025-02-13T10:00:00',
    actor: { who: 'tamsel' },
  });
  if (!answer.ok) throw new Error(`${op}: ${answer.error.message}`);
}

describe('Back walks up the tree the core holds', () => {
  let core: CoreClient;

  beforeAll(async () => {
    core = await loadTestClient();
    const made = core.docNew();
    if (!made.ok) throw new Error(made.error.message);
    run(core, 'folder.create', { id: 'folder:top', tree: 'notes', title: 'Top' });
    run(core, 'folder.create', { id: 'folder:sub', tree: 'notes', parent: 'folder:top', title: 'Sub' });
    run(core, 'folder.create', { id: 'folder:gone', tree: 'notes', parent: 'folder:top', title: 'Gone' });
    run(core, 'folder.create', { id: 'folder:under', tree: 'notes', parent: 'folder:gone', title: 'Under' });
    run(core, 'page.create', { type: 'note', id: 'note:one', title: 'One', folder: 'folder:sub' });
    run(core, 'page.create', { type: 'note', id: 'note:root', title: 'Loose' });
  });

  test('to the open note’s folder, the open folder’s parent, or the library', () => {
    const tree = coreFolderTree(core);
    const parent = (hash: string) => viewParent(loc(hash), false, tree);
    expect(parent('#/notes/one')).toBe('#/notes/f/sub');
    expect(parent('#/notes/f/sub')).toBe('#/notes/f/top');
    expect(parent('#/notes/f/top')).toBe('#/notes/f/notes-inbox');
    // The root of the Notes tree has no parent.
    expect(parent('#/notes/f/notes-inbox')).toBe('#/notes?library=all');
    expect(parent('#/notes/loose')).toBe('#/notes/f/notes-inbox');
    // A route that opens nothing has no parent.
    expect(parent('#/notes/nobody')).toBeNull();
    expect(parent('#/notes')).toBeNull();
    expect(parent('#/nowhere')).toBe('#/notes?library=all');
  });

  test('a folder whose parent was deleted leads to where the core moved it', () => {
    run(core, 'folder.delete', { id: 'folder:gone' });
    const parent = (hash: string) => viewParent(loc(hash), false, coreFolderTree(core));
    expect(parent('#/notes/f/under')).toBe('#/notes/f/top');
    expect(parent('#/notes/f/gone')).toBeNull();
  });
});
