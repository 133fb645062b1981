// @vitest-environment jsdom
// The toast stack: its limit and timing with fake timers, pausing, and an
// Undo that is enabled only while its transaction is the top of the undo stack.

import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { UndoStack } from '../src/records/undoStack.ts';
import { ToastHost } from '../src/ui/ToastHost.tsx';
import { ToastStore } from '../src/ui/toastStore.ts';

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const texts = (store: ToastStore) => store.list().map((t) => t.text);

describe('store', () => {
  test('ids count up from 1; a fourth toast pushes out the oldest, whose timer no longer runs', () => {
    const store = new ToastStore();
    expect(['a', 'b', 'c', 'd'].map((text) => store.toast(text))).toEqual([1, 2, 3, 4]);
    expect(texts(store)).toEqual(['b', 'c', 'd']);
    store.toast('e', { ms: 100_000 });
    vi.advanceTimersByTime(6000);
    expect(texts(store)).toEqual(['e']);
  });

  test('each toast goes after its own time: 6,000 ms by default', () => {
    const store = new ToastStore();
    store.toast('default');
    store.toast('short', { ms: 1000 });
    vi.advanceTimersByTime(999);
    expect(texts(store)).toEqual(['default', 'short']);
    vi.advanceTimersByTime(1);
    expect(texts(store)).toEqual(['default']);
    vi.advanceTimersByTime(4999);
    expect(texts(store)).toEqual(['default']);
    vi.advanceTimersByTime(1);
    expect(texts(store)).toEqual([]);
  });

  test.each([
    ['keeps what is left of the time', 2000, 4000],
    ['keeps at least 800 ms when paused near its end', 5900, 800],
  ])('pausing %s', (_, before, left) => {
    const store = new ToastStore();
    const id = store.toast('held');
    vi.advanceTimersByTime(before);
    store.pause(id);
    vi.advanceTimersByTime(60_000);
    expect(texts(store)).toEqual(['held']);
    store.resume(id);
    vi.advanceTimersByTime(left - 1);
    expect(texts(store)).toEqual(['held']);
    vi.advanceTimersByTime(1);
    expect(texts(store)).toEqual([]);
  });

  test('the name is kept only when the text contains it; the write layer’s toasts map onto options', () => {
    const store = new ToastStore();
    store.toast('Moved Plan to Archive', { name: 'Plan' });
    store.toast('Moved Plan to Archive', { name: 'Budget' });
    store.show({ kind: 'error', text: 'Could not save' });
    store.show({ kind: 'success', text: 'Deleted Plan', name: 'Plan', undo: 'tx-9' });
    expect(store.list().map(({ name, tone, undoTx }) => ({ name, tone, undoTx }))).toEqual([
      { name: undefined, tone: undefined, undoTx: undefined },
      { name: undefined, tone: 'error', undoTx: undefined },
      { name: 'Plan', tone: undefined, undoTx: 'tx-9' },
    ]);
  });
});

describe('host', () => {
  function mount() {
    const store = new ToastStore();
    const stack = new UndoStack();
    const undone: string[] = [];
    render(<ToastHost store={store} stack={stack} onUndo={(tx) => undone.push(tx)} />);
    return { store, stack, undone };
  }

  const toastOf = (text: string): HTMLElement => {
    const toast = screen.getByText(text, { exact: false }).closest<HTMLElement>('.toast');
    if (toast === null) throw new Error(`no toast reads ${text}`);
    return toast;
  };

  test('a polite status region; the name part emphasised; error toasts in the error style', () => {
    const { store } = mount();
    act(() => {
      store.toast('Deleted Plan for good', { name: 'Plan' });
      store.toast('Could not save', { tone: 'error' });
    });
    const region = screen.getByRole('status');
    expect(region.getAttribute('aria-live')).toBe('polite');
    expect(within(region).getByText('Plan').tagName).toBe('STRONG');
    expect(toastOf('Could not save').dataset.tone).toBe('error');
  });

  test('Undo is enabled only while its transaction is the top; pressing it dismisses and undoes', () => {
    const { store, stack, undone } = mount();
    act(() => {
      stack.push('tx-1');
      store.toast('Deleted A', { undoTx: 'tx-1' });
    });
    const undoA = within(toastOf('Deleted A')).getByRole('button', { name: 'Undo' });
    expect(undoA.hasAttribute('disabled')).toBe(false);
    act(() => {
      stack.push('tx-2');
      store.toast('Deleted B', { undoTx: 'tx-2' });
    });
    expect(undoA.hasAttribute('disabled')).toBe(true);
    act(() => {
      stack.popUndo();
    });
    expect(undoA.hasAttribute('disabled')).toBe(false);
    fireEvent.click(undoA);
    expect(undone).toEqual(['tx-1']);
    expect(texts(store)).toEqual(['Deleted B']);
  });

  test('the action runs and dismisses; Dismiss dismisses; no Undo without a transaction', () => {
    const { store } = mount();
    const run = vi.fn();
    act(() => {
      store.toast('Archived', { action: { label: 'Open archive', run } });
    });
    expect(screen.queryByRole('button', { name: 'Undo' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Open archive' }));
    expect(run).toHaveBeenCalledOnce();
    expect(texts(store)).toEqual([]);
    act(() => {
      store.toast('Saved');
    });
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(texts(store)).toEqual([]);
  });

  test('hovering holds the timer; a toast hovered near its end stays 800 ms after the pointer leaves', () => {
    const { store } = mount();
    act(() => {
      store.toast('Held');
    });
    act(() => {
      vi.advanceTimersByTime(5950);
    });
    fireEvent.mouseEnter(toastOf('Held'));
    act(() => {
      vi.advanceTimersByTime(30_000);
    });
    fireEvent.mouseLeave(toastOf('Held'));
    act(() => {
      vi.advanceTimersByTime(799);
    });
    expect(texts(store)).toEqual(['Held']);
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(screen.queryByText('Held')).toBeNull();
  });

  test('focus inside the toast holds it until focus leaves the toast', () => {
    const { store } = mount();
    act(() => {
      store.toast('Focused', { undoTx: 'tx' });
    });
    const [undo, dismiss] = within(toastOf('Focused')).getAllByRole('button');
    if (undo === undefined || dismiss === undefined) throw new Error('buttons missing');
    fireEvent.focus(undo);
    fireEvent.blur(undo, { relatedTarget: dismiss });
    fireEvent.focus(dismiss);
    act(() => {
      vi.advanceTimersByTime(10_000);
    });
    expect(texts(store)).toEqual(['Focused']);
    fireEvent.blur(dismiss, { relatedTarget: document.body });
    act(() => {
      vi.advanceTimersByTime(6000);
    });
    expect(texts(store)).toEqual([]);
  });
});
