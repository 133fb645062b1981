// The Notes screens' entry menu and its flows against the real core: which
// actions a folder or a document offers and why some are disabled, renaming
// until the name is free, the move picker's choices, deleting folders (with
// and without asking) and records (with what links to them), and the text of
// the delete question.

import { beforeEach, describe, expect, test } from 'vitest';
import type { CoreClient } from '../src/core/client.ts';
import type { CoreError } from '../src/core/types.ts';
import type { Impact, OpResult } from '../src/core/vault.ts';
import { deleteQuestion, type DeleteSubject } from '../src/documents/notes/deleteDialog.ts';
import { NotesActions, type EntryRef, type FolderPickRequest } from '../src/documents/notes/entryActions.ts';
import type { DispatchOptions } from '../src/records/dispatch.ts';
import type { ConfirmAnswer, ConfirmOptions } from '../src/ui/confirmStore.ts';
import type { MenuItem } from '../src/ui/menuModel.ts';
import { loadTestClient } from './coreModule.ts';

const core: CoreClient = await loadTestClient();

interface Harness {
  actions: NotesActions;
  /** Answers the dialogs in turn; an exhausted list cancels. */
  answers: ConfirmAnswer[];
  dialogs: ConfirmOptions[];
  toasts: { text: string; tone?: 'error' }[];
  menus: { items: MenuItem[]; label?: string }[];
  pickers: FolderPickRequest[];
  replaced: string[];
  ops: string[];
  hash: string;
}

let opCount = 0;
let idCount = 0;

/** Runs an operation the way the write layer does: ids filled in, a refusal to `onError`. */
function dispatch(op: string, args: Record<string, unknown>, options: DispatchOptions = {}): OpResult | undefined {
  opCount += 1;
  const filled = { ...args };
  if ((op === 'folder.create' || op === 'page.create') && filled.id === undefined) {
    idCount += 1;
    filled.id = `${op === 'folder.create' ? 'folder' : 'note'}:made${String(idCount)}`;
  }
  const answer = core.op({
    opId: `t${String(opCount)}`,
    op,
    args: filled,
    at: '2025-02-13T10:00:00',
    actor: { who: 'tamsel' },
  });
  if (answer.ok) return answer.result;
  options.onError?.(answer.error);
  return undefined;
}

function must(op: string, args: Record<string, unknown>): void {
  const failed: { error: CoreError | null } = { error: null };
  dispatch(op, args, {
    onError: (e) => {
      failed.error = e;
    },
  });
  if (failed.error !== null) throw new Error(`${op}: ${failed.error.message}`);
}

function harness(openWindow?: (id: string) => Promise<void>): Harness {
  const h: Harness = {
    answers: [],
    dialogs: [],
    toasts: [],
    menus: [],
    pickers: [],
    replaced: [],
    ops: [],
    hash: '#/notes',
    actions: undefined as unknown as NotesActions,
  };
  h.actions = new NotesActions({
    core,
    dispatch: (op, args, options) => {
      h.ops.push(op);
      return Promise.resolve(dispatch(op, args, options));
    },
    confirm: (options) => {
      h.dialogs.push(options);
      return Promise.resolve(h.answers.shift() ?? { ok: false });
    },
    toast: (text, tone) => {
      h.toasts.push(tone === undefined ? { text } : { text, tone });
    },
    flush: () => Promise.resolve(),
    go: () => Promise.resolve(),
    replace: (hash) => {
      h.replaced.push(hash);
    },
    currentHash: () => h.hash,
    openFolder: () => null,
    openMenu: (_at, items, options) => {
      h.menus.push({ items, ...(options.label === undefined ? {} : { label: options.label }) });
    },
    openFolderPicker: (request) => {
      h.pickers.push(request);
    },
    writeClipboard: () => Promise.resolve(),
    origin: 'http://127.0.0.1:5178',
    openWindow,
  });
  return h;
}

const title = (id: string) => {
  const found = core.recordGet(id);
  return found.ok ? (found.value?.title ?? null) : null;
};

beforeEach(() => {
  const made = core.docNew();
  if (!made.ok) throw new Error(made.error.message);
  must('folder.create', { id: 'folder:trips', tree: 'notes', title: 'Trips' });
  must('folder.create', { id: 'folder:ideas', tree: 'notes', title: 'Ideas' });
  must('folder.create', { id: 'folder:alps', tree: 'notes', parent: 'folder:trips', title: 'Alps' });
  must('page.create', { type: 'note', id: 'note:packing', title: 'Packing', folder: 'folder:trips' });
  must('note.daily', { date: '2025-02-13' });
});

const folderRef = (id: string, name: string): EntryRef => ({ kind: 'folder', id, title: name, route: '#/x' });
const docRef = (id: string, name: string): EntryRef => ({ kind: 'document', id, title: name, route: '#/x' });

describe('the entry menu', () => {
  type Shown = [string, string | undefined];
  const shown = (items: MenuItem[]): Shown[] =>
    items.filter((i) => !i.separator).map((i) => [i.label, typeof i.disabled === 'string' ? i.disabled : undefined]);

  const cases: [string, () => EntryRef, () => void, Shown[]][] = [
    [
      'a folder of the owner’s offers everything',
      () => folderRef('folder:trips', 'Trips'),
      () => undefined,
      [
        ['Open', undefined],
        ['New folder here', undefined],
        ['Rename', undefined],
        ['Move to…', undefined],
        ['Copy link', undefined],
        ['Delete…', undefined],
      ],
    ],
    [
      'the Notes root refuses rename, move and delete with the core’s reasons',
      () => folderRef('folder:notes-inbox', 'Vault'),
      () => undefined,
      [
        ['Open', undefined],
        ['New folder here', undefined],
        ['Rename', 'Captures land here.'],
        ['Move to…', 'This folder stays here.'],
        ['Copy link', undefined],
        ['Delete…', 'Captures land here.'],
      ],
    ],
    [
      'a note offers archive',
      () => docRef('note:packing', 'Packing'),
      () => undefined,
      [
        ['Open', undefined],
        ['Rename', undefined],
        ['Move to…', undefined],
        ['Copy link', undefined],
        ['Archive', undefined],
        ['Delete…', undefined],
      ],
    ],
    [
      'an archived note offers restore',
      () => docRef('note:packing', 'Packing'),
      () => {
        must('page.archive', { id: 'note:packing' });
      },
      [
        ['Open', undefined],
        ['Rename', undefined],
        ['Move to…', undefined],
        ['Copy link', undefined],
        ['Restore', undefined],
        ['Delete…', undefined],
      ],
    ],
    [
      'a daily note is named by its date',
      () => docRef('note:2025-02-13', 'Thu 13 Feb'),
      () => undefined,
      [
        ['Open', undefined],
        ['Rename', 'Daily notes are named by their date.'],
        ['Move to…', undefined],
        ['Copy link', undefined],
        ['Archive', undefined],
        ['Delete…', undefined],
      ],
    ],
  ];
  test.each(cases)('%s', (_name, ref, before, expected) => {
    before();
    const h = harness();
    h.actions.openEntryMenu(ref(), { x: 10, y: 10 });
    expect(h.menus).toHaveLength(1);
    expect(shown(h.menus[0]?.items ?? [])).toEqual(expected);
    expect(h.menus[0]?.label).toBe(`Actions for ${ref().title}`);
  });
});

describe('opening in a note window', () => {
  test('offered for documents only, right after Open, where the window can open one', async () => {
    const asked: string[] = [];
    let finish!: () => void;
    const h = harness((id) => {
      asked.push(id);
      return new Promise((resolve) => {
        finish = resolve;
      });
    });
    h.actions.openEntryMenu(docRef('note:packing', 'Packing'), { x: 0, y: 0 });
    h.actions.openEntryMenu(folderRef('folder:trips', 'Trips'), { x: 0, y: 0 });
    const [doc, folder] = h.menus.map((menu) => menu.items.map((item) => item.label));
    expect(doc?.slice(0, 2)).toEqual(['Open', 'Open in new window']);
    expect(folder).not.toContain('Open in new window');

    // One request per document at a time.
    const first = h.actions.openWindow('note:packing');
    await h.actions.openWindow('note:packing');
    finish();
    await first;
    expect(asked).toEqual(['note:packing']);
  });

  test('a failed opening shows its message as an error toast', async () => {
    const h = harness(() => Promise.reject(new Error('Up to eight note windows can be open at once')));
    await h.actions.openWindow('note:packing');
    expect(h.toasts).toEqual([{ text: 'Up to eight note windows can be open at once', tone: 'error' }]);
  });
});

describe('renaming', () => {
  test('asks again with the refusal and the name entered until the name is free', async () => {
    const h = harness();
    h.answers.push({ ok: true, value: ' ideas ' }, { ok: true, value: 'Journeys' });
    await h.actions.rename(folderRef('folder:trips', 'Trips'));
    expect(h.dialogs.map((d) => [d.title, d.text, d.input?.label, d.input?.value, d.confirm])).toEqual([
      ['Rename', undefined, 'Entry name', 'Trips', 'Save name'],
      ['Rename', 'A folder called Ideas exists here.', 'Entry name', ' ideas ', 'Save name'],
    ]);
    expect(title('folder:trips')).toBe('Journeys');
  });

  test('a cancelled second try leaves the name as it was', async () => {
    const h = harness();
    h.answers.push({ ok: true, value: 'Thu 13 Feb' });
    await h.actions.rename(docRef('note:packing', 'Packing'));
    expect(h.dialogs[1]?.text).toBe('A note called Thu 13 Feb exists');
    expect(title('note:packing')).toBe('Packing');
  });

  test('a folder that may not be renamed is refused at once, without a dialog', async () => {
    const h = harness();
    await h.actions.rename(folderRef('folder:notes-inbox', 'Vault'));
    expect(h.dialogs).toEqual([]);
    expect(h.toasts).toEqual([{ text: 'Captures land here.', tone: 'error' }]);
  });
});

describe('a new folder', () => {
  test('is created under the given parent with the trimmed name', async () => {
    const h = harness();
    h.answers.push({ ok: true, value: '  Dolomites ' });
    await h.actions.newFolder('folder:trips');
    expect(h.dialogs[0]).toMatchObject({
      title: 'New folder',
      input: { label: 'Folder name', required: true },
      confirm: 'Create folder',
    });
    const tree = core.librarySidebar({ mode: 'folders' });
    if (!tree.ok) throw new Error(tree.error.message);
    const made = tree.rows.find((row) => 'title' in row && row.title === 'Dolomites');
    expect(made).toMatchObject({ parent: 'folder:trips', level: 2 });
  });

  test('a taken name shows the core’s message as an error toast', async () => {
    const h = harness();
    h.answers.push({ ok: true, value: 'alps' });
    await h.actions.newFolder('folder:trips');
    expect(h.toasts).toEqual([{ text: 'A folder called Alps exists here.', tone: 'error' }]);
  });
});

describe('moving', () => {
  test('the picker names the entry, shows where it is and offers where it may go', async () => {
    const h = harness();
    h.actions.move(docRef('note:packing', 'Packing'), null);
    const request = h.pickers[0];
    if (request === undefined) throw new Error('no picker');
    expect(request.label).toBe('Move “Packing” to…');
    expect(request.heading).toBe('Notes');
    expect(request.current).toEqual({ id: 'folder:trips', title: 'Trips' });
    expect(request.targets.map((t) => t.path)).toEqual(['Vault', 'Vault › Ideas', 'Vault › Trips › Alps']);
    request.pick('folder:ideas');
    await Promise.resolve();
    expect(h.ops).toEqual(['page.move']);
    const moved = core.recordGet('note:packing');
    expect(moved.ok && (moved.value?.body as { folder: string }).folder).toBe('folder:ideas');
  });

  test('a folder may not move into itself: its own sub-folder is not offered', () => {
    const h = harness();
    h.actions.move(folderRef('folder:trips', 'Trips'), null);
    expect(h.pickers[0]?.targets.map((t) => t.id)).toEqual(['folder:ideas']);
  });
});

describe('deleting a folder', () => {
  test('an empty folder goes without a question', async () => {
    const h = harness();
    await h.actions.deleteFolder('folder:ideas');
    expect(h.dialogs).toEqual([]);
    expect(core.recordGet('folder:ideas')).toEqual({ ok: true, value: null });
  });

  test('a folder with contents asks with its plan; cancelling keeps it', async () => {
    const h = harness();
    await h.actions.deleteFolder('folder:trips');
    expect(h.dialogs).toEqual([
      {
        title: 'Delete Trips?',
        text: 'Its 1 note and 1 folder move to Vault.',
        text2: 'Nothing is deleted except the folder.',
        confirm: 'Delete folder',
        danger: true,
      },
    ]);
    expect(title('folder:trips')).toBe('Trips');
  });

  test('confirmed while its page is open, the result’s target replaces it', async () => {
    const h = harness();
    h.hash = '#/notes/f/trips';
    h.answers.push({ ok: true });
    await h.actions.deleteFolder('folder:trips');
    expect(core.recordGet('folder:trips')).toEqual({ ok: true, value: null });
    expect(h.replaced).toEqual(['#/notes/f/notes-inbox']);
  });

  test('a locked folder is refused with its reason before anything is asked', async () => {
    const h = harness();
    await h.actions.deleteFolder('folder:notes-inbox');
    expect(h.dialogs).toEqual([]);
    expect(h.toasts).toEqual([{ text: 'Captures land here.', tone: 'error' }]);
  });
});

describe('deleting a record', () => {
  test('a note nothing refers to goes at once; its open page gives way to the result’s target', async () => {
    const h = harness();
    h.hash = '#/notes/packing?find=x';
    await h.actions.deleteRecord('note:packing', 'Packing');
    expect(h.dialogs).toEqual([]);
    expect(core.recordGet('note:packing')).toEqual({ ok: true, value: null });
    expect(h.replaced).toEqual(['#/notes']);
  });

  test('a note another page links to asks first, and may be archived instead', async () => {
    must('page.create', { type: 'note', id: 'note:list', title: 'List', body: 'Bring [[Packing]]' });
    const h = harness();
    h.answers.push({ ok: false, alt: 'archive' });
    await h.actions.deleteRecord('note:packing', 'Packing');
    expect(h.dialogs).toEqual([
      {
        title: 'Delete Packing?',
        text: '1 page links here (List); its link turns into broken links.',
        confirm: 'Delete',
        danger: true,
        alt: { label: 'Archive instead', value: 'archive' },
      },
    ]);
    const kept = core.recordGet('note:packing');
    expect(kept.ok && typeof kept.value?.archived).toBe('string');
    expect(h.ops).toEqual(['page.archive']);
  });

  test('a record that is gone already asks nothing and changes nothing', async () => {
    const h = harness();
    await h.actions.deleteRecord('note:nobody');
    expect(h.dialogs).toEqual([]);
    expect(h.ops).toEqual([]);
  });
});

describe('the delete question', () => {
  const none: Impact = {
    invoices: [],
    stays: [],
    todos: [],
    bills: [],
    projects: [],
    people: [],
    notes: 0,
    total: 0,
    pages: [],
    text: false,
  };
  const subject = (patch: Partial<Omit<DeleteSubject, 'impact'>> & { impact?: Partial<Impact> }): DeleteSubject => ({
    title: 'Roof',
    type: 'item',
    taskOrEvent: false,
    page: true,
    invoiceTitles: [],
    ...patch,
    impact: { ...none, ...patch.impact },
  });
  const pages = (n: number) =>
    Array.from({ length: n }, (_, i) => ({ id: `note:${String(i)}`, title: `P${String(i)}` }));

  const cases: [string, DeleteSubject, ReturnType<typeof deleteQuestion>][] = [
    ['nothing affected: nothing asked', subject({}), null],
    [
      'invoices with their first three titles, then the other kinds, the last joined with “and”',
      subject({
        type: 'person',
        impact: { invoices: ['i1', 'i2', 'i3', 'i4'], todos: ['t1'], people: ['p1', 'p2'] },
        invoiceTitles: ['A-1', 'A-2', 'A-3'],
      }),
      {
        title: 'Delete Roof?',
        text: 'Linked to 4 invoices (A-1, A-2, A-3), 1 todo and 2 people. The invoices keep their printed name.',
        alt: { label: 'Archive instead', value: 'archive' },
      },
    ],
    [
      'one invoice of an organisation keeps its printed name',
      subject({ type: 'org', impact: { invoices: ['i1'] }, invoiceTitles: ['A-1'] }),
      {
        title: 'Delete Roof?',
        text: 'Linked to 1 invoice (A-1). The invoice keeps its printed name.',
        alt: { label: 'Archive instead', value: 'archive' },
      },
    ],
    [
      'more than three linking pages end their list with an ellipsis',
      subject({ impact: { pages: pages(4) } }),
      {
        title: 'Delete Roof?',
        text: '4 pages link here (P0, P1, P2, …); their links turn into broken links.',
        alt: { label: 'Archive instead', value: 'archive' },
      },
    ],
    [
      'a todo with text says its note goes with it',
      subject({ taskOrEvent: true, impact: { text: true } }),
      {
        title: 'Delete Roof?',
        text: 'Its note is deleted with it.',
        alt: { label: 'Archive instead', value: 'archive' },
      },
    ],
    [
      'a project with notes in its folder offers to move them up',
      subject({
        type: 'project',
        impact: { notes: 2 },
        boundFolder: { path: 'Vault › Projects › Roof', parentPath: 'Vault › Projects' },
      }),
      {
        title: 'Delete Roof?',
        text2: 'Delete keeps its 2 notes in Vault › Projects › Roof; the folder becomes a normal folder.',
        alt: { label: 'Move notes to Vault › Projects', value: 'move' },
      },
    ],
    [
      'a place is always asked about, even with nothing affected',
      subject({ type: 'place' }),
      { title: 'Delete Roof?', alt: { label: 'Archive instead', value: 'archive' } },
    ],
  ];
  test.each(cases)('%s', (_name, input, expected) => {
    expect(deleteQuestion(input)).toEqual(expected);
  });
});
