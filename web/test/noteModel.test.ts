// The note page's model: the draft of a note's text saved against its base,
// a refused save keeping the draft, saves never overlapping; the create
// sheet's form for each type; and the question asked before a delete.

import { describe, expect, test } from 'vitest';
import type { Impact, TypeInfo } from '../src/core/vault.ts';
import { createFormOf, type CreateForm } from '../src/documents/notes/createModel.ts';
import { deleteQuestion } from '../src/documents/notes/deleteQuestion.ts';
import { NoteDraft, type SaveAnswer } from '../src/documents/notes/noteModel.ts';
import { loadTestClient } from './coreModule.ts';

interface Sent {
  body: string;
  base: string;
}

/** A draft whose saves answer from `answers` in turn, each once released. */
function draftWith(answers: SaveAnswer[]) {
  const sent: Sent[] = [];
  const releases: (() => void)[] = [];
  const draft = new NoteDraft('item:n', 'Old', 'h0', (_id, body, base) => {
    sent.push({ body, base });
    const answer = answers.shift() ?? { ok: false, message: 'no answer left' };
    return new Promise((resolve) => {
      releases.push(() => {
        resolve(answer);
      });
    });
  });
  const releaseAll = async () => {
    while (releases.length > 0) {
      releases.shift()?.();
      await Promise.resolve();
      await Promise.resolve();
    }
  };
  return { draft, sent, releases, releaseAll };
}

describe('the draft of a note’s text', () => {
  test('a save sends the draft with the base it was read at, then saves against the new base', async () => {
    const { draft, sent, releases } = draftWith([
      { ok: true, hash: 'h1' },
      { ok: true, hash: 'h2' },
    ]);
    draft.edit('New');
    const first = draft.save();
    releases.shift()?.();
    await first;
    draft.edit('Newer');
    const second = draft.save();
    releases.shift()?.();
    await second;
    expect(sent).toEqual([
      { body: 'New', base: 'h0' },
      { body: 'Newer', base: 'h1' },
    ]);
    expect(draft.getSnapshot()).toEqual({ text: 'Newer', saved: 'Newer', saving: false, error: '' });
  });

  test('a refused save keeps the draft, says why and rejects; the next save succeeds and clears the message', async () => {
    const conflict = 'This note changed while you were editing. Your draft is still available.';
    const { draft, releases } = draftWith([
      { ok: false, message: conflict },
      { ok: true, hash: 'h1' },
    ]);
    draft.edit('Mine');
    const failed = draft.save();
    releases.shift()?.();
    await expect(failed).rejects.toThrow(conflict);
    expect(draft.getSnapshot()).toEqual({ text: 'Mine', saved: 'Old', saving: false, error: conflict });
    const again = draft.save();
    releases.shift()?.();
    await again;
    expect(draft.getSnapshot()).toEqual({ text: 'Mine', saved: 'Mine', saving: false, error: '' });
  });

  test('a save asked for while one runs waits for it, then saves only what is still unsaved', async () => {
    const { draft, sent, releaseAll } = draftWith([
      { ok: true, hash: 'h1' },
      { ok: true, hash: 'h2' },
    ]);
    draft.edit('A');
    const first = draft.save();
    draft.edit('AB');
    const second = draft.save();
    const third = draft.save();
    await releaseAll();
    await Promise.all([first, second, third]);
    await releaseAll();
    expect(sent).toEqual([
      { body: 'A', base: 'h0' },
      { body: 'AB', base: 'h1' },
    ]);
    expect(draft.dirty).toBe(false);
  });

  test('a clean draft follows the vault; a draft with unsaved text keeps it', () => {
    const { draft } = draftWith([]);
    draft.adopt('From another window', 'h5');
    expect(draft.getSnapshot().text).toBe('From another window');
    draft.edit('Typed here');
    draft.adopt('Changed again', 'h6');
    expect(draft.getSnapshot()).toMatchObject({ text: 'Typed here', saved: 'From another window' });
  });

  test('a save with nothing changed sends nothing', async () => {
    const { draft, sent } = draftWith([]);
    await draft.save();
    expect(sent).toEqual([]);
  });
});

describe('the create sheet’s form', () => {
  let types: TypeInfo[] = [];
  test('reads the core’s type table', async () => {
    const core = await loadTestClient();
    const answer = core.typesList();
    if (!answer.ok) throw new Error(answer.error.message);
    types = answer.value;
    expect(types.filter((t) => t.page).map((t) => t.type)).toEqual([
      'note',
      'topic',
      'person',
      'org',
      'place',
      'project',
    ]);
  });

  test.each<[string, Record<string, string>, Partial<Omit<CreateForm, 'args'>> & { name?: string; args?: unknown }]>([
    [
      'a document in a folder',
      { type: 'note', folder: 'folder:f1' },
      {
        title: 'New document',
        button: 'Create document',
        placeholder: 'Document name',
        op: 'page.create',
        name: '  Taxes 2026 ',
        args: { type: 'note', title: 'Taxes 2026', folder: 'folder:f1' },
      },
    ],
    [
      'a person, with no folder',
      { type: 'person' },
      { title: 'New person', op: 'page.create', name: 'Ana', args: { type: 'person', title: 'Ana' } },
    ],
    [
      'a folder in the Notes tree by default',
      { type: 'folder', parent: 'folder:top' },
      {
        title: 'New folder',
        button: 'Create folder',
        placeholder: 'Folder name',
        op: 'folder.create',
        name: 'Receipts',
        args: { tree: 'notes', parent: 'folder:top', title: 'Receipts' },
      },
    ],
    [
      'a folder of the Wiki tree',
      { type: 'folder', tree: 'wiki' },
      { op: 'folder.create', name: 'Clients', args: { tree: 'wiki', title: 'Clients' } },
    ],
  ])('%s', (_name, sheetArgs, expected) => {
    const form = createFormOf(sheetArgs, types);
    if ('refusal' in form) throw new Error(form.refusal);
    const { name, args, ...words } = expected;
    expect(form).toMatchObject(words);
    expect(form.args(name ?? '')).toEqual(args);
  });

  test.each([
    ['invoice', "Invoices can't be created here."],
    ['item', "Items can't be created here."],
  ])('a %s is not made here', (type, refusal) => {
    expect(createFormOf({ type }, types)).toEqual({ title: `New ${type}`, refusal });
  });
});

describe('the question before a delete', () => {
  const none: Impact = { invoices: [], stays: [], todos: [], bills: [], projects: [], people: [], notes: 0, total: 0 };
  const titles: Record<string, string> = { 'invoice:1': 'INV-1', 'invoice:2': 'INV-2', 'invoice:3': 'INV-3' };
  const titleOf = (id: string) => titles[id] ?? id;

  test('nothing linked: no question', () => {
    expect(deleteQuestion('Old note', none, titleOf)).toBeNull();
    expect(deleteQuestion('Old note', { ...none, pages: [] }, titleOf)).toBeNull();
  });

  test.each<[string, Partial<Impact>, string]>([
    ['one todo', { todos: ['item:t'] }, 'Linked to 1 todo.'],
    ['todos and a person', { todos: ['item:a', 'item:b'], people: ['person:p'] }, 'Linked to 2 todos and 1 person.'],
    [
      'invoices named, the first three',
      { invoices: ['invoice:1', 'invoice:2', 'invoice:3', 'invoice:4'], projects: ['project:x'], people: ['a', 'b'] },
      'Linked to 4 invoices (INV-1, INV-2, INV-3), 1 project and 2 people.',
    ],
    [
      'one page linking here',
      { pages: [{ id: 'item:a', title: 'Plans' }] },
      '1 page links here (Plans); its link turns into broken links.',
    ],
    [
      'four pages linking here, and a todo',
      {
        todos: ['item:t'],
        pages: ['A', 'B', 'C', 'D'].map((title) => ({ id: `item:${title}`, title })),
      },
      'Linked to 1 todo. 4 pages link here (A, B, C, …); their links turn into broken links.',
    ],
  ])('%s', (_name, linked, text) => {
    const impact = { ...none, ...linked, total: 1 };
    expect(deleteQuestion('Old note', impact, titleOf)).toEqual({
      title: 'Delete Old note?',
      text,
      confirm: 'Delete',
      danger: true,
      alt: { label: 'Archive instead', value: 'archive' },
    });
  });
});
