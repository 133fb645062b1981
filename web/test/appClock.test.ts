import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { iso, now, today } from '../src/time/appClock.ts';
import { createNowStore, INITIAL_NOW, NOW_REFRESH_MS } from '../src/time/nowStore.ts';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('the application clock shows the wall time of Europe/Ljubljana', () => {
  // The changes come at 01:00 UTC on the last Sunday of March and of October.
  test.each([
    ['winter', '2026-01-15T12:00:00Z', '2026-01-15T13:00:00'],
    ['just before the spring change', '2026-03-29T00:59:59Z', '2026-03-29T01:59:59'],
    ['at the spring change', '2026-03-29T01:00:00Z', '2026-03-29T03:00:00'],
    ['summer midnight', '2026-07-01T22:00:00Z', '2026-07-02T00:00:00'],
    ['just before the autumn change', '2026-10-25T00:59:59Z', '2026-10-25T02:59:59'],
    ['at the autumn change', '2026-10-25T01:00:00Z', '2026-10-25T02:00:00'],
    ['the last second of the year', '2026-12-31T22:59:59Z', '2026-12-31T23:59:59'],
    ['new year', '2026-12-31T23:00:00Z', '2027-01-01T00:00:00'],
    ['spring change a year later', '2027-03-28T01:00:00Z', '2027-03-28T03:00:00'],
  ])('%s', (_name, instant, wall) => {
    vi.setSystemTime(new Date(instant));
    expect(iso()).toBe(wall);
    expect(today()).toBe(wall.slice(0, 10));
    expect(now()).toBe(Date.parse(`${wall}Z`));
  });

  test('keeps the sub-second part of the system time', () => {
    vi.setSystemTime(new Date('2026-10-25T00:59:59.875Z'));
    expect(now()).toBe(Date.parse('2026-10-25T02:59:59.875Z'));
    expect(now(Date.parse('1969-12-31T23:59:59.250Z'))).toBe(Date.parse('1970-01-01T00:59:59.250Z'));
  });
});

describe('the shared now and today', () => {
  test('start as the fixed first values, then follow the clock every 15 seconds', () => {
    vi.setSystemTime(new Date('2026-12-31T22:59:50Z'));
    const store = createNowStore();
    expect(store.getSnapshot()).toStrictEqual(INITIAL_NOW);
    store.start();
    expect(store.getSnapshot()).toStrictEqual({ now: '2026-12-31T23:59:50', today: '2026-12-31' });

    vi.advanceTimersByTime(NOW_REFRESH_MS - 1);
    expect(store.getSnapshot().now).toBe('2026-12-31T23:59:50');
    vi.advanceTimersByTime(1);
    expect(store.getSnapshot()).toStrictEqual({ now: '2027-01-01T00:00:05', today: '2027-01-01' });
    store.stop();
    vi.advanceTimersByTime(NOW_REFRESH_MS * 4);
    expect(store.getSnapshot().now).toBe('2027-01-01T00:00:05');
  });

  test('tell subscribers of changes only, and keep the snapshot while nothing changed', () => {
    let stamp = '2026-03-29T01:59:59';
    const store = createNowStore(() => stamp);
    const heard = vi.fn();
    const unsubscribe = store.subscribe(heard);
    store.start();
    store.start();
    expect(heard).toHaveBeenCalledTimes(1);
    const first = store.getSnapshot();
    vi.advanceTimersByTime(NOW_REFRESH_MS);
    expect(store.getSnapshot()).toBe(first);
    expect(heard).toHaveBeenCalledTimes(1);
    stamp = '2026-03-29T03:00:14';
    vi.advanceTimersByTime(NOW_REFRESH_MS);
    expect(heard).toHaveBeenCalledTimes(2);
    unsubscribe();
    stamp = '2026-03-29T03:00:29';
    vi.advanceTimersByTime(NOW_REFRESH_MS);
    expect(heard).toHaveBeenCalledTimes(2);
    expect(store.getSnapshot().now).toBe('2026-03-29T03:00:29');
    store.stop();
  });
});
