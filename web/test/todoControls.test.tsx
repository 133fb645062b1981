// @vitest-environment jsdom
// The relation picker's entries, and the check box of a row: a completion
// shows its check for 600 ms before `todo.toggle` runs; a reopening runs at once.

import { act, cleanup, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { useCheck } from '../src/time/todos/row/TodoRow.tsx';
import type { TodoEnv } from '../src/time/todos/row/todoEnv.ts';
import type { TodoView } from '../src/time/todos/row/todoView.ts';
import { relationEntries, type RelationCandidate } from '../src/ui/RelationPicker.tsx';

const fold = (text: string) => text.toLowerCase();

function person(n: number, extra: Partial<RelationCandidate> = {}): RelationCandidate {
  return {
    id: `person:${String(n)}`,
    type: 'person',
    title: `Person ${String(n)}`,
    updated: `2026-03-0${String(n)}`,
    ...extra,
  };
}

function shown(entries: ReturnType<typeof relationEntries>): string[] {
  return entries.map((e) => (e.kind === 'record' ? `${e.title}${e.selected ? ' ✓' : ''}` : `[${e.kind}] ${e.label}`));
}

describe('relation picker entries', () => {
  const people = [1, 2, 3, 4, 5, 6, 7].map((n) => person(n));
  const others = [
    { id: 'place:home', type: 'place', title: 'Home' },
    person(8, { title: 'Old friend', archived: true }),
  ];

  test('without a query: the selected record outside the recent ones, then the five latest', () => {
    const entries = relationEntries(
      [...people, ...others],
      { label: 'People', to: ['person'], many: true, selected: ['person:1'] },
      '',
      fold,
    );
    expect(shown(entries)).toEqual([
      'Person 1 ✓',
      '[heading] Recent',
      'Person 7',
      'Person 6',
      'Person 5',
      'Person 4',
      'Person 3',
    ]);
  });

  test('a single choice that may be cleared offers the removal first', () => {
    const entries = relationEntries(
      people,
      { label: 'Context', to: ['person'], selected: ['person:7'], allowClear: true },
      '',
      fold,
    );
    expect(shown(entries).slice(0, 3)).toEqual(['[clear] Remove context', '[heading] Recent', 'Person 7 ✓']);
  });

  test('with a query: at most eight matches of the allowed, unarchived types, then the creations', () => {
    const many = Array.from({ length: 12 }, (_, i) => person(i + 1, { title: `Ana ${String(i + 1)}` }));
    const entries = relationEntries(
      [
        ...many,
        { id: 'place:ana', type: 'place', title: 'Ana’s flat' },
        person(99, { title: 'Ana old', archived: true }),
      ],
      { label: 'People', to: ['person'], selected: [], creatable: [{ type: 'person', label: 'Person' }] },
      'ana',
      fold,
    );
    expect(entries.filter((e) => e.kind === 'record')).toHaveLength(8);
    expect(shown(entries).at(-1)).toBe('[create] Create ‘ana’ as person');
  });

  test('nothing to show reads "Type to search."', () => {
    expect(shown(relationEntries([], { label: 'About', to: ['note'], selected: [] }, '', fold))).toEqual([
      '[empty] Type to search.',
    ]);
    expect(shown(relationEntries(people, { label: 'About', to: ['note'], selected: [] }, 'zz', fold))).toEqual([
      '[empty] Type to search.',
    ]);
  });
});

describe('the check box', () => {
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  function setup(done: string | null) {
    const dispatch = vi.fn(() => Promise.resolve(undefined));
    const env = { dispatch, now: () => '2026-03-05T08:00:00' } as unknown as TodoEnv;
    const todo = {
      id: 'item:a',
      text: 'A',
      done,
      status: done === null ? 'todo' : 'done',
      people: [],
    } as unknown as TodoView;
    const hook = renderHook(() => useCheck(env, todo));
    return { dispatch, hook };
  }

  test('completing shows the check at once and runs todo.toggle after 600 ms', () => {
    vi.useFakeTimers();
    const { dispatch, hook } = setup(null);
    act(() => {
      hook.result.current.toggle();
    });
    expect(hook.result.current.checked).toBe(true);
    act(() => {
      vi.advanceTimersByTime(599);
    });
    expect(dispatch).not.toHaveBeenCalled();
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(dispatch).toHaveBeenCalledWith('todo.toggle', { id: 'item:a', at: '2026-03-05T08:00:00' });
  });

  test('a second press while the check shows does not toggle twice', () => {
    vi.useFakeTimers();
    const { dispatch, hook } = setup(null);
    act(() => {
      hook.result.current.toggle();
    });
    act(() => {
      hook.result.current.toggle();
    });
    act(() => {
      vi.advanceTimersByTime(600);
    });
    expect(dispatch).toHaveBeenCalledTimes(1);
  });

  test('reopening runs at once', () => {
    const { dispatch, hook } = setup('2026-03-04T10:00:00');
    expect(hook.result.current.checked).toBe(true);
    act(() => {
      hook.result.current.toggle();
    });
    expect(dispatch).toHaveBeenCalledWith('todo.toggle', { id: 'item:a', at: '2026-03-05T08:00:00' });
  });
});
