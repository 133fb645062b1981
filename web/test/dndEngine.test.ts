// @vitest-environment jsdom
// The drag engine against a small page: two drop groups of rows, a target
// that records what it is asked, and a host that records what is run, shown
// and announced. Geometry is stubbed: each row is 20 px high.

import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { CANCELLED, DragEngine, type DndHost } from '../src/ui/dnd/engine.ts';
import type { DropOp, DropPosition, DropTarget } from '../src/ui/dnd/model.ts';

interface Page {
  engine: DragEngine;
  rows: Record<string, HTMLElement>;
  groups: Record<string, HTMLElement>;
  ran: { ops: readonly DropOp[]; done: string }[];
  toasts: string[];
  clicks: number;
  touch: boolean;
}

function rect(top: number, height: number): DOMRect {
  return { top, bottom: top + height, left: 0, right: 300, width: 300, height, x: 0, y: top, toJSON: () => ({}) };
}

/** Group "today" holds a, b, c (y 0–60); group "past" holds d (y 100–120) and refuses drops. */
function makePage(): Page {
  document.body.innerHTML = '';
  const page = { ran: [], toasts: [], clicks: 0, touch: false } as unknown as Page;
  const host: DndHost = {
    state: () => null,
    context: () => ({ state: null, today: '2026-12-16', now: '2026-12-16T10:00:00', newId: (t) => `${t}:new` }),
    kindsOf: (id) => (id === 'gone' ? null : ['todo']),
    titleOf: (id) => `Todo ${id}`,
    run: (ops, done) => {
      page.ran.push({ ops, done });
      return Promise.resolve(true);
    },
    toast: (text) => page.toasts.push(text),
    touchEnabled: () => page.touch,
  };
  const engine = new DragEngine(host);
  const target: DropTarget = {
    id: 'group',
    accepts: ['todo'],
    can: (_ids, position) => (position.key === 'keep:past' ? 'This group takes no drops' : null),
    label: (_ids, position) => `Move to ${position.key}`,
    ops: (ids, position: DropPosition) =>
      ids.map((id) => ({ op: 'todo.move', args: { id, key: position.key, after: position.after } })),
    done: (count) => (count > 1 ? `Moved ${String(count)} todos` : ''),
  };
  engine.register(target);
  engine.register({ ...target, id: 'group', can: () => 'a second registration is ignored' });
  const groups: Record<string, HTMLElement> = {};
  const rows: Record<string, HTMLElement> = {};
  const layout: [string, string, number, string[]][] = [
    ['today', 'day:2026-12-16', 0, ['a', 'b', 'c']],
    ['past', 'keep:past', 100, ['d']],
  ];
  for (const [name, key, top, ids] of layout) {
    const group = document.createElement('section');
    group.dataset.drop = 'group';
    group.dataset.dropKey = key;
    group.getBoundingClientRect = () => rect(top, ids.length * 20);
    ids.forEach((id, i) => {
      const row = document.createElement('div');
      row.innerHTML = '<input type="checkbox"><span>title</span>';
      row.getBoundingClientRect = () => rect(top + i * 20, 20);
      row.addEventListener('click', () => (page.clicks += 1));
      group.appendChild(row);
      rows[id] = row;
      engine.draggable(row, { id, group: ['a', 'b', 'c'].includes(id) && id !== 'c' ? ['a', 'b'] : [] });
    });
    document.body.appendChild(group);
    groups[name] = group;
  }
  document.elementFromPoint = (_x: number, y: number) => {
    for (const row of Object.values(rows)) {
      const r = row.getBoundingClientRect();
      if (y >= r.top && y < r.bottom) return row.querySelector('span');
    }
    return document.body;
  };
  Object.assign(page, { engine, rows, groups });
  return page;
}

function row(page: Page, id: string): HTMLElement {
  const found = page.rows[id];
  if (found === undefined) throw new Error(`no row ${id}`);
  return found;
}

function group(page: Page, name: string): HTMLElement {
  const found = page.groups[name];
  if (found === undefined) throw new Error(`no group ${name}`);
  return found;
}

function inner(element: HTMLElement, selector: string): Element {
  const found = element.querySelector(selector);
  if (found === null) throw new Error(`nothing matches ${selector}`);
  return found;
}

function pointer(type: string, target: EventTarget, x: number, y: number, pointerType = 'mouse'): void {
  const event = new Event(type, { bubbles: true, cancelable: true });
  Object.assign(event, { clientX: x, clientY: y, button: 0, pointerId: 1, pointerType });
  target.dispatchEvent(event);
}

function drag(from: HTMLElement, path: [number, number][]): void {
  const r = from.getBoundingClientRect();
  pointer('pointerdown', inner(from, 'span'), 10, r.top + 10);
  for (const [x, y] of path) pointer('pointermove', window, x, y);
}

function release(x: number, y: number, on: HTMLElement): void {
  pointer('pointerup', window, x, y);
  on.dispatchEvent(new MouseEvent('click', { bubbles: true }));
}

let spoken: string[] = [];

/** A live region that keeps every text written into it. */
function listeningRegion(): void {
  const region = document.createElement('div');
  region.setAttribute('data-dnd-live', '');
  Object.defineProperty(region, 'textContent', {
    set: (text: string) => spoken.push(text),
    get: () => spoken.at(-1) ?? '',
  });
  document.body.appendChild(region);
}

function announced(): string {
  return spoken.at(-1) ?? '';
}

describe('the drag engine', () => {
  let page: Page;
  beforeEach(() => {
    vi.useFakeTimers();
    window.requestAnimationFrame = (run) => {
      run(0);
      return 1;
    };
    page = makePage();
    spoken = [];
    listeningRegion();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  test('a press that moves 3 px and is released is a click, not a drag', () => {
    drag(row(page, 'a'), [[13, 10]]);
    expect(page.engine.state().live).toBe(false);
    release(13, 10, row(page, 'a'));
    expect(page.clicks).toBe(1);
    expect(page.ran).toEqual([]);
  });

  test('dragging a selected row moves the selection; the drop runs the target’s ops and the click is swallowed', async () => {
    drag(row(page, 'a'), [
      [10, 20],
      [10, 55],
    ]);
    expect(page.engine.state()).toMatchObject({
      live: true,
      ids: ['a', 'b'],
      what: '2 todos',
      label: 'Move to day:2026-12-16',
    });
    expect(page.engine.state().position).toEqual({ key: 'day:2026-12-16', after: 'c', before: null });
    expect(row(page, 'b').dataset.dragSource).toBe('');
    expect(group(page, 'today').dataset.dropOver).toBe('ok');
    release(10, 55, row(page, 'a'));
    await vi.runAllTimersAsync();
    expect(page.clicks).toBe(0);
    expect(page.ran).toEqual([
      {
        ops: [
          { op: 'todo.move', args: { id: 'a', key: 'day:2026-12-16', after: 'c' } },
          { op: 'todo.move', args: { id: 'b', key: 'day:2026-12-16', after: 'c' } },
        ],
        done: 'Moved 2 todos',
      },
    ]);
    expect(announced()).toBe('Moved 2 todos');
    expect(row(page, 'b').dataset.dragSource).toBeUndefined();
  });

  test('dragging an unselected row moves only it', () => {
    drag(row(page, 'c'), [[10, 30]]);
    expect(page.engine.state()).toMatchObject({ ids: ['c'], what: 'Todo c' });
    expect(spoken).toEqual(['Picked up Todo c', 'Move to day:2026-12-16']);
    pointer('pointermove', window, 10, 110);
    pointer('pointermove', window, 10, 112);
    pointer('pointermove', window, 10, 30);
    expect(spoken).toEqual([
      'Picked up Todo c',
      'Move to day:2026-12-16',
      'This group takes no drops',
      'Move to day:2026-12-16',
    ]);
  });

  test('a drop on a refusing target changes nothing, shows the refusal and flies back', async () => {
    drag(row(page, 'c'), [[10, 110]]);
    expect(page.engine.state()).toMatchObject({ refusal: 'This group takes no drops', label: '' });
    expect(group(page, 'past').dataset.dropOver).toBe('refused');
    release(10, 110, row(page, 'c'));
    expect(page.toasts).toEqual(['This group takes no drops']);
    expect(announced()).toBe(CANCELLED);
    expect(page.engine.state().returning).not.toBeNull();
    await vi.runAllTimersAsync();
    expect(page.engine.state().live).toBe(false);
    expect(page.ran).toEqual([]);
    expect(group(page, 'past').dataset.dropOver).toBeUndefined();
  });

  test('a drop outside every target cancels without a toast', async () => {
    drag(row(page, 'c'), [[10, 400]]);
    expect(page.engine.state()).toMatchObject({ live: true, target: null });
    release(10, 400, document.body);
    await vi.runAllTimersAsync();
    expect(page.toasts).toEqual([]);
    expect(announced()).toBe(CANCELLED);
    expect(page.ran).toEqual([]);
  });

  test('Escape mid-drag cancels it; later moves do nothing', async () => {
    drag(row(page, 'c'), [[10, 30]]);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    expect(page.engine.state().returning).not.toBeNull();
    pointer('pointermove', window, 10, 5);
    pointer('pointerup', window, 10, 5);
    await vi.runAllTimersAsync();
    expect(page.ran).toEqual([]);
    expect(page.engine.state().live).toBe(false);
  });

  test('a press on a control inside the row starts no drag', () => {
    const box = inner(row(page, 'a'), 'input');
    pointer('pointerdown', box, 10, 10);
    pointer('pointermove', window, 10, 40);
    expect(page.engine.state().live).toBe(false);
  });

  test('on a touch screen with long-press dragging off, no drag starts', async () => {
    pointer('pointerdown', inner(row(page, 'c'), 'span'), 10, 50, 'touch');
    await vi.advanceTimersByTimeAsync(500);
    pointer('pointermove', window, 10, 90, 'touch');
    expect(page.engine.state()).toMatchObject({ live: false, lifted: false });
    expect(page.engine.active).toBe(false);
  });

  test('with long-press dragging on, a held touch lifts and a move makes the drag live', async () => {
    page.touch = true;
    page.engine.draggable(row(page, 'c'), { id: 'c', touch: true });
    pointer('pointerdown', inner(row(page, 'c'), 'span'), 10, 50, 'touch');
    await vi.advanceTimersByTimeAsync(400);
    expect(page.engine.state()).toMatchObject({ lifted: true, live: false });
    pointer('pointermove', window, 10, 30, 'touch');
    expect(page.engine.state()).toMatchObject({ live: true, ids: ['c'], touch: true });
  });

  test('a read-only item is picked up but every drop is refused with its reason', async () => {
    page.engine.draggable(row(page, 'c'), {
      id: 'c',
      readOnly: 'Events from the outside calendar stay where they are',
    });
    drag(row(page, 'c'), [[10, 30]]);
    expect(page.engine.state()).toMatchObject({
      live: true,
      refusal: 'Events from the outside calendar stay where they are',
    });
    release(10, 30, row(page, 'c'));
    await vi.runAllTimersAsync();
    expect(page.toasts).toEqual(['Events from the outside calendar stay where they are']);
    expect(page.ran).toEqual([]);
    expect(page.clicks).toBe(0);
  });

  test('a start hook may veto a drag, or take it over and receive the moves and the drop', () => {
    const veto = page.engine.addStartHook(() => ({ veto: true }));
    drag(row(page, 'c'), [[10, 30]]);
    expect(page.engine.state().live).toBe(false);
    veto();
    const seen: string[] = [];
    const off = page.engine.addStartHook((plan) => ({
      data: `resizing ${plan.id}`,
      handler: {
        move: (p) => seen.push(`move ${String(p.y)}`),
        drop: (p) => seen.push(`drop ${String(p.y)}`),
        cancel: () => seen.push('cancel'),
      },
    }));
    drag(row(page, 'c'), [
      [10, 30],
      [10, 20],
    ]);
    expect(page.engine.state()).toMatchObject({ live: true, mode: 'resize', hookData: 'resizing c' });
    release(10, 20, row(page, 'c'));
    off();
    expect(seen).toEqual(['move 30', 'move 20', 'drop 20']);
    expect(page.ran).toEqual([]);
  });

  test('a record that no longer exists abandons the drag', () => {
    page.engine.draggable(row(page, 'c'), { id: 'gone' });
    drag(row(page, 'c'), [[10, 30]]);
    expect(page.engine.state().live).toBe(false);
    expect(page.engine.active).toBe(false);
  });
});
