// The pure rules of the todo pieces: the quick-add chips read through the real
// core (test/cases/quickChips.json), the swipe decisions
// (test/cases/swipe.json), initials, the row menu's entries and what
// collapsing an expanded row writes.

import { readFileSync } from 'node:fs';
import { beforeAll, describe, expect, test } from 'vitest';
import type { CoreClient } from '../src/core/client.ts';
import type { QuickResult } from '../src/core/dateTypes.ts';
import { chipWords } from '../src/time/todos/quickAdd/QuickAdd.tsx';
import {
  effectiveDefaults,
  highlightPieces,
  NOTHING_DROPPED,
  quickChips,
  type Dropped,
  type QuickDefaults,
} from '../src/time/todos/quickAdd/quickModel.ts';
import { editorWrites, NOTES_SAVE_FAILED, saveEditor, TITLE_SAVE_FAILED } from '../src/time/todos/row/rowEditor.ts';
import { rowMenuItems } from '../src/time/todos/row/rowMenu.ts';
import { colourOf, initialsOf, joinLabel, rowState } from '../src/time/todos/row/todoView.ts';
import { SwipeTracker, type Side } from '../src/time/todos/swipe/swipeModel.ts';
import { loadTestClient } from './coreModule.ts';

function table(name: string): unknown {
  return JSON.parse(readFileSync(new URL(`./cases/${name}`, import.meta.url), 'utf8'));
}

interface ChipCase {
  name: string;
  text: string;
  defaults?: QuickDefaults;
  dropped?: Dropped;
  chips: string[];
  aria?: string[];
}

const chipTable = table('quickChips.json') as {
  today: string;
  records: { id: string; title: string }[];
  cases: ChipCase[];
};

describe('quick-add chips', () => {
  let core: CoreClient;
  beforeAll(async () => {
    core = await loadTestClient();
  });

  test.each(chipTable.cases)('$name', (c) => {
    const { today, records } = chipTable;
    const parsed = c.text === '' ? null : core.quickParse(c.text, today, records);
    if (parsed !== null && !parsed.ok) throw new Error(parsed.error.message);
    const result: QuickResult | null = parsed === null ? null : parsed.value;
    // Record names come from the vault in the field; here from the table's records.
    const words = {
      ...chipWords(core, today),
      title: (id: string) => records.find((r) => r.id === id)?.title ?? '',
      shortName: (id: string) => (records.find((r) => r.id === id)?.title ?? '').split(' ')[0] ?? '',
      colour: () => 'blue',
    };
    const chips = quickChips(result, c.defaults ?? {}, c.dropped ?? NOTHING_DROPPED, words);
    expect(chips.map((chip) => chip.label)).toEqual(c.chips);
    if (c.aria !== undefined) expect(chips.map((chip) => ('aria' in chip ? chip.aria : chip.label))).toEqual(c.aria);
  });

  test('a removed default leaves the submitted defaults, together with what belongs to it', () => {
    const defaults = { day: '2026-03-05', time: '09:00', context: 'place:home', project: 'project:garden', about: 'x' };
    expect(effectiveDefaults(defaults, { day: true, context: false })).toEqual({
      context: 'place:home',
      project: 'project:garden',
      about: 'x',
    });
    expect(effectiveDefaults(defaults, { day: false, context: true })).toEqual({
      day: '2026-03-05',
      time: '09:00',
      about: 'x',
    });
  });

  test('the highlight layer keeps every character of the text in order', () => {
    const text = 'Call Ana tomorrow 9:00';
    const pieces = highlightPieces(text, [
      { start: 9, end: 17, kind: 'day' },
      { start: 18, end: 22, kind: 'time' },
    ]);
    expect(pieces.map((p) => p.text).join('')).toBe(text);
    expect(pieces.filter((p) => p.kind !== null).map((p) => p.text)).toEqual(['tomorrow', '9:00']);
  });
});

interface SwipeCase {
  name: string;
  handlers: { right: boolean; left: boolean };
  events: (['press', number, number, number] | ['move', number, number, number] | ['release', number])[];
  phase: string;
  offset?: number;
  armed: Side | null;
  action: Side | null;
}

describe('swipe decisions', () => {
  test.each((table('swipe.json') as { cases: SwipeCase[] }).cases)('$name', (c) => {
    const tracker = new SwipeTracker({ ...c.handlers, longPress: false });
    let action: Side | null = null;
    for (const event of c.events) {
      if (event[0] === 'press') tracker.press(event[1], event[2], event[3]);
      else if (event[0] === 'move') tracker.move(event[1], event[2], event[3]);
      else {
        // The state just before the release is what the row shows.
        expect(tracker.phase).toBe(c.phase);
        expect(tracker.armed).toBe(c.armed);
        if (c.offset !== undefined) expect(tracker.offset).toBe(c.offset);
        action = tracker.release(event[1]);
      }
    }
    expect(action).toBe(c.action);
    expect(tracker.phase).toBe('idle');
  });

  test('a click right after a swipe or a scroll is swallowed, a later one is not', () => {
    const tracker = new SwipeTracker({ right: true, left: true, longPress: false });
    tracker.press(0, 0, 0);
    tracker.move(0, 40, 20);
    tracker.release(100);
    expect(tracker.phase).toBe('idle');
    expect(tracker.swallowClick(540)).toBe(true);
    expect(tracker.swallowClick(560)).toBe(false);
  });

  test('a long press is due after 400 ms of holding, and the click after it is swallowed once', () => {
    const tracker = new SwipeTracker({ right: true, left: true, longPress: true });
    tracker.press(0, 0, 0);
    expect(tracker.longPressDue(399)).toBe(false);
    expect(tracker.longPressDue(400)).toBe(true);
    tracker.longPressed();
    expect(tracker.swallowClick(5000)).toBe(true);
    expect(tracker.swallowClick(5001)).toBe(false);
  });

  test('a moved press has no long press, and a second press is ignored while one is tracked', () => {
    const tracker = new SwipeTracker({ right: true, left: true, longPress: true });
    expect(tracker.press(0, 0, 0)).toBe(true);
    expect(tracker.press(5, 5, 10)).toBe(false);
    tracker.move(0, 30, 50);
    expect(tracker.longPressDue(500)).toBe(false);
  });
});

describe('row and card rules', () => {
  test.each([
    ['Ana Novak', 'AN'],
    ['ana', 'A'],
    ['Mira van der Berg', 'MV'],
    ['  Žan   Kos ', 'ŽK'],
    ['', '?'],
    ['   ', '?'],
  ])('initials of %j are %j', (title, initials) => {
    expect(initialsOf(title)).toBe(initials);
  });

  test('a context colour is its own, else stable for its id and from the palette', () => {
    expect(colourOf({ id: 'project:a', color: 'teal' })).toBe('teal');
    const first = colourOf({ id: 'project:01hzy' });
    expect(colourOf({ id: 'project:01hzy' })).toBe(first);
    expect(['blue', 'plum', 'crimson', 'brown', 'teal', 'orange']).toContain(first);
  });

  test.each([
    [{ done: null, status: 'todo', day: '2026-03-04' }, false, 'overdue'],
    [{ done: null, status: 'waiting', day: '2026-03-05' }, false, undefined],
    [{ done: '2026-03-01T10:00:00', status: 'done', day: '2026-03-01' }, false, 'done'],
    [{ done: null, status: 'todo', day: '2026-03-04' }, true, 'open'],
  ] as const)('row state of %j (expanded %j) is %j', (view, expanded, state) => {
    expect(rowState(view, '2026-03-05', expanded)).toBe(state);
  });

  test('the card label leaves out what is missing', () => {
    expect(joinLabel(['Call Ana', 'To do', 'Tomorrow 09:00', undefined, false])).toBe(
      'Call Ana, To do, Tomorrow 09:00',
    );
  });

  const nothing = () => undefined;
  const noop = { edit: nothing, snooze: nothing, unplan: nothing, openCalendar: nothing, remove: nothing };
  const choices = [
    { key: 'tomorrow', label: 'Tomorrow 09:00' },
    { key: 'next-week', label: 'Next week' },
  ];

  test('the row menu offers every entry for a planned todo of this system', () => {
    const items = rowMenuItems(
      { todo: { id: 'item:a', text: 'A', day: '2026-03-06' }, outside: false, snoozeChoices: choices },
      noop,
    );
    expect(items.map((i) => (i.separator === true ? '—' : i.label))).toEqual([
      'Edit',
      'Snooze · Tomorrow 09:00',
      'Snooze · Next week',
      'Remove date',
      'Open in calendar',
      '—',
      'Delete',
    ]);
    expect(items.find((i) => i.id === 'delete')).toMatchObject({ danger: true, kbd: 'mod+backspace' });
  });

  test('an outside calendar’s todo can be opened in the calendar but neither unplanned nor deleted', () => {
    const items = rowMenuItems(
      { todo: { id: 'item:a', text: 'A', day: '2026-03-06' }, outside: true, snoozeChoices: [] },
      noop,
    );
    expect(items.map((i) => i.label)).toEqual(['Edit', 'Open in calendar']);
  });

  test('a todo without a day has neither Remove date nor Open in calendar', () => {
    const items = rowMenuItems({ todo: { id: 'item:a', text: 'A' }, outside: false, snoozeChoices: [] }, noop);
    expect(items.map((i) => i.id)).toEqual(['edit', 'sep', 'delete']);
  });
});

describe('collapsing an expanded row', () => {
  const base = { id: 'item:a', text: 'Call Ana', notes: 'old', draftText: 'Call Ana', draftNotes: 'old' };

  test('an emptied text keeps the old one and writes nothing', () => {
    expect(editorWrites({ ...base, draftText: '   ' })).toEqual([]);
  });

  test('a changed text and note are written, the text trimmed, the note through the notes property', () => {
    expect(editorWrites({ ...base, draftText: ' Call Ana today ', draftNotes: '' })).toEqual([
      { op: 'todo.edit', args: { id: 'item:a', text: 'Call Ana today' }, failure: TITLE_SAVE_FAILED },
      { op: 'prop.set', args: { id: 'item:a', key: 'notes', value: '' }, failure: NOTES_SAVE_FAILED },
    ]);
  });

  test('a refused write stops the save and names what could not be saved', async () => {
    const calls: string[] = [];
    const outcome = await saveEditor(
      {
        dispatch: (op, _args, options) => {
          calls.push(op);
          if (op === 'prop.set') options?.onError?.({ code: 'invalid', message: 'Nope' });
          return Promise.resolve(undefined);
        },
      },
      { ...base, draftText: 'New', draftNotes: 'new' },
    );
    expect(calls).toEqual(['todo.edit', 'prop.set']);
    expect(outcome).toEqual({ failed: 'Could not save the task notes', message: 'Nope' });
  });
});
