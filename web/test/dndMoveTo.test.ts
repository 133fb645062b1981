// @vitest-environment jsdom
// "Move to…": its title, which targets offer entries, their grouping and
// refusals, the empty menu, and that picking an entry runs the same drop a
// pointer would.

import { describe, expect, test } from 'vitest';
import { DragEngine, type DndHost } from '../src/ui/dnd/engine.ts';
import type { DropOp, DropTarget, MoveEntry } from '../src/ui/dnd/model.ts';
import { NOTHING_TO_MOVE_TO, moveChoices, moveToItems, moveToTitle, openMoveTo } from '../src/ui/dnd/moveTo.ts';
import type { MenuItem } from '../src/ui/menuModel.ts';

const todo = ['item', 'todo'];
const event = ['item', 'event'];

describe('the title', () => {
  test.each([
    { title: 'Buy milk', kinds: [todo], text: 'Move Buy milk to…' },
    {
      title: 'A todo whose title runs on well past the cut',
      kinds: [todo],
      text: 'Move A todo whose title runs on well… to…',
    },
    { title: 'x', kinds: [todo, todo], text: 'Move 2 todos to…' },
    { title: 'x', kinds: [event, event, event], text: 'Move 3 events to…' },
    { title: 'x', kinds: [todo, event], text: 'Move 2 items to…' },
  ])('$text', ({ title, kinds, text }) => {
    expect(moveToTitle(title, kinds)).toBe(text);
  });
});

function target(id: string, accepts: string[], entries: MoveEntry[], refuse: Record<string, string> = {}): DropTarget {
  return {
    id,
    accepts,
    can: (_ids, position) => refuse[position.key] ?? null,
    label: (_ids, position) => `to ${position.key}`,
    targets: () => entries,
    ops: (ids, position): DropOp[] => ids.map((i) => ({ op: 'todo.move', args: { id: i, key: position.key } })),
    done: () => '',
  };
}

const column = target('column', ['todo'], [{ position: { key: 'status:doing' }, label: 'Doing', group: 'Status' }]);
const nav = target(
  'nav',
  ['todo'],
  [
    { position: { key: 'nav:anytime' }, label: 'No date', group: 'When', refusal: 'Already there' },
    { position: { key: 'nav:today' }, label: 'Today', group: 'When' },
  ],
);
const list = target('list', ['todo'], [{ position: { key: 'project:' }, label: 'No project', group: 'Projects' }], {
  'project:': 'Already there',
});
const calendar = target(
  'calendar',
  ['event'],
  [{ position: { key: 'day:2026-12-17' }, label: 'Thursday', group: 'Days' }],
);

describe('the entries', () => {
  test('come from the targets that take every record, grouped, refused ones disabled with the reason', () => {
    const choices = moveChoices([nav, calendar, column, list], ['a'], [todo], null);
    const items = moveToItems(choices, () => undefined).map(({ label, group, disabled }) => ({
      label,
      group,
      disabled,
    }));
    expect(items).toEqual([
      { label: 'When', group: true, disabled: undefined },
      { label: 'No date', group: undefined, disabled: 'Already there' },
      { label: 'Today', group: undefined, disabled: undefined },
      { label: 'Status', group: true, disabled: undefined },
      { label: 'Doing', group: undefined, disabled: undefined },
      { label: 'Projects', group: true, disabled: undefined },
      { label: 'No project', group: undefined, disabled: 'Already there' },
    ]);
  });

  test('with none, the menu reads “No match.”, disabled with its reason', () => {
    expect(moveToItems(moveChoices([calendar], ['a'], [todo], null), () => undefined)).toEqual([
      { id: 'none', label: 'No match.', disabled: NOTHING_TO_MOVE_TO },
    ]);
  });

  test('picking an entry runs the drop of the records there', async () => {
    const ran: { ops: readonly DropOp[]; done: string }[] = [];
    const host: DndHost = {
      state: () => null,
      context: () => ({ state: null, today: '2026-12-16', now: '2026-12-16T10:00:00', newId: (t) => `${t}:n` }),
      kindsOf: () => todo,
      titleOf: (id) => `Todo ${id}`,
      run: (ops, done) => {
        ran.push({ ops, done });
        return Promise.resolve(true);
      },
      toast: () => undefined,
      touchEnabled: () => false,
    };
    const engine = new DragEngine(host, document);
    engine.register(nav);
    let shown: { items: MenuItem[]; title: string } | null = null;
    openMoveTo(
      {
        engine,
        kindsOf: () => todo,
        titleOf: (id) => `Todo ${id}`,
        state: () => null,
        open: (_at, items, title) => (shown = { items, title }),
      },
      ['a', 'b'],
    );
    expect(shown).not.toBeNull();
    const { items, title } = shown as unknown as { items: MenuItem[]; title: string };
    expect(title).toBe('Move 2 todos to…');
    items.find((i) => i.label === 'Today')?.run?.();
    await Promise.resolve();
    expect(ran).toEqual([
      {
        ops: [
          { op: 'todo.move', args: { id: 'a', key: 'nav:today' } },
          { op: 'todo.move', args: { id: 'b', key: 'nav:today' } },
        ],
        done: '',
      },
    ]);
  });
});
