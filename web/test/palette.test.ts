// @vitest-environment jsdom
// The palette's open state: focus kept and restored, the palette layer, and
// typing collected until its field exists.

import { expect, test } from 'vitest';
import { LayerStack } from '../src/ui/layers.ts';
import { PaletteStore } from '../src/ui/paletteStore.ts';

function press(key: string, init: KeyboardEventInit = {}) {
  document.body.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }));
}

test('typing before the field exists builds the query; modified keys are ignored; Enter waits', () => {
  const layers = new LayerStack();
  const palette = new PaletteStore(layers);
  const opener = document.createElement('button');
  document.body.append(opener);
  opener.focus();
  palette.openPalette('notes', 'in');
  for (const key of ['v', 'x', 'Backspace', 'o']) press(key);
  press('k', { ctrlKey: true });
  press('j', { metaKey: true });
  press('a', { altKey: true });
  press('ArrowDown');
  press('Enter');
  expect(palette.current()).toEqual({ open: true, scope: 'notes', query: 'invo', pendingEnter: true });
  expect(palette.fieldReady()).toMatchObject({ query: 'invo', pendingEnter: true });
  press('z');
  expect(palette.current()).toMatchObject({ query: 'invo', pendingEnter: false });
  expect(layers.top()).toBe('palette');
  document.body.focus();
  layers.closeTop();
  expect(palette.current().open).toBe(false);
  expect(document.activeElement).toBe(opener);
  press('q');
  palette.openPalette();
  expect(palette.current()).toEqual({ open: true, scope: 'all', query: '', pendingEnter: false });
  palette.closePalette();
  expect(layers.size).toBe(0);
  opener.remove();
});
