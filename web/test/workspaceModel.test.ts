// What the workspace frame shows for a route, and how wide its left sidebar is.

import { describe, expect, test } from 'vitest';
import { parseLocation } from '../src/shell/location.ts';
import { paneViewOf, treeWidth, viewKey, type PaneView } from '../src/shell/workspaceModel.ts';

const CONTEXT = { today: '2025-02-13', phone: false };
const loc = (hash: string) => parseLocation(hash, CONTEXT);
const registered = new Set(['todos', 'notes']);
const view = (hash: string) => paneViewOf(loc(hash), (page) => registered.has(page));

describe('what the first pane shows', () => {
  const cases: [string, PaneView][] = [
    ['#/notes', { kind: 'page', page: 'notes' }],
    ['#/notes/f/notes-inbox', { kind: 'page', page: 'notes' }],
    ['#/notes/my-note', { kind: 'page', page: 'notes' }],
    ['#/todos/today', { kind: 'page', page: 'todos' }],
    ['#/money', { kind: 'pending', name: 'Money' }],
    ['#/calendar/week/2025-02-10', { kind: 'pending', name: 'Calendar' }],
    ['#/people/ana', { kind: 'pending', name: 'People' }],
    ['#/settings', { kind: 'pending', name: 'Settings' }],
    ['#/nowhere', { kind: 'notfound' }],
    ['#/money/extra', { kind: 'notfound' }],
  ];
  test.each(cases)('%s', (hash, expected) => {
    expect(view(hash)).toEqual(expected);
  });

  test('the scroll region names the page, the object base or the route kind', () => {
    expect(['#/notes/x', '#/projects/p', '#/nowhere', '#/dev'].map((hash) => viewKey(loc(hash)))).toEqual([
      'notes',
      'projects',
      'notfound',
      'dev',
    ]);
  });
});

describe('the left sidebar width', () => {
  test.each<[string, unknown, number]>([
    ['no preference', undefined, 280],
    ['no tree size', { sheet: { size: 500 } }, 280],
    ['a stored size', { tree: { size: 333 } }, 333],
    ['collapsed', { tree: { size: 333, collapsed: true } }, 200],
    ['below the minimum', { tree: { size: 120 } }, 200],
    ['above the maximum', { tree: { size: 900 } }, 420],
    ['not a number', { tree: { size: '300' } }, 280],
    ['not finite', { tree: { size: Infinity } }, 280],
    ['not a map', 'wide', 280],
  ])('%s', (_name, panes, width) => {
    expect(treeWidth(panes)).toBe(width);
  });
});
