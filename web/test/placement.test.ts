// Floating placement, tooltip placement and the sheet address.

import { describe, expect, test } from 'vitest';
import { placeFloating, placeTooltip, pickerPoint, type Box } from '../src/ui/placement.ts';
import { decodeSheet, encodeSheet, sheetModuleKey, sheetTitleOfKind, type SheetArgs } from '../src/ui/sheetAddress.ts';

const WIN = { width: 1000, height: 800 };
const anchorAt = (top: number, bottom: number, left = 100): Box => ({ left, right: left + 40, top, bottom });

describe('placeFloating', () => {
  test.each<
    [string, { width: number; height: number }, Box | null, { x: number; y: number }, ReturnType<typeof placeFloating>]
  >([
    [
      'below the anchor when it fits',
      { width: 280, height: 200 },
      anchorAt(100, 130),
      { x: 0, y: 0 },
      { x: 100, y: 134, maxHeight: 658 },
    ],
    [
      'above when only that fits',
      { width: 280, height: 300 },
      anchorAt(600, 630),
      { x: 0, y: 0 },
      { x: 100, y: 296, maxHeight: 588 },
    ],
    [
      'the top of the window when neither fits and above is larger',
      { width: 280, height: 700 },
      anchorAt(500, 530),
      { x: 0, y: 0 },
      { x: 100, y: 8, maxHeight: 488 },
    ],
    [
      'below, limited, when neither fits and below is larger',
      { width: 280, height: 700 },
      anchorAt(200, 230),
      { x: 0, y: 0 },
      { x: 100, y: 234, maxHeight: 558 },
    ],
    [
      'x kept 8 px inside the right edge',
      { width: 280, height: 100 },
      anchorAt(100, 130, 900),
      { x: 0, y: 0 },
      { x: 712, y: 134, maxHeight: 658 },
    ],
    [
      'at a point, kept inside',
      { width: 280, height: 300 },
      null,
      { x: -20, y: 700 },
      { x: 8, y: 492, maxHeight: 784 },
    ],
  ])('%s', (_, box, anchor, point, expected) => {
    expect(placeFloating(box, WIN, anchor, point)).toEqual(expected);
  });

  test('lined up with the anchor’s right edge, and kept 8 px inside the left edge', () => {
    expect(placeFloating({ width: 280, height: 100 }, WIN, anchorAt(100, 130, 500), undefined, 'end')).toEqual({
      x: 260,
      y: 134,
      maxHeight: 658,
    });
    expect(placeFloating({ width: 280, height: 100 }, WIN, anchorAt(100, 130, 20), undefined, 'end').x).toBe(8);
  });

  test('a picker without an anchor opens centred on 320 px, a fifth of the way down', () => {
    expect(pickerPoint(WIN)).toEqual({ x: 340, y: 160 });
  });
});

test.each([
  ['below with room', anchorAt(100, 130), { x: 70, y: 136 }],
  ['above without 32 px below', anchorAt(750, 780), { x: 70, y: 724 }],
  ['kept inside the left edge', anchorAt(100, 130, 0), { x: 8, y: 136 }],
])('tooltip %s', (_, anchor, expected) => {
  expect(placeTooltip({ width: 100, height: 20 }, WIN, anchor)).toEqual(expected);
});

test.each<[string, Box, { x: number; y: number }]>([
  ['beside, centred on a rail button', { left: 6, right: 38, top: 100, bottom: 132 }, { x: 44, y: 106 }],
  ['beside, kept inside the top edge', { left: 6, right: 38, top: 0, bottom: 10 }, { x: 44, y: 8 }],
  ['beside, kept inside the bottom edge', { left: 6, right: 38, top: 780, bottom: 800 }, { x: 44, y: 772 }],
  ['on the left when the right has no room', { left: 900, right: 940, top: 100, bottom: 132 }, { x: 794, y: 106 }],
])('tooltip %s', (_, anchor, expected) => {
  expect(placeTooltip({ width: 100, height: 20 }, WIN, anchor, 'end')).toEqual(expected);
});

describe('sheet address', () => {
  test.each<[string, SheetArgs, string, Record<string, string>]>([
    ['stay', undefined, 'stay', {}],
    ['note', '', 'note', {}],
    ['item', 'item:01ABC', 'item/item:01ABC', { id: 'item:01ABC' }],
    ['todo', { id: 'todo:7' }, 'todo/todo:7', { id: 'todo:7' }],
    ['new', { type: 'bill', day: '2026-03-05' }, 'new/type=bill;day=2026-03-05', { type: 'bill', day: '2026-03-05' }],
    ['event', { new: '1', at: 'a=b' }, 'event/new=1;at=a=b', { new: '1', at: 'a=b' }],
  ])('%s %j', (kind, args, text, decoded) => {
    expect(encodeSheet(kind, args)).toBe(text);
    expect(decodeSheet(text)).toEqual({ kind, args: decoded });
  });

  test.each([
    ['item', {}, 'record'],
    ['todo', { id: 'x' }, 'record'],
    ['event', { new: '1' }, 'event'],
    ['todo', { new: '1' }, 'todo'],
    ['bill', {}, 'bill'],
  ])('%s %j is served by %s', (kind, args, key) => {
    expect(sheetModuleKey(kind, args)).toBe(key);
  });

  test('placeholder titles', () => {
    expect(['import-review', 'stay', 'a-b-c'].map(sheetTitleOfKind)).toEqual(['Import review', 'Stay', 'A b c']);
  });
});
