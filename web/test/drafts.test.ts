// The save pipeline of note texts: autosave after the last edit, a failed
// save keeping the text, "Try again", a text stored elsewhere, the lease
// handed between editors of one note, finishing with the rename after the
// first heading, and the flush that saves every dirty draft. Timers are
// fake; the backend is a script of answers.

import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import {
  AUTOSAVE_MS,
  BLUR_FINISH_MS,
  BodyEditor,
  ELSEWHERE_MARK,
  firstHeading,
  type BodyEditorDeps,
  type RenameAnswer,
  type TextPort,
} from '../src/documents/drafts/bodyEditor.ts';
import {
  DraftRegistry,
  flushDrafts,
  SAVE_FALLBACK_MESSAGE,
  type NoteText,
  type SendAnswer,
} from '../src/documents/drafts/registry.ts';
import { EditTickets } from '../src/documents/drafts/tickets.ts';

const hash = (text: string) => `h(${text})`;
const NOTE: NoteText = { id: 'item:n', title: 'Plan', text: '# Plan\n\nFirst', hash: hash('# Plan\n\nFirst') };

interface Sent {
  id: string;
  body: string;
  base: string;
}

/**
 * A backend whose answers are scripted: null accepts and answers the text's
 * hash, a text refuses, an answer object is given as it is; `hold` keeps saves
 * in flight until released. `hashed` lists the texts hashed on this side.
 */
function world() {
  const sent: Sent[] = [];
  const answers: (string | null | SendAnswer)[] = [];
  const hashed: string[] = [];
  const held: (() => void)[] = [];
  let hold = false;
  const renames: string[] = [];
  let renameAnswer: RenameAnswer = { ok: true };
  const toasts: string[] = [];
  const registry = new DraftRegistry(new EditTickets());
  const deps: BodyEditorDeps = {
    registry,
    channel: () => 'backend-1',
    hash: (text) => {
      hashed.push(text);
      return Promise.resolve(hash(text));
    },
    send: (id, body, base) => {
      sent.push({ id, body, base });
      const scripted = answers.length > 0 ? answers.shift() : null;
      const answer: SendAnswer =
        scripted === null || scripted === undefined
          ? { hash: hash(body) }
          : typeof scripted === 'string'
            ? { refusal: scripted }
            : scripted;
      if (!hold) return Promise.resolve(answer);
      return new Promise((resolve) => {
        held.push(() => {
          resolve(answer);
        });
      });
    },
    rename: (_id, title) => {
      renames.push(title);
      return Promise.resolve(renameAnswer);
    },
    startsWithTitle: (text, title) => firstHeading(text)?.title.toLowerCase() === title.toLowerCase(),
    toastError: (text) => toasts.push(text),
  };
  return {
    deps,
    registry,
    sent,
    answers,
    hashed,
    renames,
    toasts,
    setHold: (on: boolean) => {
      hold = on;
    },
    releaseAll: async () => {
      while (held.length > 0) held.shift()?.();
      await settle();
    },
    setRename: (answer: RenameAnswer) => {
      renameAnswer = answer;
    },
  };
}

/** A text component that shows what the pipeline gives it. */
function port(initial: string): TextPort & { shown: string; focusedAt: string[] } {
  const p = {
    shown: initial,
    focusedAt: [] as string[],
    setText(text: string) {
      p.shown = text;
    },
    focus(at: 'start' | 'end') {
      p.focusedAt.push(at);
    },
    currentText: () => p.shown,
  };
  return p;
}

async function settle() {
  for (let i = 0; i < 20; i++) await Promise.resolve();
}

async function mounted(w: ReturnType<typeof world>, note: NoteText = NOTE) {
  const editor = new BodyEditor(note, w.deps);
  const text = port(editor.initialText());
  editor.attach(text);
  await editor.start('passive');
  return { editor, text };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('autosave', () => {
  test('typing quickly saves once, 500 ms after the last edit, against the stored text’s hash', async () => {
    const w = world();
    const { editor } = await mounted(w);
    editor.edit('# Plan\n\nFirst s');
    await vi.advanceTimersByTimeAsync(300);
    editor.edit('# Plan\n\nFirst st');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS - 1);
    expect(w.sent).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(w.sent).toEqual([{ id: 'item:n', body: '# Plan\n\nFirst st', base: NOTE.hash }]);
    editor.edit('# Plan\n\nFirst step');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    expect(w.sent[1]).toEqual({ id: 'item:n', body: '# Plan\n\nFirst step', base: hash('# Plan\n\nFirst st') });
    expect(editor.getSnapshot()).toMatchObject({ editing: true, saving: false, error: '' });
  });

  test('an autosave that finds newer text leaves the save to the later one', async () => {
    const w = world();
    const { editor } = await mounted(w);
    w.setHold(true);
    editor.edit('a');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    editor.edit('ab');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    await w.releaseAll();
    await vi.advanceTimersByTimeAsync(0);
    await w.releaseAll();
    expect(w.sent.map((s) => s.body)).toEqual(['a', 'ab']);
    expect(w.sent[1]?.base).toBe(hash('a'));
  });

  test.each([
    ['the hash the backend answers, without hashing here', { hash: 'answered' }, 'answered', []],
    ['the text’s own hash when the backend answers none', { hash: null }, hash('a'), ['a']],
  ])('the next save is made against %s', async (_name, answer, base, hashed) => {
    const w = world();
    const { editor } = await mounted(w);
    w.answers.push(answer);
    editor.edit('a');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    editor.edit('ab');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    expect(w.sent.map((s) => [s.body, s.base])).toEqual([
      ['a', NOTE.hash],
      ['ab', base],
    ]);
    expect(w.hashed).toEqual(hashed);
  });
});

describe('a failed save', () => {
  test.each([
    ['the refusal’s message', 'A page is limited to 500,000 characters', 'A page is limited to 500,000 characters'],
    ['the fallback when the refusal has none', '', SAVE_FALLBACK_MESSAGE],
  ])('keeps the text dirty and shows %s; Try again saves it', async (_name, refusal, shown) => {
    const w = world();
    const { editor, text } = await mounted(w);
    w.answers.push(refusal);
    editor.edit('kept words');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    expect(editor.getSnapshot().error).toBe(shown);
    expect(editor.text()).toBe('kept words');
    expect(text.shown).toBe(NOTE.text); // the component keeps its own text; nothing was put back
    const draft = w.registry.find('item:n', 'backend-1');
    expect(draft?.dirty).toBe(true);
    expect(await editor.tryAgain()).toBe(true);
    expect(w.sent.map((s) => [s.body, s.base])).toEqual([
      ['kept words', NOTE.hash],
      ['kept words', NOTE.hash],
    ]);
    expect(editor.getSnapshot().error).toBe('');
    expect(draft?.dirty).toBe(false);
  });

  test('a blur does not finish while an error is shown', async () => {
    const w = world();
    const { editor } = await mounted(w);
    w.answers.push('Vault is locked');
    editor.edit('x');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    editor.blurred();
    await vi.advanceTimersByTimeAsync(BLUR_FINISH_MS);
    expect(w.sent).toHaveLength(1);
  });
});

describe('finishing', () => {
  test('losing focus for 150 ms saves at once; regaining it in time does not', async () => {
    const w = world();
    const { editor } = await mounted(w);
    editor.edit('# Plan\n\nnow');
    editor.blurred();
    await vi.advanceTimersByTimeAsync(BLUR_FINISH_MS - 1);
    editor.focused();
    await vi.advanceTimersByTimeAsync(1);
    expect(w.sent).toEqual([]);
    editor.blurred();
    await vi.advanceTimersByTimeAsync(BLUR_FINISH_MS);
    expect(w.sent.map((s) => s.body)).toEqual(['# Plan\n\nnow']);
    // The autosave it replaced never runs.
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    expect(w.sent).toHaveLength(1);
  });

  test('an edited first heading renames the note once the text is saved', async () => {
    const w = world();
    const { editor } = await mounted(w);
    editor.edit('# Plan B\n\nFirst');
    expect(await editor.finish()).toBe(true);
    expect(w.sent.map((s) => s.body)).toEqual(['# Plan B\n\nFirst']);
    expect(w.renames).toEqual(['Plan B']);
    // Saved and renamed: a second finish renames nothing.
    expect(await editor.finish()).toBe(true);
    expect(w.renames).toEqual(['Plan B']);
  });

  test('a refused rename says so with its hint, puts the title back in the heading and saves that', async () => {
    const w = world();
    const { editor, text } = await mounted(w);
    w.setRename({ ok: false, message: 'A note called Ideas exists', hint: 'Ideas · Vault' });
    editor.edit('  # Ideas\n\nFirst');
    await editor.finish();
    expect(w.toasts).toEqual(['A note called Ideas exists · try ‘Ideas · Vault’']);
    expect(text.shown).toBe('  # Plan\n\nFirst');
    expect(w.sent.map((s) => s.body)).toEqual(['  # Ideas\n\nFirst', '  # Plan\n\nFirst']);
    expect(editor.getSnapshot().editing).toBe(true);
  });

  test('text that is no heading edit renames nothing', async () => {
    const w = world();
    const { editor } = await mounted(w);
    editor.edit('# Plan\n\nFirst and second');
    await editor.finish();
    expect(w.renames).toEqual([]);
  });
});

describe('a text stored elsewhere', () => {
  const theirs: NoteText = { ...NOTE, text: '# Plan\n\nTheirs', hash: hash('# Plan\n\nTheirs') };

  test('replaces a saved draft silently', async () => {
    const w = world();
    const { editor, text } = await mounted(w);
    editor.stored(theirs);
    expect(text.shown).toBe(theirs.text);
    expect(editor.getSnapshot().elsewhere).toBe(false);
    editor.edit(`${theirs.text}!`);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    expect(w.sent[0]?.base).toBe(theirs.hash);
  });

  test('over unsaved text: the save meets the conflict, the text stays, and Show both keeps both', async () => {
    const w = world();
    const { editor, text } = await mounted(w);
    w.answers.push('This note changed while you were editing. Your draft is still available.');
    editor.edit('# Plan\n\nMine');
    editor.stored(theirs);
    expect(editor.getSnapshot().elsewhere).toBe(true);
    expect(text.shown).toBe(NOTE.text);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    expect(editor.getSnapshot().error).toBe('This note changed while you were editing. Your draft is still available.');
    editor.showBoth();
    const both = `# Plan\n\nMine\n\n---\n\n${ELSEWHERE_MARK}\n# Plan\n\nTheirs`;
    expect(text.shown).toBe(both);
    expect(editor.getSnapshot().elsewhere).toBe(false);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    expect(w.sent[1]).toEqual({ id: 'item:n', body: both, base: theirs.hash });
    expect(editor.getSnapshot().error).toBe('');
  });

  test('Use theirs replaces the edited text and clears the error', async () => {
    const w = world();
    const { editor, text } = await mounted(w);
    w.answers.push('This note changed while you were editing. Your draft is still available.');
    editor.edit('# Plan\n\nMine');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    editor.stored(theirs);
    editor.useTheirs();
    expect(text.shown).toBe(theirs.text);
    expect(editor.getSnapshot()).toMatchObject({ error: '', elsewhere: false });
    expect(w.registry.find('item:n', 'backend-1')?.dirty).toBe(false);
  });

  test('both choices wait while a save is in flight', async () => {
    const w = world();
    const { editor, text } = await mounted(w);
    w.setHold(true);
    editor.edit('# Plan\n\nMine');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    editor.stored(theirs);
    expect(editor.getSnapshot()).toMatchObject({ elsewhere: true, saving: true });
    editor.useTheirs();
    editor.showBoth();
    expect(text.shown).toBe(NOTE.text);
    await w.releaseAll();
    expect(editor.getSnapshot().saving).toBe(false);
  });

  test('its own save coming back is no change from elsewhere', async () => {
    const w = world();
    const { editor } = await mounted(w);
    w.setHold(true);
    editor.edit('mine');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    editor.stored({ ...NOTE, text: 'mine', hash: hash('mine') });
    await w.releaseAll();
    expect(editor.getSnapshot().elsewhere).toBe(false);
  });
});

describe('editors of one note', () => {
  test('share one draft; the latest to start holds the lease and the earlier one stops', async () => {
    const w = world();
    const first = await mounted(w);
    first.editor.edit('from the first');
    const second = await mounted(w);
    expect(second.text.shown).toBe('from the first');
    expect(second.editor.getSnapshot()).toMatchObject({ editing: true, recovered: true });
    expect(first.editor.getSnapshot().editing).toBe(false);
    // The first editor's scheduled save was cancelled with its lease.
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    expect(w.sent).toEqual([]);
    first.editor.edit('ignored');
    second.editor.edit('from the second');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    expect(w.sent.map((s) => s.body)).toEqual(['from the second']);
  });

  test('a draft left unsaved by an unmounted editor is recovered by the next one', async () => {
    const w = world();
    const first = await mounted(w);
    w.answers.push('Vault is locked');
    first.editor.edit('unsaved words');
    await first.editor.unmount();
    expect(w.sent.map((s) => s.body)).toEqual(['unsaved words']);
    const again = await mounted(w);
    expect(again.text.shown).toBe('unsaved words');
    expect(again.editor.getSnapshot()).toMatchObject({ recovered: true, editing: true });
  });

  test('a saved draft leaves the registry when its editor unmounts', async () => {
    const w = world();
    const { editor } = await mounted(w);
    editor.edit('saved');
    await editor.unmount();
    expect(w.sent.map((s) => s.body)).toEqual(['saved']);
    expect(w.registry.all()).toEqual([]);
  });
});

describe('the flush', () => {
  test('saves every dirty draft, held or not, and no autosave starts meanwhile', async () => {
    const w = world();
    const held = await mounted(w);
    const other = await mounted(w, { id: 'item:o', title: 'Other', text: '', hash: hash('') });
    other.editor.edit('other text');
    w.answers.push('Vault is locked');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    await other.editor.unmount();
    held.editor.edit('held text');
    await flushDrafts(w.registry, w.deps);
    // The failed autosave first, then the flush in the order the drafts were opened.
    expect(w.sent.map((s) => s.body)).toEqual(['other text', 'held text', 'other text']);
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    expect(w.sent).toHaveLength(3);
    expect(w.registry.all().map((d) => d.id)).toEqual(['item:n']);
  });

  test('a draft no editor holds names itself in the failure', async () => {
    const w = world();
    const { editor } = await mounted(w);
    w.answers.push('Vault is locked', 'Storage is full');
    editor.edit('lost?');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    await editor.unmount();
    await expect(flushDrafts(w.registry, w.deps)).rejects.toThrow(
      '“Plan” was not saved: Storage is full. Copy or discard its text from the unsaved notes list, then try again.',
    );
    expect(w.registry.find('item:n', 'backend-1')?.body).toBe('lost?');
  });

  test('an editor’s own draft fails with its error, and the edits are handed back afterwards', async () => {
    const w = world();
    const { editor } = await mounted(w);
    w.answers.push('Storage is full');
    editor.edit('mine');
    await expect(flushDrafts(w.registry, w.deps)).rejects.toThrow('Storage is full');
    expect(w.registry.tickets.takenOver).toBe(false);
    editor.edit('mine again');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    expect(w.sent.map((s) => s.body)).toEqual(['mine', 'mine again']);
  });

  test('while the edits are taken over, typing stays in the draft and starts no save', async () => {
    const w = world();
    const { editor } = await mounted(w);
    const release = w.registry.tickets.takeOver();
    editor.edit('during the lock');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    expect(w.sent).toEqual([]);
    expect(await editor.flush()).toBe(false);
    release();
    expect(await editor.flush()).toBe(true);
    expect(w.sent.map((s) => s.body)).toEqual(['during the lock']);
  });
});

describe('edit tickets', () => {
  test('a running ticket is a live edit until it settles; a throwing one counts as failed', async () => {
    const tickets = new EditTickets();
    const ticket = tickets.reserve();
    expect(tickets.running()).toEqual([]);
    let fail!: (reason: Error) => void;
    const run = ticket?.run(
      () => true,
      () =>
        new Promise((_resolve, reject) => {
          fail = reject;
        }),
    );
    const live = tickets.running();
    expect(live).toHaveLength(1);
    fail(new Error('boom'));
    expect(await live[0]).toBe('failed');
    expect((await run)?.state).toBe('failed');
    expect(tickets.size).toBe(0);
  });

  test('a ticket whose holder lost its lease is refused without running', async () => {
    const tickets = new EditTickets();
    const work = vi.fn(() => Promise.resolve(true));
    const outcome = await tickets.reserve()?.run(() => false, work);
    expect(outcome?.state).toBe('refused');
    expect(work).not.toHaveBeenCalled();
  });
});
