// The document page's title field: what a save sends, and each refusal kept
// with the typed title.

import { describe, expect, test } from 'vitest';
import {
  pastedTitle,
  TITLE_CONFLICT_MESSAGE,
  TITLE_EMPTY_MESSAGE,
  TITLE_SAVE_FALLBACK,
  TitleDraft,
} from '../src/documents/notes/titleField.ts';

function field(answer: string | null = null) {
  let stored = 'Plan';
  const sent: [string, string][] = [];
  const draft = new TitleDraft({
    stored: () => stored,
    save: (base, title) => {
      sent.push([base, title]);
      if (answer === null) stored = title;
      return Promise.resolve(answer);
    },
  });
  return {
    draft,
    sent,
    setStored: (title: string) => {
      stored = title;
    },
  };
}

describe('the title field', () => {
  test('saves the typed title, blanks collapsed, against the title it started from', async () => {
    const { draft, sent } = field();
    draft.focus();
    draft.input('  Plan   for  spring ');
    expect(await draft.save()).toBe(true);
    expect(sent).toEqual([['Plan', 'Plan for spring']]);
    expect(draft.getSnapshot()).toEqual({ value: 'Plan for spring', error: '', saving: false });
    expect(draft.dirty).toBe(false);
  });

  test('an unchanged title sends nothing', async () => {
    const { draft, sent } = field();
    draft.focus();
    expect(await draft.save()).toBe(true);
    expect(sent).toEqual([]);
  });

  test.each([
    ['a blank title', '  \t ', null, TITLE_EMPTY_MESSAGE],
    [
      'a refusal with its message',
      'Plan B',
      'Events are read-only. Edit them in Google Calendar.',
      'Events are read-only. Edit them in Google Calendar.',
    ],
    ['a refusal without one', 'Plan B', '', TITLE_SAVE_FALLBACK],
  ])('%s keeps the typed title with its message', async (_name, typed, answer, message) => {
    const { draft } = field(answer);
    draft.focus();
    draft.input(typed);
    expect(await draft.save()).toBe(false);
    expect(draft.getSnapshot()).toEqual({ value: typed, error: message, saving: false });
    expect(draft.dirty).toBe(true);
  });

  test('a title changed in another window meanwhile is not overwritten', async () => {
    const { draft, sent, setStored } = field();
    draft.focus();
    draft.input('Mine');
    setStored('Theirs');
    draft.follow();
    expect(draft.getSnapshot().value).toBe('Mine');
    expect(await draft.save()).toBe(false);
    expect(draft.getSnapshot().error).toBe(TITLE_CONFLICT_MESSAGE);
    expect(sent).toEqual([]);
    // Escape takes the stored title back.
    draft.restore();
    expect(draft.getSnapshot()).toEqual({ value: 'Theirs', error: '', saving: false });
  });

  test('pasted text becomes one line', () => {
    expect(pastedTitle('Plan\n\tfor  spring\r\n')).toBe('Plan for spring ');
  });
});
