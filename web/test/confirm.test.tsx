// @vitest-environment jsdom
// The confirm dialog: its answers, the required input, keys, focus, the
// dialog layer, and standing back for the passphrase prompt.

import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, test } from 'vitest';
import { ConfirmHost } from '../src/ui/ConfirmHost.tsx';
import { ConfirmStore, type ConfirmAnswer, type ConfirmOptions } from '../src/ui/confirmStore.ts';
import { LayerStack } from '../src/ui/layers.ts';
import { standsBack } from '../src/ui/standBack.ts';

afterEach(cleanup);

function mount() {
  const store = new ConfirmStore();
  const layers = new LayerStack(() => standsBack());
  render(
    <>
      <button type="button">Opener</button>
      <ConfirmHost store={store} layers={layers} />
    </>,
  );
  const opener = screen.getByRole('button', { name: 'Opener' });
  opener.focus();
  const ask = (options: ConfirmOptions) => {
    let answer: Promise<ConfirmAnswer> = Promise.resolve({ ok: false });
    act(() => {
      answer = store.confirm(options);
    });
    return answer;
  };
  return { store, layers, opener, ask };
}

/** The dialog's backdrop; a missing one fails the test rather than pressing somewhere else. */
function backdrop(): Element {
  const found = document.querySelector('.confirm-backdrop');
  if (found === null) throw new Error('The dialog has no backdrop');
  return found;
}

const RENAME: ConfirmOptions = {
  title: 'Rename folder',
  confirm: 'Rename',
  input: { label: 'Name', value: 'Receipts', required: true },
};

describe('answers', () => {
  test.each<[string, ConfirmOptions, () => void, ConfirmAnswer]>([
    [
      'Cancel',
      { title: 'Delete?' },
      () => fireEvent.click(screen.getByRole('button', { name: 'Cancel' })),
      { ok: false },
    ],
    [
      'Escape',
      { title: 'Delete?' },
      () => fireEvent.keyDown(screen.getByRole('alertdialog'), { key: 'Escape' }),
      { ok: false },
    ],
    ['a press on the backdrop', { title: 'Delete?' }, () => fireEvent.pointerDown(backdrop()), { ok: false }],
    [
      'the confirm button',
      { title: 'Delete?', confirm: 'Delete', danger: true },
      () => fireEvent.click(screen.getByRole('button', { name: 'Delete' })),
      { ok: true },
    ],
    [
      'the alternative',
      { title: 'Close?', confirm: 'Save', alt: { label: 'Discard', value: 'discard' } },
      () => fireEvent.click(screen.getByRole('button', { name: 'Discard' })),
      { ok: false, alt: 'discard' },
    ],
    [
      'Enter in the input',
      RENAME,
      () => fireEvent.keyDown(screen.getByRole('textbox', { name: 'Name' }), { key: 'Enter' }),
      { ok: true, value: 'Receipts' },
    ],
    [
      'Ctrl Enter anywhere',
      { title: 'Delete?', confirm: 'Delete' },
      () => fireEvent.keyDown(screen.getByRole('button', { name: 'Cancel' }), { key: 'Enter', ctrlKey: true }),
      { ok: true },
    ],
  ])('%s', async (_, options, act_, expected) => {
    const { ask, opener } = mount();
    const answer = ask(options);
    act(act_);
    expect(await answer).toEqual(expected);
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  test('a new request answers the open one as not confirmed', async () => {
    const { ask } = mount();
    const first = ask({ title: 'First' });
    const second = ask({ title: 'Second', confirm: 'Go' });
    expect(await first).toEqual({ ok: false });
    expect(screen.getByRole('alertdialog', { name: 'Second' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Go' }));
    expect(await second).toEqual({ ok: true });
  });

  test('the dialog layer closes it as not confirmed', async () => {
    const { ask, layers } = mount();
    const answer = ask({ title: 'Delete?' });
    expect(layers.top()).toBe('dialog');
    act(() => {
      layers.closeTop();
    });
    expect(await answer).toEqual({ ok: false });
    expect(layers.size).toBe(0);
  });
});

test('a required input cannot be confirmed while blank, by button or keys', async () => {
  const { ask } = mount();
  const answer = ask(RENAME);
  const input = screen.getByRole<HTMLInputElement>('textbox', { name: 'Name' });
  expect(document.activeElement).toBe(input);
  expect([input.selectionStart, input.selectionEnd]).toEqual([0, 'Receipts'.length]);
  fireEvent.change(input, { target: { value: '   ' } });
  const rename = screen.getByRole('button', { name: 'Rename' });
  expect(rename.hasAttribute('disabled')).toBe(true);
  fireEvent.keyDown(input, { key: 'Enter' });
  fireEvent.keyDown(input, { key: 'Enter', metaKey: true });
  expect(screen.getByRole('alertdialog')).toBeTruthy();
  fireEvent.change(input, { target: { value: 'Bills' } });
  fireEvent.click(rename);
  expect(await answer).toEqual({ ok: true, value: 'Bills' });
});

test('without an input Cancel has focus; focus that leaves is pulled back; Tab cycles', () => {
  const { ask, opener } = mount();
  void ask({ title: 'Delete?', confirm: 'Delete', alt: { label: 'Keep', value: 'keep' } });
  const cancel = screen.getByRole('button', { name: 'Cancel' });
  expect(document.activeElement).toBe(cancel);
  opener.focus();
  expect(screen.getByRole('alertdialog').contains(document.activeElement)).toBe(true);
  screen.getByRole('button', { name: 'Delete' }).focus();
  fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Tab' });
  expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Keep' }));
});

test('while a passphrase prompt is shown the dialog leaves Escape and outside presses alone', () => {
  const { ask, layers } = mount();
  void ask({ title: 'Delete?' });
  const prompt = document.createElement('div');
  prompt.setAttribute('data-quarn-passphrase-prompt', '');
  document.body.append(prompt);
  fireEvent.keyDown(screen.getByRole('alertdialog'), { key: 'Escape' });
  fireEvent.pointerDown(prompt);
  act(() => {
    expect(layers.closeTop()).toBe(false);
  });
  expect(screen.getByRole('alertdialog')).toBeTruthy();
  prompt.remove();
  fireEvent.keyDown(screen.getByRole('alertdialog'), { key: 'Escape' });
  expect(screen.queryByRole('alertdialog')).toBeNull();
});
