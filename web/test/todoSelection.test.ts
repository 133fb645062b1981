// The selection model of the Todos page: clicks and keys from a starting
// selection give the set (in list order, then the unlisted), the anchor, where
// the focus moves and what is announced. One table in cases/todoSelection.json.

import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, test } from 'vitest';
import {
  announcement,
  applySelection,
  countText,
  hiddenCount,
  type Selection,
  type SelectionStep,
} from '../src/time/todos/selection/selectionModel.ts';
import { barCount, dangerQuestion, TODO_BULK_ACTIONS } from '../src/time/todos/selection/bulkActions.ts';

interface Case {
  name: string;
  start: string[];
  startAnchor?: string;
  anchor: string | null;
  steps: SelectionStep[];
  ids: string[];
  focus?: string;
  announce: string;
}

const table = JSON.parse(readFileSync(path.join(__dirname, 'cases/todoSelection.json'), 'utf8')) as {
  rows: { groups: string[][] };
  cases: Case[];
};
const groups = table.rows.groups;
const rows = {
  order: groups.flat(),
  groupOf: (id: string) => groups.find((g) => g.includes(id)) ?? [],
};

describe('selection steps', () => {
  test.each(table.cases.map((c) => [c.name, c] as const))('%s', (_name, c) => {
    let selection: Selection = { ids: c.start, anchor: c.startAnchor ?? null };
    let focus: string | undefined;
    for (const step of c.steps) {
      const change = applySelection(selection, step, rows);
      selection = change.selection;
      focus = change.focus;
    }
    expect(selection.ids).toEqual(c.ids);
    expect(selection.anchor).toBe(c.anchor);
    expect(focus).toBe(c.focus);
    expect(announcement(selection.ids.length, hiddenCount(selection, rows.order))).toBe(c.announce);
  });
});

describe('counts in announcements', () => {
  test.each([
    [1, '1'],
    [999, '999'],
    [1000, '1.000'],
    [1234567, '1.234.567'],
  ])('%d is written %s', (n, text) => {
    expect(countText(n)).toBe(text);
  });

  test('hidden rows are named after the count', () => {
    expect(announcement(1001, 1000)).toBe('1.001 selected, 1.000 hidden');
  });
});

describe('the bulk bar’s texts', () => {
  test.each([
    [2, 0, '2 selected'],
    [5, 2, '5 selected · 2 hidden'],
    [1000, 0, '1.000 selected'],
    [1001, 3, '1.001 selected · select at most 1.000'],
  ])('%d selected, %d hidden: %s', (count, hidden, text) => {
    expect(barCount(count, hidden)).toBe(text);
  });

  test('a dangerous action that reaches hidden rows asks first, naming them', () => {
    const remove = TODO_BULK_ACTIONS.find((a) => a.key === 'delete');
    expect(remove?.dangerous).toBe(true);
    if (remove === undefined) return;
    expect(dangerQuestion(remove, 5, 2)).toEqual({
      title: 'Delete 5 todos, including 2 hidden by the filter?',
      text: 'Undo brings them back.',
      confirm: 'Delete 5',
      danger: true,
    });
    expect(dangerQuestion(remove, 1234, 1).title).toBe('Delete 1.234 todos, including 1 hidden by the filter?');
  });
});
