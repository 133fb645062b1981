// The filter bar's own rules: how the filter is written into the address,
// which edits its menus ask for (and when a history entry is added), and the
// "no match" wording, where search matches are marked. What the filter means is the core's (list_filter.json).

import { describe, expect, test } from 'vitest';
import { noMatchOf } from '../src/time/todos/filters/FilterBar.tsx';
import { filterHash } from '../src/time/todos/filters/filterAddress.ts';
import type { FieldTable, FilterChip, FilterEdit } from '../src/time/todos/filters/filterData.ts';
import { fieldItems, filterByItems, type MenuActions } from '../src/time/todos/filters/filterMenus.ts';
import { matchSpans } from '../src/time/todos/filters/searchHighlight.ts';
import type { MenuItem } from '../src/ui/menuModel.ts';

describe('the filter in the address', () => {
  const cases: [string, string, string, string][] = [
    ['/todos', '', 'status:waiting', '#/todos?f=status:waiting'],
    [
      '/todos',
      'g=day&f=old&s=-when',
      'status:doing,waiting;-project:none',
      '#/todos?g=day&f=status:doing,waiting;-project:none&s=-when',
    ],
    ['/todos', 'f=status:todo&g=day', '', '#/todos?g=day'],
    ['/todos/p/roof', '', 'note:"a b";x:@me', '#/todos/p/roof?f=note:%22a%20b%22;x:@me'],
    ['/todos', '', "day:today!'()~", "#/todos?f=day:today!'()~"],
    ['/todos', '', 'a&b=c#d', '#/todos?f=a%26b%3Dc%23d'],
  ];
  test.each(cases)('%s?%s with f=%s', (path, query, f, expected) => {
    expect(filterHash(path, new URLSearchParams(query), f)).toBe(expected);
    // What is written reads back as the same filter.
    expect(new URLSearchParams(expected.split('?')[1] ?? '').get('f') ?? '').toBe(f);
  });
});

const table: FieldTable = {
  fields: [
    {
      key: 'status',
      label: 'Status',
      kind: 'select',
      options: [
        { value: 'todo', label: 'To do' },
        { value: 'waiting', label: 'Waiting' },
      ],
    },
    { key: 'day', label: 'When', kind: 'date', options: [] },
    { key: 'reminder', label: 'Has reminder', kind: 'bool', options: [] },
  ],
  presets: [
    { value: 'today', label: 'Today', hint: '' },
    { value: 'this-week', label: 'This week', hint: '2. – 8. 3.' },
  ],
};

function chip(key: string, raw: string[], negated = false, shown = ''): FilterChip {
  return { index: 0, text: '', unknown: false, key, label: '', op: '', values: '', shown, negated, raw, quick: false };
}

function recorder(): { actions: MenuActions; edits: [FilterEdit, boolean][]; opened: string[] } {
  const edits: [FilterEdit, boolean][] = [];
  const opened: string[] = [];
  return {
    edits,
    opened,
    actions: {
      apply: (edit, push) => edits.push([edit, push]),
      openFilterBy: () => opened.push('filter-by'),
      openField: (key) => opened.push(key),
      between: (field) => opened.push(`between ${field.key}`),
      ask: (field) => opened.push(`ask ${field.key}`),
    },
  };
}

const run = (items: MenuItem[], id: string) => {
  const item = items.find((i) => i.id === id);
  if (item?.run === undefined) throw new Error(`no entry ${id}`);
  item.run();
};
const field = (key: string) => {
  const found = table.fields.find((f) => f.key === key);
  if (found === undefined) throw new Error(key);
  return found;
};

describe('the filter menus', () => {
  test('a select field: check entries that keep the menu open, the first toggle adds a history entry', () => {
    const { actions, edits, opened } = recorder();
    const items = fieldItems(field('status'), table, [chip('status', ['waiting'])], actions, {
      phone: false,
      pushed: { current: false },
    });
    expect(items.map((i) => [i.label, i.keep ?? false, i.checked])).toEqual([
      ['‹ Status', false, undefined],
      ['To do', true, false],
      ['Waiting', true, true],
      ['No status', true, false],
      ['', false, undefined],
      ['is', false, undefined],
    ]);
    run(items, 'value:todo');
    run(items, 'value:none');
    expect(edits).toEqual([
      [{ op: 'toggle', key: 'status', value: 'todo' }, true],
      [{ op: 'toggle', key: 'status', value: 'none' }, false],
    ]);
    run(items, 'flip');
    expect(edits.at(-1)).toEqual([{ op: 'flip', key: 'status' }, true]);
    run(items, 'back');
    expect(opened).toEqual(['filter-by']);
  });

  test('flipping needs a clause; a negated one reads "is not"; phones get "Done"', () => {
    const { actions } = recorder();
    const none = fieldItems(field('status'), table, [], actions, { phone: true, pushed: { current: false } });
    expect(none.find((i) => i.id === 'flip')).toMatchObject({
      label: 'is',
      disabled: 'Pick a value first',
      hint: 'Switch',
    });
    expect(none.at(-1)?.label).toBe('Done');
    const negated = fieldItems(field('status'), table, [chip('status', ['todo'], true)], actions, {
      phone: false,
      pushed: { current: false },
    });
    expect(negated.find((i) => i.id === 'flip')).toMatchObject({ label: 'is not' });
    expect(negated.find((i) => i.id === 'flip')?.disabled).toBeUndefined();
  });

  test('a date field: presets with span hints, No date, Has a date, Between…', () => {
    const { actions, edits, opened } = recorder();
    const items = fieldItems(field('day'), table, [chip('day', ['none'], true)], actions, {
      phone: false,
      pushed: { current: false },
    });
    expect(items.map((i) => [i.label, i.hint, i.checked])).toEqual([
      ['‹ When', undefined, undefined],
      ['Today', undefined, false],
      ['This week', '2. – 8. 3.', false],
      ['', undefined, undefined],
      ['No date', undefined, false],
      ['Has a date', undefined, true],
      ['Between…', undefined, undefined],
    ]);
    run(items, 'preset:this-week');
    run(items, 'none');
    run(items, 'some');
    run(items, 'between');
    expect(edits).toEqual([
      [{ op: 'toggle', key: 'day', value: 'this-week' }, true],
      [{ op: 'set', key: 'day', values: ['none'], negated: false }, true],
      [{ op: 'set', key: 'day', values: ['none'], negated: true }, true],
    ]);
    expect(opened).toEqual(['between day']);
  });

  test('a bool field: Yes and No, a negated yes reads as No', () => {
    const { actions, edits } = recorder();
    const items = fieldItems(field('reminder'), table, [chip('reminder', ['yes'], true)], actions, {
      phone: false,
      pushed: { current: false },
    });
    expect(items.map((i) => [i.label, i.checked])).toEqual([
      ['‹ Has reminder', undefined],
      ['Yes', false],
      ['No', true],
    ]);
    run(items, 'yes');
    expect(edits).toEqual([[{ op: 'set', key: 'reminder', values: ['yes'], negated: false }, true]]);
  });

  test('"Filter by…": fields hint their clause; options only for searching, adding what is missing', () => {
    const { actions, edits, opened } = recorder();
    const items = filterByItems(table, [chip('status', ['waiting'], false, 'Status is Waiting')], actions);
    expect(items.map((i) => [i.label, i.hint, i.searchOnly ?? false])).toEqual([
      ['Status', 'is Waiting', false],
      ['When', undefined, false],
      ['Has reminder', undefined, false],
      ['Status › To do', undefined, true],
      ['Status › Waiting', undefined, true],
    ]);
    run(items, 'option:status:waiting');
    run(items, 'option:status:todo');
    run(items, 'field:day');
    expect(edits).toEqual([[{ op: 'toggle', key: 'status', value: 'todo' }, true]]);
    expect(opened).toEqual(['day']);
  });
});

describe('no match', () => {
  test.each([
    ['roof', 3, 'No todos match “roof”.', 'Clear search'],
    ['roof', 0, 'No todos match these filters.', 'Clear filters'],
    ['', 0, 'No todos match these filters.', 'Clear filters'],
  ] as const)('search %j with %i rows for the filter alone', (search, total, text, action) => {
    expect(noMatchOf('todos', search, total)).toEqual({ text, action });
  });
});

describe('search matches in titles', () => {
  test.each([
    ['Call Ána', 'ana', [[5, 8]]],
    [
      'Đorđe and DORDE',
      'dorde',
      [
        [0, 5],
        [10, 15],
      ],
    ],
    ['Straße', 'ss', [[4, 5]]],
    ['Pay  rent', 'pay rent', [[0, 9]]],
    ['Sweep', '', []],
    ['Sweep', 'x', []],
  ] as const)('%j for %j', (text, search, spans) => {
    expect(matchSpans(text, search)).toEqual(spans);
  });
});
