// The drag engine's pure decisions: when a press becomes a drag, which moves
// are processed, the long-press rule, where a drop lands among rows and where
// the insertion line goes, the announcer's memory, and how a drop's
// operations are run.

import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { Announcer } from '../src/ui/dnd/announcer.ts';
import {
  ANNOUNCE_MEMORY_MS,
  defaultLocate,
  draggedIds,
  mouseGoesLive,
  placeLine,
  touchStep,
  whatOf,
  worthProcessing,
  type Box,
  type TouchEvent,
  type TouchPhase,
} from '../src/ui/dnd/model.ts';
import { runDropOps, type DropWriter } from '../src/ui/dnd/run.ts';
import type { Toast } from '../src/records/toast.ts';

const press = { x: 100, y: 100 };

describe('pointer thresholds', () => {
  test.each([
    { to: { x: 103, y: 100 }, live: false, why: 'a 3 px move stays a click' },
    { to: { x: 100, y: 96 }, live: true, why: '4 px goes live' },
    { to: { x: 103, y: 103 }, live: true, why: 'the distance, not each axis, counts' },
  ])('$why', ({ to, live }) => {
    expect(mouseGoesLive(press, to)).toBe(live);
  });

  test.each([
    { last: null, to: { x: 0, y: 0 }, process: true },
    { last: { x: 10, y: 10 }, to: { x: 11, y: 11 }, process: false },
    { last: { x: 10, y: 10 }, to: { x: 12, y: 10 }, process: true },
  ])('a move from $last to $to is processed: $process', ({ last, to, process }) => {
    expect(worthProcessing(last, to)).toBe(process);
  });
});

describe('the long-press rule on touch screens', () => {
  const move = (dx: number): TouchEvent => ({ type: 'move', point: { x: press.x + dx, y: press.y } });
  const cases: { name: string; events: TouchEvent[]; phases: TouchPhase[]; actions: string[] }[] = [
    {
      name: 'holding still lifts, moving past 8 px then goes live',
      events: [move(5), { type: 'hold' }, move(8), move(9)],
      phases: ['pending', 'lifted', 'lifted', 'live'],
      actions: ['none', 'lift', 'none', 'live'],
    },
    {
      name: 'moving past 8 px before the lift abandons (the page scrolls)',
      events: [move(9), { type: 'hold' }],
      phases: ['abandoned', 'abandoned'],
      actions: ['abandon', 'none'],
    },
    {
      name: 'releasing while lifted runs the long-press action',
      events: [{ type: 'hold' }, { type: 'release' }],
      phases: ['lifted', 'abandoned'],
      actions: ['lift', 'long'],
    },
    {
      name: 'releasing before the lift is a tap',
      events: [{ type: 'release' }],
      phases: ['abandoned'],
      actions: ['reset'],
    },
  ];
  test.each(cases)('$name', ({ events, phases, actions }) => {
    let phase: TouchPhase = 'pending';
    const seen: [TouchPhase[], string[]] = [[], []];
    for (const event of events) {
      const [next, action] = touchStep(phase, press, event);
      phase = next;
      seen[0].push(next);
      seen[1].push(action);
    }
    expect(seen).toEqual([phases, actions]);
  });
});

describe('default placement among rows', () => {
  // Rows a, b, c, each 20 px high, stacked from y = 0.
  const rows = ['a', 'b', 'c'].map((id, i) => ({ id, top: i * 20, bottom: i * 20 + 20 }));
  test.each([
    { y: 5, dragged: [], after: null, before: 'a' },
    { y: 15, dragged: [], after: 'a', before: 'b' },
    { y: 65, dragged: [], after: 'c', before: null },
    { y: 15, dragged: ['b'], after: 'a', before: 'c', why: 'dragged rows are looked through' },
    { y: 5, dragged: ['a', 'b', 'c'], after: null, before: null, why: 'nothing left to place among' },
  ])('y $y with $dragged dragged lands after $after, before $before', ({ y, dragged, after, before }) => {
    expect(defaultLocate(rows, y, new Set(dragged), 'day:2026-12-17')).toEqual({
      key: 'day:2026-12-17',
      after,
      before,
    });
  });
});

describe('the insertion line', () => {
  const element: Box = { top: 100, bottom: 300, left: 10, width: 400 };
  const boxes: Record<string, Box> = {
    a: { top: 130, bottom: 150, left: 12, width: 390 },
    b: { top: 150, bottom: 170, left: 12, width: 390 },
  };
  const rowBox = (id: string): Box | null => boxes[id] ?? null;
  const anchor: Box = { top: 100, bottom: 124, left: 10, width: 400 };
  test.each([
    { name: 'above the row after the gap', after: 'a', before: 'b', anchor: null, y: 149, x: 12 },
    { name: 'below the row before the gap at the end', after: 'b', before: null, anchor: null, y: 171, x: 12 },
    { name: 'under the anchor in an empty group', after: null, before: null, anchor, y: 124, x: 10 },
    { name: 'at the top of the element otherwise', after: null, before: null, anchor: null, y: 100, x: 10 },
  ])('$name', ({ after, before, anchor: a, y, x }) => {
    const line = placeLine({ key: 'k', after, before }, rowBox, element, a, 24);
    expect(line).toMatchObject({ y, x, inset: 24 });
  });
});

describe('what is dragged', () => {
  test('dragging one row of a selection drags the whole selection; an unselected row drags alone', () => {
    expect(draggedIds({ id: 'b', group: ['a', 'b', 'c'] })).toEqual(['a', 'b', 'c']);
    expect(draggedIds({ id: 'd', group: ['a', 'b', 'c'] })).toEqual(['d']);
    expect(draggedIds({ id: 'd' })).toEqual(['d']);
  });

  test.each([
    { count: 1, all: true, what: 'Buy milk' },
    { count: 3, all: true, what: '3 todos' },
    { count: 2, all: false, what: '2 items' },
  ])('$count records (all todos: $all) read as “$what”', ({ count, all, what }) => {
    expect(whatOf(count, 'Buy milk', all)).toBe(what);
  });
});

describe('the announcer', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  test('repeats are dropped until the memory clears; another text clears it at once', () => {
    const written: string[] = [];
    const announcer = new Announcer((t) => written.push(t));
    announcer.announce('Picked up Buy milk');
    announcer.announce('Picked up Buy milk');
    vi.advanceTimersByTime(ANNOUNCE_MEMORY_MS - 1);
    announcer.announce('Picked up Buy milk');
    expect(written).toEqual(['Picked up Buy milk']);
    vi.advanceTimersByTime(1);
    announcer.announce('Picked up Buy milk');
    announcer.announce('Plan for Thursday, 17 December 2026');
    announcer.announce('Picked up Buy milk');
    announcer.announce('');
    expect(written).toEqual([
      'Picked up Buy milk',
      'Picked up Buy milk',
      'Plan for Thursday, 17 December 2026',
      'Picked up Buy milk',
    ]);
  });
});

describe('running a drop’s operations', () => {
  function writer(answer: { txId: string; undoable: boolean } | undefined) {
    const calls: unknown[] = [];
    const write: DropWriter = {
      dispatch: (op, args, options) => {
        calls.push(['dispatch', op, args, options]);
        return Promise.resolve(answer);
      },
      dispatchMany: (steps, label) => {
        calls.push(['many', steps, label]);
        return Promise.resolve(answer);
      },
    };
    const toasts: Toast[] = [];
    return { write, calls, toasts, sink: { show: (t: Toast) => toasts.push(t) } };
  }
  const plan = (id: string) => ({ op: 'todo.plan', args: { id, day: '2026-12-17' } });

  test('several operations run as one bulk change labelled with the done text', async () => {
    const w = writer({ txId: 'tx1', undoable: true });
    expect(await runDropOps(w.write, w.sink, [plan('a'), plan('b')], 'Planned 2 todos · Tomorrow')).toBe(true);
    expect(w.calls).toEqual([['many', [plan('a'), plan('b')], 'Planned 2 todos · Tomorrow']]);
    expect(w.toasts).toEqual([]);
  });

  test('one operation with a done text runs quietly and the text becomes the undoable toast', async () => {
    const w = writer({ txId: 'tx2', undoable: true });
    expect(await runDropOps(w.write, w.sink, [plan('a')], 'Moved 1 todo')).toBe(true);
    expect(w.calls).toEqual([['dispatch', 'todo.plan', plan('a').args, { quiet: true }]]);
    expect(w.toasts).toEqual([{ kind: 'success', text: 'Moved 1 todo', undo: 'tx2' }]);
  });

  test('one operation without a done text shows its own toast; a failure answers false and adds nothing', async () => {
    const ok = writer({ txId: 'tx3', undoable: true });
    expect(await runDropOps(ok.write, ok.sink, [plan('a')], '')).toBe(true);
    expect(ok.calls).toEqual([['dispatch', 'todo.plan', plan('a').args, { quiet: false }]]);
    const failed = writer(undefined);
    expect(await runDropOps(failed.write, failed.sink, [plan('a')], 'Moved 1 todo')).toBe(false);
    expect(failed.toasts).toEqual([]);
    expect(await runDropOps(failed.write, failed.sink, [], 'Moved 1 todo')).toBe(false);
    expect(failed.calls).toHaveLength(1);
  });
});
