// @vitest-environment jsdom
// Reminder banners: the store's limit and timers (12 s, held on hover with a
// floor of 1.5 s), and the host: Done, Snooze… and Open, Alt+D and Alt+H on
// the newest record banner, Escape as the lowest layer, and dismissal when
// the reminder changes elsewhere.

import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { Announcement } from '../src/core/reminders.ts';
import type { BannerContext } from '../src/time/reminders/bannerContext.ts';
import { BannerHost } from '../src/time/reminders/BannerHost.tsx';
import { BANNER_MS, BannerStore } from '../src/time/reminders/banners.ts';
import { LayerStack } from '../src/ui/layers.ts';
import { MenuStore } from '../src/ui/menuStore.ts';

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const titles = (store: BannerStore) => store.list().map((b) => b.title);

describe('store', () => {
  test('ids count up from 1; a fourth banner pushes out the oldest', () => {
    const store = new BannerStore();
    expect(['a', 'b', 'c', 'd'].map((title) => store.push({ title, meta: '' }))).toEqual([1, 2, 3, 4]);
    expect(titles(store)).toEqual(['b', 'c', 'd']);
  });

  test('a banner for the same record and reminder replaces the one shown', () => {
    const store = new BannerStore();
    store.push({ todo: 'item:a', key: 'r1', title: 'first', meta: '' });
    store.push({ todo: 'item:a', key: 'r2', title: 'other key', meta: '' });
    store.push({ todo: 'item:a', key: 'r1', title: 'again', meta: '' });
    expect(titles(store)).toEqual(['other key', 'again']);
  });

  test('a banner goes after 12 seconds', () => {
    const store = new BannerStore();
    store.push({ title: 'a', meta: '' });
    vi.advanceTimersByTime(BANNER_MS - 1);
    expect(titles(store)).toEqual(['a']);
    vi.advanceTimersByTime(1);
    expect(titles(store)).toEqual([]);
  });

  test.each([
    { left: 2000, resumesWith: 2000 },
    { left: 1000, resumesWith: 1500 },
  ])('paused with $left ms left, it resumes with $resumesWith ms', ({ left, resumesWith }) => {
    const store = new BannerStore();
    const id = store.push({ title: 'a', meta: '' });
    vi.advanceTimersByTime(BANNER_MS - left);
    store.pause(id);
    vi.advanceTimersByTime(60_000);
    expect(titles(store)).toEqual(['a']);
    store.resume(id);
    vi.advanceTimersByTime(resumesWith - 1);
    expect(titles(store)).toEqual(['a']);
    vi.advanceTimersByTime(1);
    expect(titles(store)).toEqual([]);
  });
});

const NOW = '2026-03-06T10:00:00';

/** A banner context over a record's reminder whose signature and kind the test sets. */
function context(record: { task: boolean; signature: string | null }) {
  const dispatched: [string, Record<string, unknown>][] = [];
  const changes = new Set<() => void>();
  const gone: string[] = [];
  const ctx: BannerContext = {
    core: {
      reminderAnnouncement: (id, key) => ({
        ok: true,
        value:
          record.signature === null
            ? null
            : ({ id, key, task: record.task, route: '#/notes/pay', signature: record.signature } as Announcement),
      }),
      snoozeUntil: (choice) => ({ ok: true, value: `${choice}@${NOW}` }),
      snoozeChoices: () => ({
        ok: true,
        value: [
          { key: 'tomorrow', label: 'Tomorrow 09:00' },
          { key: '1h', label: 'In 1 hour' },
        ],
      }),
    },
    dispatch: (op, args) => {
      dispatched.push([op, args]);
      return Promise.resolve();
    },
    menus: new MenuStore(),
    layers: new LayerStack(),
    doc: document,
    go: (hash) => gone.push(hash),
    now: () => NOW,
    onVaultChange: (listener) => {
      changes.add(listener);
      return () => changes.delete(listener);
    },
  };
  const vaultChanged = () => {
    for (const l of changes) l();
  };
  return { ctx, dispatched, gone, vaultChanged };
}

function showHost(record: { task: boolean; signature: string | null }) {
  const store = new BannerStore();
  const c = context(record);
  render(<BannerHost ctx={c.ctx} store={store} />);
  const push = (title: string, todo?: string) => {
    act(() => {
      store.push({
        title,
        meta: 'Reminder · 08:00',
        ...(todo === undefined ? { test: true } : { todo, key: 'r1' }),
      });
    });
  };
  return { store, push, ...c };
}

const region = () => screen.getByRole('region', { name: 'Reminders' });
const shownTitles = () =>
  within(region())
    .queryAllByRole('alert')
    .map((b) => b.querySelector('.banner-title')?.textContent);

describe('host', () => {
  test('a record banner offers Done, Snooze… and Open; a test banner only Dismiss', () => {
    const { push } = showHost({ task: false, signature: 's' });
    push('Test reminder');
    push('Pay rent', 'item:pay');
    const [test, record] = within(region()).getAllByRole('alert') as [HTMLElement, HTMLElement];
    expect(
      within(test)
        .getAllByRole('button')
        .map((b) => b.textContent || b.getAttribute('aria-label')),
    ).toEqual(['Dismiss']);
    expect(
      within(record)
        .getAllByRole('button')
        .map((b) => b.textContent || b.getAttribute('aria-label')),
    ).toEqual(['Done', 'Snooze…', 'Open', 'Dismiss']);
  });

  test.each([
    { task: false, op: 'reminder.handle', args: { id: 'item:pay', key: 'r1', at: NOW } },
    { task: true, op: 'todo.toggle', args: { id: 'item:pay', at: NOW } },
  ])('Done on a record with a task facet: $task runs $op', ({ task, op, args }) => {
    const { push, dispatched } = showHost({ task, signature: 's' });
    push('Pay rent', 'item:pay');
    fireEvent.click(screen.getByRole('button', { name: 'Done' }));
    expect(dispatched).toEqual([[op, args]]);
    expect(shownTitles()).toEqual([]);
  });

  test('Snooze… holds the banner and opens the choices; a choice snoozes until its moment', () => {
    const { push, dispatched, ctx, store } = showHost({ task: false, signature: 's' });
    push('Pay rent', 'item:pay');
    fireEvent.click(screen.getByRole('button', { name: 'Snooze…' }));
    const menu = ctx.menus.current();
    expect(menu?.options.label).toBe('Snooze');
    expect(menu?.items.map((i) => i.label)).toEqual(['Tomorrow 09:00', 'In 1 hour']);
    vi.advanceTimersByTime(60_000);
    expect(titles(store)).toEqual(['Pay rent']);
    act(() => menu?.items[1]?.run?.());
    expect(dispatched).toEqual([['reminder.snooze', { id: 'item:pay', key: 'r1', until: `1h@${NOW}` }]]);
    expect(titles(store)).toEqual([]);
  });

  test('Open dismisses the banner and goes to the record', () => {
    const { push, gone } = showHost({ task: false, signature: 's' });
    push('Pay rent', 'item:pay');
    fireEvent.click(screen.getByRole('button', { name: 'Open' }));
    expect(gone).toEqual(['#/notes/pay']);
    expect(shownTitles()).toEqual([]);
  });

  test('Alt+D completes the newest record banner, skipping a newer test banner; Alt with Shift does nothing', () => {
    const { push, dispatched } = showHost({ task: false, signature: 's' });
    push('Older', 'item:old');
    push('Pay rent', 'item:pay');
    push('Test reminder');
    fireEvent.keyDown(document.body, { code: 'KeyD', altKey: true, shiftKey: true });
    expect(dispatched).toEqual([]);
    fireEvent.keyDown(document.body, { code: 'KeyD', altKey: true });
    expect(dispatched).toEqual([['reminder.handle', { id: 'item:pay', key: 'r1', at: NOW }]]);
    expect(shownTitles()).toEqual(['Older', 'Test reminder']);
  });

  test('Alt+H opens the newest record banner’s snooze menu at its button', () => {
    const { push, ctx } = showHost({ task: false, signature: 's' });
    push('Pay rent', 'item:pay');
    fireEvent.keyDown(document.body, { code: 'KeyH', altKey: true });
    expect(ctx.menus.current()?.anchor?.textContent).toBe('Snooze…');
  });

  test('the banners are the lowest layer: closing the top layer dismisses the newest banner, a higher layer first', () => {
    const { push, ctx } = showHost({ task: false, signature: 's' });
    push('First', 'item:a');
    push('Second', 'item:b');
    let sheetClosed = false;
    ctx.layers.register('sheet', () => {
      sheetClosed = true;
    });
    act(() => {
      ctx.layers.closeTop();
    });
    expect(sheetClosed).toBe(true);
    expect(shownTitles()).toEqual(['First', 'Second']);
    act(() => {
      ctx.layers.closeTop();
    });
    expect(shownTitles()).toEqual(['First']);
    act(() => {
      ctx.layers.closeTop();
    });
    expect(shownTitles()).toEqual([]);
    expect(ctx.layers.size).toBe(0);
  });

  test('a banner goes when its reminder changes elsewhere, and when its record is gone', () => {
    const record = { task: true, signature: 'fired at 08:00' as string | null };
    const store = new BannerStore();
    const c = context(record);
    render(<BannerHost ctx={c.ctx} store={store} />);
    act(() => {
      store.push({ todo: 'item:pay', key: 'r1', title: 'Pay rent', meta: '' });
      store.push({ todo: 'item:tax', key: 'r1', title: 'Taxes', meta: '' });
    });
    act(() => {
      c.vaultChanged();
    });
    expect(shownTitles()).toEqual(['Pay rent', 'Taxes']);
    record.signature = 'done';
    act(() => {
      c.vaultChanged();
    });
    expect(shownTitles()).toEqual([]);
    record.signature = null;
    act(() => {
      store.push({ todo: 'item:gone', key: 'r1', title: 'Gone', meta: '' });
    });
    expect(shownTitles()).toEqual([]);
  });
});
