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
