// The Todos page's own rules: what an address names and the notice when it
// names nothing, grouping, layout and sort from the address and the stored
// preferences, quick-add defaults and empty states, the navigation column's
// placement, the page keys, and which list entries are drawn.

import { describe, expect, test } from 'vitest';
import { boardColumnsOf } from '../src/time/todos/board/TodoBoard.tsx';
import { listEntriesOf } from '../src/time/todos/list/TodoList.tsx';
import { topsOf, windowOf } from '../src/time/todos/list/virtual.ts';
import { pageKeyOf, rowKeyOf, type KeyPress } from '../src/time/todos/pageKeys.ts';
import { readPage, TodoCache, type TodoGroup } from '../src/time/todos/todosData.ts';
import {
  contextView,
  emptyStateOf,
  fixedView,
  groupingOf,
  layoutOf,
  navContextsOf,
  navModeOf,
  navWidthOf,
  quickAddOf,
  resolveRoute,
  sortOf,
  sortParam,
  type ContextRecord,
  type RouteLookup,
} from '../src/time/todos/todosModel.ts';

const roof: ContextRecord = {
  id: 'project:roof',
  type: 'project',
  slug: 'roof',
  title: 'Roof repair',
  status: 'Active',
};
const home: ContextRecord = { id: 'place:home', type: 'place', slug: 'home', title: 'Home' };

const lookup: RouteLookup = {
  contextBySlug: (type, slug) => [roof, home].find((r) => r.type === type && r.slug === slug) ?? null,
  todo: (id) => (id === 'todo:open1' ? { done: false } : id === 'item:done1' ? { done: true } : null),
};

describe('what an address names', () => {
  const cases: [string, Record<string, string>, { key: string; focus?: string; notice?: string; replace?: string }][] =
    [
      ['All', { view: 'all' }, { key: 'all' }],
      ['a fixed view', { view: 'upcoming' }, { key: 'upcoming' }],
      ['a project by slug', { view: 'project', slug: 'roof' }, { key: 'p:project:roof' }],
      ['a place by slug', { view: 'place', slug: 'home' }, { key: 'at:place:home' }],
      [
        'a missing project',
        { view: 'project', slug: 'attic' },
        { key: 'all', notice: "There's no project ‘attic’. Showing all todos." },
      ],
      [
        'a missing place',
        { view: 'place', slug: 'cabin' },
        { key: 'all', notice: "There's no place ‘cabin’. Showing all todos." },
      ],
      ['an open todo opens All with it focused', { view: 'all', todo: 'open1' }, { key: 'all', focus: 'todo:open1' }],
      ['a done todo opens Done', { view: 'all', todo: 'done1' }, { key: 'done', focus: 'item:done1' }],
      [
        'a todo that no longer exists',
        { view: 'all', todo: 'gone' },
        { key: 'all', notice: 'That todo no longer exists. Showing all todos.', replace: '#/todos' },
      ],
    ];
  test.each(cases)('%s', (_, params, want) => {
    const got = resolveRoute(params, lookup);
    expect({
      key: got.view.key,
      ...(got.focus === undefined ? {} : { focus: got.focus }),
      ...(got.notice === undefined ? {} : { notice: got.notice }),
      ...(got.replace === undefined ? {} : { replace: got.replace }),
    }).toEqual(want);
  });
});

describe('grouping, layout and sort', () => {
  test('the address names the grouping first, then the stored one, then the default of the kind', () => {
    const stored = { today: 'project', all: 'bogus' };
    expect(groupingOf(fixedView('today'), 'status', stored)).toBe('status');
    expect(groupingOf(fixedView('today'), null, stored)).toBe('project');
    expect(groupingOf(fixedView('today'), 'completed', stored)).toBe('project');
    expect(groupingOf(fixedView('all'), null, stored)).toBe('project');
    expect(groupingOf(fixedView('upcoming'), null, null)).toBe('day');
    expect(groupingOf(fixedView('anytime'), null, {})).toBe('project');
    expect(groupingOf(contextView(roof), null, {})).toBe('status');
    expect(groupingOf(contextView(home), null, {})).toBe('status');
    // Done always groups by the day of completion.
    expect(groupingOf(fixedView('done'), 'day', { done: 'none' })).toBe('completed');
  });

  test('Done and phones use the list; others the stored layout, the list by default', () => {
    const stored = { today: 'board', done: 'board', upcoming: 'grid' };
    expect(layoutOf(fixedView('today'), stored, false)).toBe('board');
    expect(layoutOf(fixedView('today'), stored, true)).toBe('list');
    expect(layoutOf(fixedView('done'), stored, false)).toBe('list');
    expect(layoutOf(fixedView('upcoming'), stored, false)).toBe('list');
    expect(layoutOf(fixedView('all'), undefined, false)).toBe('list');
  });

  const sorts: [string | null, { field: string; desc: boolean }, string | null][] = [
    [null, { field: 'manual', desc: false }, null],
    ['title', { field: 'title', desc: false }, 'title'],
    ['-deadline', { field: 'deadline', desc: true }, '-deadline'],
    ['-manual', { field: 'manual', desc: false }, null],
    ['size', { field: 'manual', desc: false }, null],
  ];
  test.each(sorts)('the sort %s', (param, want, back) => {
    const sort = sortOf(param);
    expect(sort).toEqual(want);
    expect(sortParam(sort)).toBe(back);
  });
});

describe('quick add and empty states', () => {
  test('each view adds with its own defaults and placeholder; Done has no field', () => {
    const T = '2026-03-05';
    const N = '2026-03-06';
    expect(quickAddOf(fixedView('today'), T, N)).toEqual({
      placeholder: 'Add a todo for today…',
      defaults: { day: T },
    });
    expect(quickAddOf(fixedView('upcoming'), T, N)).toEqual({
      placeholder: 'Add a todo for tomorrow…',
      defaults: { day: N },
    });
    expect(quickAddOf(contextView(roof), T, N)).toEqual({
      placeholder: 'Add a todo to Roof repair…',
      defaults: { context: 'project:roof' },
    });
    expect(quickAddOf(contextView(home), T, N)).toEqual({
      placeholder: 'Add a todo for Home…',
      defaults: { context: 'place:home' },
    });
    expect(quickAddOf(fixedView('anytime'), T, N)).toEqual({ placeholder: 'Add a todo…', defaults: {} });
    expect(quickAddOf(fixedView('done'), T, N)).toBeNull();
  });

  const empties: [string, ReturnType<typeof fixedView>, ReturnType<typeof emptyStateOf>][] = [
    ['all', fixedView('all'), { text: 'No open todos.', action: { label: 'Add one', add: true } }],
    [
      'today',
      fixedView('today'),
      { text: 'Nothing for today.', action: { label: 'Pick something from Anytime ›', href: '#/todos/anytime' } },
    ],
    [
      'upcoming',
      fixedView('upcoming'),
      { text: 'Nothing planned ahead.', action: { label: 'Anytime ›', href: '#/todos/anytime' } },
    ],
    [
      'anytime',
      fixedView('anytime'),
      { text: 'Every todo has a day.', action: { label: 'All todos ›', href: '#/todos' } },
    ],
    ['done', fixedView('done'), { text: 'Nothing done yet.', action: null }],
    ['project', contextView(roof), { text: 'No open todos in Roof repair.', action: { label: 'Add one', add: true } }],
    ['place', contextView(home), { text: 'No open todos for Home.', action: { label: 'Add one', add: true } }],
  ];
  test.each(empties)('the empty %s view', (_, view, want) => {
    expect(emptyStateOf(view)).toEqual(want);
  });
});

describe('the navigation column', () => {
  test('floats under 1000 px or when less than 480 px would stay beside it; hidden on phones', () => {
    expect(navModeOf(1280, 232, false)).toBe('docked');
    expect(navModeOf(999, 232, false)).toBe('floating');
    expect(navModeOf(1000, 232, false)).toBe('docked');
    // 1000 − 360 leaves 640 px; a column wider than the window less 480 px floats.
    expect(navModeOf(1000, 521, false)).toBe('floating');
    expect(navModeOf(1600, 232, true)).toBe('hidden');
  });

  test('the width comes from the panes preference, within its bounds', () => {
    expect(navWidthOf(undefined)).toEqual({ width: 232, collapsed: false });
    expect(navWidthOf({ todosNav: { size: 90 } })).toEqual({ width: 180, collapsed: false });
    expect(navWidthOf({ todosNav: { size: 300, collapsed: true } })).toEqual({ width: 300, collapsed: true });
    expect(navWidthOf({ todosNav: { size: 'wide' } })).toEqual({ width: 232, collapsed: false });
  });

  test('projects split by status and places, archived ones left out, each by Slovenian title', () => {
    const compare = new Intl.Collator('sl').compare;
    const p = (id: string, title: string, status?: string, archived: unknown = null): ContextRecord => ({
      id: `project:${id}`,
      type: 'project',
      slug: id,
      title,
      ...(status === undefined ? {} : { status }),
      archived,
    });
    const got = navContextsOf(
      [
        p('z', 'Žaga'),
        p('c', 'Čebele'),
        p('d', 'Drva'),
        p('o', 'Okna', 'Paused'),
        p('k', 'Klet', 'Done'),
        p('a', 'Arhiv', 'Active', '2026-01-01T00:00:00'),
        home,
      ],
      compare,
    );
    expect(got.active.map((r) => r.title)).toEqual(['Čebele', 'Drva', 'Žaga']);
    expect(got.paused.map((r) => r.title)).toEqual(['Okna']);
    expect(got.done.map((r) => r.title)).toEqual(['Klet']);
    expect(got.places.map((r) => r.title)).toEqual(['Home']);
  });
});

describe('keys', () => {
  const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({
    key,
    shiftKey: false,
    altKey: false,
    ctrlKey: false,
    metaKey: false,
    ...mods,
  });
  const pageKeys: [KeyPress, string | null][] = [
    [press('n'), 'quick-add'],
    [press('c'), 'new-project'],
    [press('1'), 'layout-list'],
    [press('2'), 'layout-board'],
    [press('j'), 'first-row'],
    [press('V', { shiftKey: true }), 'group-sort'],
    [press('e'), 'rename'],
    [press('f'), 'filter'],
    [press('/'), 'search'],
    [press('n', { ctrlKey: true }), null],
    [press('N', { shiftKey: true }), null],
  ];
  test.each(pageKeys)('page key %o', (e, want) => {
    expect(pageKeyOf(e)).toBe(want);
  });

  const rowKeys: [KeyPress, boolean, string | null][] = [
    [press('j'), false, 'next'],
    [press('ArrowDown'), false, 'next'],
    [press('k'), false, 'previous'],
    [press('ArrowUp'), false, 'previous'],
    [press('ArrowUp', { altKey: true }), false, 'up'],
    [press('ArrowDown', { ctrlKey: true }), false, 'down'],
    [press('ArrowDown', { metaKey: true }), true, 'down'],
    // Ctrl is not the mod key on Apple platforms.
    [press('ArrowDown', { ctrlKey: true }), true, null],
    [press('ArrowUp', { altKey: true, shiftKey: true }), false, 'top'],
    [press('ArrowDown', { altKey: true, shiftKey: true }), false, 'bottom'],
    [press('Backspace', { ctrlKey: true }), false, 'delete'],
    [press('Backspace'), false, null],
    [press('F10', { shiftKey: true }), false, 'menu'],
    [press('ContextMenu'), false, 'menu'],
    [press('.'), false, 'menu'],
    [press('Enter'), false, 'open'],
    [press('d'), false, 'toggle'],
    [press('m'), false, 'move-to'],
    [press('w'), false, 'when'],
    [press('h'), false, 'snooze'],
    [press('e'), false, 'edit'],
    [press('ArrowLeft'), false, 'left'],
  ];
  test.each(rowKeys)('row key %o (mac %s)', (e, mac, want) => {
    expect(rowKeyOf(e, mac)).toBe(want);
  });
});

const group = (key: string, ids: string[], extra: Partial<TodoGroup> = {}): TodoGroup => ({
  key,
  label: key,
  ids,
  drop: `keep:${key}`,
  count: ids.length,
  countText: String(ids.length),
  danger: false,
  collapsed: false,
  link: null,
  older: false,
  ...extra,
});

describe('list entries and the drawn window', () => {
  test('collapsed groups show only their header; older groups wait behind one "Show older"', () => {
    const groups = [
      group('today', ['item:a', 'item:b']),
      group('done', ['item:c'], { collapsed: true }),
      group('2026-01-02', ['item:d'], { older: true }),
      group('2026-01-01', ['item:e'], { older: true }),
    ];
    const keys = (showOlder: boolean) =>
      listEntriesOf(groups, (g) => g.collapsed, showOlder).map((e) => (e.kind === 'row' ? e.id : `${e.kind}:${e.key}`));
    expect(keys(false)).toEqual(['header:h:today', 'item:a', 'item:b', 'header:h:done', 'older:older']);
    expect(keys(true)).toEqual([
      'header:h:today',
      'item:a',
      'item:b',
      'header:h:done',
      'header:h:2026-01-02',
      'item:d',
      'header:h:2026-01-01',
      'item:e',
    ]);
  });

  test('only entries near the viewport are drawn, spacers standing for the rest', () => {
    const tops = topsOf(new Array<number>(5000).fill(40));
    expect(tops[5000]).toBe(200_000);
    const top = windowOf(tops, 0, 800, 200);
    expect(top).toEqual({ start: 0, end: 26, before: 0, after: (5000 - 26) * 40 });
    const middle = windowOf(tops, 100_000, 800, 200);
    expect(middle.start).toBe(2495);
    expect(middle.end).toBe(2526);
    expect(middle.before + (middle.end - middle.start) * 40 + middle.after).toBe(200_000);
    expect(windowOf(topsOf([]), 0, 800, 200)).toEqual({ start: 0, end: 0, before: 0, after: 0 });
  });

  test('entries of mixed heights are found by their tops', () => {
    const tops = topsOf([36, 40, 120, 40]);
    expect(tops).toEqual([0, 36, 76, 196, 236]);
    expect(windowOf(tops, 80, 50, 0)).toEqual({ start: 2, end: 3, before: 76, after: 40 });
  });
});

describe('board columns', () => {
  test('the four statuses in their order, an empty column for a status without todos', () => {
    const cols = boardColumnsOf([group('doing', ['item:x']), group('todo', ['item:y', 'item:z'])]);
    expect(cols.map((c) => [c.status, c.label, c.ids])).toEqual([
      ['todo', 'To do', ['item:y', 'item:z']],
      ['doing', 'Doing', ['item:x']],
      ['waiting', 'Waiting', []],
      ['done', 'Done', []],
    ]);
  });
});

describe('the todos read for drawn rows', () => {
  /** A core stand-in answering `todos.views` from a table it can be told to change; counts the calls. */
  function fakeCore(todos: Map<string, Record<string, unknown>>) {
    const calls: string[][] = [];
    const core = {
      call: (request: object) => {
        const { ids } = request as { ids: string[] };
        calls.push(ids);
        // Each answer is read anew, as the core's JSON is.
        return { ok: true, values: ids.map((id) => structuredClone(todos.get(id) ?? null)) } as never;
      },
    };
    return { core, calls };
  }

  test('a todo unchanged by a new state keeps its object, so its memoised row is not drawn again', () => {
    const table = new Map<string, Record<string, unknown>>([
      ['todo:a', { id: 'todo:a', text: 'Buy paint', updated: '2026-12-15T10:00:00' }],
      ['todo:b', { id: 'todo:b', text: 'Fix gate', updated: '2026-12-15T10:00:00' }],
    ]);
    const { core, calls } = fakeCore(table);
    const cache = new TodoCache(core);
    const first = {};
    cache.sync(first, '2026-12-15');
    cache.prefetch(['todo:a', 'todo:b', 'todo:gone']);
    const a = cache.get('todo:a');
    const b = cache.get('todo:b');
    expect(a?.text).toBe('Buy paint');
    expect(cache.get('todo:gone')).toBeUndefined();
    // Already read for this state: no second call.
    cache.prefetch(['todo:a']);
    expect(calls).toHaveLength(1);

    table.set('todo:b', {
      id: 'todo:b',
      text: 'Fix gate',
      done: '2026-12-15T10:05:00',
      updated: '2026-12-15T10:05:00',
    });
    cache.sync({}, '2026-12-15');
    cache.prefetch(['todo:a', 'todo:b']);
    expect(calls).toHaveLength(2);
    expect(cache.get('todo:a')).toBe(a);
    expect(cache.get('todo:b')).not.toBe(b);
    expect(cache.get('todo:b')?.done).toBe('2026-12-15T10:05:00');

    // A new day reads every todo afresh: their labels depend on it.
    cache.sync({}, '2026-12-16');
    cache.prefetch(['todo:a']);
    expect(cache.get('todo:a')).not.toBe(a);
    expect(cache.get('todo:a')).toEqual(a);
  });
});

describe('the groups read again after a change', () => {
  const query = { view: 'all', today: '2026-12-15', now: '2026-12-15T10:00:00' } as never;
  const group = (key: string, ids: string[], extra: Record<string, unknown> = {}) => ({
    key,
    label: key,
    ids,
    drop: `keep:${key}`,
    count: ids.length,
    ...extra,
  });
  /** A core stand-in answering `todos.page` with the groups it is given, read anew each time. */
  function pages(...answers: unknown[][]) {
    let next = 0;
    return { call: () => ({ ok: true, groups: structuredClone(answers[next++]) }) as never };
  }

  test.each([
    {
      name: 'nothing changed: the previous answer itself',
      after: [group('a', ['t1', 't2']), group('b', ['t3'])],
      kept: ['a', 'b'],
      same: true,
    },
    {
      name: 'a todo left one group for another: only the other groups are kept',
      after: [group('a', ['t1']), group('b', ['t3']), group('done', ['t2'])],
      kept: ['b'],
      same: false,
    },
    {
      name: 'the same ids in another order are a change',
      after: [group('a', ['t2', 't1']), group('b', ['t3'])],
      kept: ['b'],
      same: false,
    },
    {
      name: 'a changed count text is a change',
      after: [group('a', ['t1', 't2'], { countText: '2 · overdue' }), group('b', ['t3'])],
      kept: ['b'],
      same: false,
    },
  ])('$name', ({ after, kept, same }) => {
    const core = pages([group('a', ['t1', 't2']), group('b', ['t3'])], after);
    const first = readPage(core, query);
    const second = readPage(core, query, first);
    expect(second === first).toBe(same);
    if (!first.ok || !second.ok) throw new Error('refused');
    const before = new Map<string, TodoGroup>(first.groups.map((g) => [g.key, g]));
    expect(second.groups.filter((g) => g === before.get(g.key)).map((g) => g.key)).toEqual(kept);
    expect(second.groups.map((g) => [g.key, g.ids])).toEqual(after.map((g) => [g.key, g.ids]));
  });
});
