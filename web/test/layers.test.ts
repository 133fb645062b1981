// The layer stack and the order in which Escape closes overlays.

import { describe, expect, test } from 'vitest';
import { closeFirst, LayerStack, type LayerKind } from '../src/ui/layers.ts';

function opened(stack: LayerStack, kinds: LayerKind[], closed: string[]) {
  return kinds.map((kind, i) => stack.register(kind, () => closed.push(`${kind}${String(i)}`)));
}

describe('closeTop', () => {
  test.each<[string, LayerKind[], string[]]>([
    ['the highest rank, whatever the order of opening', ['menu', 'sheet', 'banner'], ['menu0', 'sheet1', 'banner2']],
    [
      'tooltip over menu over picker over dialog',
      ['dialog', 'tooltip', 'picker', 'menu'],
      ['tooltip1', 'menu3', 'picker2', 'dialog0'],
    ],
    ['of equal ranks the one registered last', ['sheet', 'sheet', 'lifted'], ['lifted2', 'sheet1', 'sheet0']],
    ['palette above lifted above sheet', ['palette', 'sheet', 'lifted'], ['palette0', 'lifted2', 'sheet1']],
  ])('%s', (_, kinds, order) => {
    const stack = new LayerStack();
    const closed: string[] = [];
    opened(stack, kinds, closed);
    expect(kinds.map(() => stack.closeTop())).toEqual(kinds.map(() => true));
    expect(closed).toEqual(order);
    expect(stack.closeTop()).toBe(false);
  });

  test('Escape with a menu over an open sheet closes only the menu', () => {
    const stack = new LayerStack();
    const closed: string[] = [];
    opened(stack, ['sheet', 'menu'], closed);
    stack.closeTop();
    expect(closed).toEqual(['menu1']);
    expect(stack.top()).toBe('sheet');
  });

  test('an unregistered layer is skipped, and unregistering twice is harmless', () => {
    const stack = new LayerStack();
    const closed: string[] = [];
    const [, menu] = opened(stack, ['sheet', 'menu'], closed);
    menu?.();
    menu?.();
    expect(stack.size).toBe(1);
    stack.closeTop();
    expect(closed).toEqual(['sheet0']);
  });

  test('stands back while told to: nothing closes', () => {
    let prompt = true;
    const stack = new LayerStack(() => prompt);
    const closed: string[] = [];
    opened(stack, ['dialog'], closed);
    expect(stack.closeTop()).toBe(false);
    prompt = false;
    expect(stack.closeTop()).toBe(true);
    expect(closed).toEqual(['dialog0']);
  });
});

describe('layer slot', () => {
  test('opening again replaces the registration; release runs the close action of an open slot', () => {
    const stack = new LayerStack();
    const slot = stack.slot();
    const closed: string[] = [];
    slot.open('picker', () => closed.push('first'));
    slot.open('picker', () => closed.push('second'));
    expect(stack.size).toBe(1);
    slot.release();
    expect(closed).toEqual(['second']);
    expect(stack.size).toBe(0);
    slot.release();
    expect(closed).toEqual(['second']);
  });

  test('a slot closed by the stack is no longer open; a quiet close runs nothing', () => {
    const stack = new LayerStack();
    const slot = stack.slot();
    const closed: string[] = [];
    slot.open('menu', () => closed.push('menu'));
    stack.closeTop();
    expect(slot.isOpen).toBe(false);
    slot.release();
    expect(closed).toEqual(['menu']);
    slot.open('menu', () => closed.push('again'));
    slot.close();
    expect(stack.size).toBe(0);
    expect(closed).toEqual(['menu']);
  });
});

test('the workspace order: palette, help, top layer, settings — the first that closes ends it', () => {
  const stack = new LayerStack();
  const calls: string[] = [];
  stack.register('sheet', () => calls.push('sheet'));
  const order = (palette: boolean) => [
    () => palette && calls.push('palette') > 0,
    () => false,
    () => stack.closeTop(),
    () => calls.push('settings') > 0,
  ];
  expect(closeFirst(order(true))).toBe(true);
  expect(closeFirst(order(false))).toBe(true);
  expect(closeFirst(order(false))).toBe(true);
  expect(calls).toEqual(['palette', 'sheet', 'settings']);
});
