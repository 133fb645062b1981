// Where the floating toolbar goes and how big it is, how tall the formatting
// guide is, and what the guide's shortcut list holds and keeps for a search.

import { describe, expect, test } from 'vitest';
import { guideHeight } from '../src/documents/editor/FormatGuide.tsx';
import { placeToolbar, toolbarSize } from '../src/documents/editor/FormatToolbar.tsx';
import { filterShortcuts, shortcutEntries } from '../src/documents/editor/shortcuts.ts';

describe('the toolbar’s size', () => {
  test.each([
    ['a wide pane takes 408 px in one row', 900, 1200, 408, 40],
    ['a narrow window limits it, two rows', 600, 390, 374, 72],
    ['a very narrow pane stacks one button a row', 80, 1200, 64, 392],
  ])('%s', (_name, pane, win, width, height) => {
    expect(toolbarSize(pane, win)).toEqual({ width, height });
  });
});

describe('the toolbar’s place', () => {
  const pane = { left: 100, top: 50, right: 900, bottom: 650 };
  const size = { width: 408, height: 40 };
  const at = (top: number, left = 400, right = 500) => ({ left, right, top, bottom: top + 20 });
  test.each([
    ['centred above the selection when there is room', at(300), { x: 246, y: 252 }],
    ['below the head when the room above is less than 8 px inside the pane', at(90), { x: 246, y: 118 }],
    ['kept 8 px inside the pane’s left edge', at(300, 90, 120), { x: 108, y: 252 }],
    ['kept 8 px inside the pane’s right edge', at(300, 880, 890), { x: 484, y: 252 }],
  ])('%s', (_name, selection, expected) => {
    expect(placeToolbar(selection, selection, pane, size)).toEqual(expected);
  });

  // A phone pane (390 px wide, two rows of buttons) and selections of several lines.
  const phone = { left: 0, top: 50, right: 390, bottom: 750 };
  const twoRows = { width: 374, height: 72 };
  const lines = (top: number, bottom: number) => ({ left: 8, right: 380, top, bottom });
  test.each([
    ['a selection near the top, its head at its start: below the whole selection', lines(60, 160), lines(60, 80), 168],
    ['a selection near the top, its head at its end: below the head', lines(60, 160), lines(140, 160), 168],
    ['a selection with room above it: above', lines(200, 300), lines(200, 220), 120],
    ['a selection filling the pane: docked at the pane’s bottom edge', lines(60, 700), lines(60, 80), 670],
  ])('%s', (_name, selection, head, y) => {
    const at = placeToolbar(selection, head, phone, twoRows);
    expect(at?.y).toBe(y);
    // Placed above or below, it leaves the selection uncovered.
    if (y !== 670) expect(y + twoRows.height <= selection.top || y >= selection.bottom).toBe(true);
    else expect(at).toEqual({ x: 8, y, docked: true });
  });

  test('hidden while the selection is out of the pane', () => {
    expect(placeToolbar(at(700), at(700), pane, size)).toBeNull();
    expect(placeToolbar(at(0), at(0), pane, size)).toBeNull();
  });
});

describe('the formatting guide', () => {
  test.each([
    [900, 40, 480],
    [300, 40, 236],
    [100, 40, 80],
  ])('a surface of %i px with a %i px footer gives %i px', (surface, footer, height) => {
    expect(guideHeight(surface, footer)).toBe(height);
  });

  test('lists the groups in order, with the format commands as Formatting entries in the platform’s keys', () => {
    const entries = shortcutEntries(false);
    expect([...new Set(entries.map((entry) => entry.group))]).toEqual([
      'Workspace',
      'Navigation',
      'Tabs & panes',
      'Editing',
      'Formatting',
      'Lists & menus',
    ]);
    const formatting = entries.filter((entry) => entry.group === 'Formatting');
    expect(formatting.map((entry) => [entry.format, entry.keys])).toContainEqual(['inline-code', 'Ctrl + E']);
    expect(formatting.map((entry) => [entry.format, entry.keys])).toContainEqual(['divider', '—']);
    expect(shortcutEntries(true).find((entry) => entry.format === 'h2')?.keys).toBe('⌘ + ⌥ + 2');
    expect(shortcutEntries(true).find((entry) => entry.label === 'Lock protected vault')?.keys).toBe('⌘ + Shift + L');
  });

  test.each([
    ['label', 'strike', ['Strikethrough']],
    ['keys, ignoring case', 'CTRL + SHIFT + 7', ['Numbered list']],
    ['group', 'lists & menus', null],
    ['nothing', 'zebra', []],
  ] as const)('a search matches the %s', (_name, query, labels) => {
    const found = filterShortcuts(shortcutEntries(false), query);
    if (labels === null) expect(found.every((entry) => entry.group === 'Lists & menus') && found.length).toBe(12);
    else expect(found.map((entry) => entry.label)).toEqual(labels);
  });
});
