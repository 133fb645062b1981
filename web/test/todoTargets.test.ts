// @vitest-environment jsdom
// The Todos page's drop targets against the real core and the drop vault of
// the shared page cases: where a pointer over the list, a board column or a
// navigation entry lands, and what the core makes of it (operations, hover
// label, done text, refusal); and which "Move to…" entries each target offers
// for the layout shown.

import { readFileSync } from 'node:fs';
import path from 'node:path';
import { beforeAll, describe, expect, test } from 'vitest';
import type { CoreClient } from '../src/core/client.ts';
import {
  COLUMN_TARGET,
  LIST_TARGET,
  NAV_TARGET,
  todoTargets,
  type TodoPosition,
} from '../src/time/todos/dnd/todoTargets.ts';
import type { DropTarget, OpsContext } from '../src/ui/dnd/model.ts';
import { loadTestClient, repoRoot } from './coreModule.ts';

const TODAY = '2026-03-05';
const NOW = '2026-03-05T12:00:00';

interface Case {
  name: string;
  request: { cmd: string; doc?: unknown };
}

let core: CoreClient;
let layout: 'list' | 'board' = 'list';
let targets: Map<string, DropTarget>;

beforeAll(async () => {
  core = await loadTestClient();
  const file = path.join(repoRoot, 'core/tests/cases/todos_page.json');
  const { cases } = JSON.parse(readFileSync(file, 'utf8')) as { cases: Case[] };
  const load = cases.find((c) => c.name === 'the drop vault loads');
  if (load === undefined) throw new Error('no drop vault in the page cases');
  const answer = core.call(load.request);
  if (!answer.ok) throw new Error(answer.error.message);
  targets = new Map(
    todoTargets({ core, clock: () => ({ today: TODAY, now: NOW }), layout: () => layout }).map((t) => [t.id, t]),
  );
});

function target(id: string): DropTarget {
  const found = targets.get(id);
  if (found === undefined) throw new Error(`no target ${id}`);
  return found;
}

function boxed<T extends HTMLElement>(el: T, top: number, height: number): T {
  el.getBoundingClientRect = () =>
    ({ top, bottom: top + height, left: 0, right: 300, width: 300, height, x: 0, y: top }) as DOMRect;
  return el;
}

/**
 * The list as the page draws it: flat entries, headers anchoring their
 * group's drop key. Today (y 0) holds a and b, Overdue (y 60) late1,
 * Tomorrow (y 100) tom; each entry 20 px high.
 */
function drawList(): HTMLElement {
  const list = document.createElement('div');
  list.dataset.drop = LIST_TARGET;
  const groups: [string, string, string[]][] = [
    ['today', `day:${TODAY}`, ['item:a', 'item:b']],
    ['overdue', 'keep:overdue', ['item:late1']],
    ['tomorrow', 'day:2026-03-06', ['item:tom']],
  ];
  let y = 0;
  for (const [key, drop, ids] of groups) {
    const head = boxed(document.createElement('div'), y, 20);
    head.dataset.dropAnchor = drop;
    head.dataset.dropGroup = key;
    list.appendChild(head);
    y += 20;
    for (const id of ids) {
      const row = boxed(document.createElement('div'), y, 20);
      row.dataset.dragId = id;
      row.dataset.dropGroup = key;
      list.appendChild(row);
      y += 20;
    }
  }
  document.body.replaceChildren(list);
  return list;
}

const context = (state: unknown): OpsContext => ({ state, today: TODAY, now: NOW, newId: (t) => `${t}:n` });

describe('the list target', () => {
  test.each([
    {
      name: 'two todos of Today onto Tomorrow plan both as one change',
      y: 135,
      ids: ['item:a', 'item:b'],
      position: { key: 'day:2026-03-06', after: 'item:tom', before: null, from: 'today' },
      refusal: null,
      label: 'Plan for Fri 6. 3. 2026',
      ops: ['todo.plan', 'todo.plan'],
      done: 'Planned 2 todos · Fri 6. 3. 2026',
    },
    {
      name: 'a todo of Today into Overdue is refused',
      y: 85,
      ids: ['item:a'],
      position: { key: 'keep:overdue', after: null, before: 'item:late1', from: 'today' },
      refusal: 'This group takes no drops',
      label: '',
      ops: [],
      done: '',
    },
    {
      name: 'a todo above its own group’s first row reorders it there',
      y: 25,
      ids: ['item:b'],
      position: { key: `day:${TODAY}`, after: null, before: 'item:a', from: 'today' },
      refusal: null,
      label: '',
      ops: ['todo.move'],
      done: '',
    },
    {
      name: 'above the first header the first group takes the drop; rows of two groups name no source',
      y: -10,
      ids: ['item:a', 'item:tom'],
      position: { key: `day:${TODAY}`, after: null, before: 'item:b' },
      refusal: null,
      label: 'Plan for Thu 5. 3. 2026',
      ops: ['todo.move', 'todo.plan'],
      done: 'Planned 2 todos · Thu 5. 3. 2026',
    },
  ])('$name', ({ y, ids, position, refusal, label, ops, done }) => {
    const list = drawList();
    const t = target(LIST_TARGET);
    const at = t.locate?.(list, 10, y, { ids }) as TodoPosition;
    expect(at).toEqual(position);
    const state = {};
    expect(t.can(ids, at, state)).toBe(refusal);
    expect(t.label(ids, at, state)).toBe(label);
    expect(t.ops(ids, at, context(state)).map((o) => o.op)).toEqual(ops);
    expect(t.done(ids.length, at, context(state))).toBe(done);
  });
});

describe('the board column and navigation targets', () => {
  test('the Done column completes without a place among its cards; another column places among them', () => {
    const done = boxed(document.createElement('section'), 0, 100);
    done.dataset.dropKey = 'done';
    const card = boxed(document.createElement('div'), 20, 40);
    card.dataset.dragId = 'item:fin';
    done.appendChild(card);
    expect(target(COLUMN_TARGET).locate?.(done, 10, 30, { ids: ['item:a'] })).toEqual({ key: 'done' });
    done.dataset.dropKey = 'status:waiting';
    expect(target(COLUMN_TARGET).locate?.(done, 10, 30, { ids: ['item:a'] })).toEqual({
      key: 'status:waiting',
      after: null,
      before: 'item:fin',
    });
  });

  test('a navigation entry gives its key; the core refuses entries other than Today, Anytime and projects', () => {
    const entry = document.createElement('a');
    entry.dataset.dropKey = 'nav:upcoming';
    const nav = target(NAV_TARGET);
    const at = nav.locate?.(entry, 0, 0, { ids: ['item:a'] });
    expect(at).toEqual({ key: 'nav:upcoming' });
    expect(nav.can(['item:a'], { key: 'nav:upcoming' }, {})).toBe('Drop on a project, Today or Anytime');
    expect(nav.label(['item:tom'], { key: 'nav:today' }, {})).toBe('Plan for Today');
  });
});

describe('Move to… entries', () => {
  const offered = (ids: string[]) =>
    [COLUMN_TARGET, LIST_TARGET, NAV_TARGET].flatMap((id) =>
      (target(id).targets?.(ids, null) ?? []).map((e) => [e.group, e.label, e.refusal ?? null]),
    );

  test('the list offers projects that are not done and the When entries', () => {
    layout = 'list';
    expect(offered(['item:proj'])).toEqual([
      ['Projects', 'No project', null],
      ['Projects', 'Roof repair', 'Already there'],
      ['Projects', 'Roof repair and chimney work', null],
      ['Projects', 'Garden', null],
      ['When', 'No date', 'Already there'],
      ['When', 'Today', null],
    ]);
  });

  test('the board offers the statuses instead of the projects', () => {
    layout = 'board';
    expect(offered(['item:a']).map(([group, label]) => `${String(group)}: ${String(label)}`)).toEqual([
      'Status: To do',
      'Status: Doing',
      'Status: Waiting',
      'Status: Done',
      'When: No date',
      'When: Today',
    ]);
  });
});
