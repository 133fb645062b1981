// @vitest-environment jsdom
// The date picker over the real core: the Monday-first grid, keys, the typed
// field, the shortcuts and month mode; and the grid arithmetic against the
// core's own day functions.

import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { CoreClient } from '../src/core/client.ts';
import { coreCalendar } from '../src/time/calendar.ts';
import { moveDay, type Calendar } from '../src/ui/calendar.ts';
import { DatePicker, type DateRequest } from '../src/ui/DatePicker.tsx';

let core: CoreClient;
let calendar: Calendar;

// The DOM environment replaces the URL class, so the module is read by path.
beforeAll(async () => {
  const file = path.join(import.meta.dirname, '../src/core/generated/folian_core.wasm');
  core = await CoreClient.load(new Uint8Array(readFileSync(file)));
  calendar = coreCalendar(core);
});

afterEach(cleanup);

const TODAY = '2026-03-05'; // a Thursday

function open(request: Partial<DateRequest> = {}, initialQuery?: string) {
  const onpick = vi.fn<(value: string | null) => void>();
  const onClose = vi.fn(() => {
    expect(onpick).not.toHaveBeenCalled();
  });
  render(
    <DatePicker
      request={{ kind: 'date', label: 'Due date', onpick, ...request }}
      dates={core}
      calendar={calendar}
      today={TODAY}
      onClose={onClose}
      {...(initialQuery === undefined ? {} : { initialQuery })}
    />,
  );
  return { onpick, onClose };
}

const days = () => within(screen.getByRole('grid', { name: 'Days' })).getAllByRole('gridcell');

describe('the picker’s calendar is the core’s arithmetic', () => {
  const sample = ['2024-02-29', '2026-01-31', '2026-03-05', '2026-12-31', '2027-01-01', '2028-03-31', '2026-03-08'];
  test.each(sample)('%s', (day) => {
    const call = (fn: string, args: unknown[]) => {
      const answer = core.dateCall(fn, args);
      if (!answer.ok) throw new Error(answer.error.message);
      return answer.value;
    };
    expect(calendar.weekStart(day)).toBe(call('weekStart', [day]));
    for (const n of [-13, -1, 1, 12]) expect(calendar.addMonths(day, n)).toBe(call('addMonths', [day, n]));
    for (const n of [-400, -1, 1, 60]) expect(calendar.addDays(day, n)).toBe(call('addDays', [day, n]));
  });

  test('a step out of the writable years keeps the day; a month that cannot be shown has no days', () => {
    expect(calendar.addDays('9999-12-31', 1)).toBe('9999-12-31');
    expect(calendar.addMonths('0000-01-15', -1)).toBe('0000-01-15');
    expect(moveDay(calendar, '9999-12-30', 'PageDown')).toBe('9999-12-30');
    expect(calendar.monthGrid('9999-12')).toEqual([]);
    expect(calendar.monthGrid('2026-13')).toEqual([]);
  });
});

describe('grid', () => {
  test.each([
    ['2026-03', '2026-02-23', '2026-04-05'],
    ['2026-06', '2026-06-01', '2026-07-12'],
    ['2024-02', '2024-01-29', '2024-03-10'],
  ])('%s shows 42 days from %s to %s', (month, first, last) => {
    const grid = calendar.monthGrid(month);
    expect([grid.length, grid[0], grid[41]]).toEqual([42, first, last]);
  });

  test('Monday first, days named by their Day, marked outside, today, picked and weekend', () => {
    open({ value: '2026-03-14' });
    expect(screen.getAllByRole('columnheader').map((h) => h.textContent)).toEqual([
      'Mo',
      'Tu',
      'We',
      'Th',
      'Fr',
      'Sa',
      'Su',
    ]);
    expect(screen.getByRole('heading').textContent).toBe('March 2026');
    const cells = days();
    expect(cells).toHaveLength(42);
    expect([cells[0]?.getAttribute('aria-label'), cells[0]?.textContent]).toEqual(['2026-02-23', '23']);
    const marks = (day: string) => {
      const cell = screen.getByRole('gridcell', { name: day });
      return ['outside', 'today', 'picked', 'weekend'].filter((m) => cell.hasAttribute(`data-${m}`));
    };
    expect(marks('2026-02-28')).toEqual(['outside', 'weekend']);
    expect(marks('2026-03-05')).toEqual(['today']);
    expect(marks('2026-03-14')).toEqual(['picked', 'weekend']);
    expect(marks('2026-03-16')).toEqual([]);
  });

  test('the shown month starts at the value, else near, else today; the buttons move it', () => {
    open({ near: '2026-11-20' });
    expect(screen.getByRole('heading').textContent).toBe('November 2026');
    fireEvent.click(screen.getByRole('button', { name: 'Next month' }));
    fireEvent.click(screen.getByRole('button', { name: 'Next month' }));
    expect(screen.getByRole('heading').textContent).toBe('January 2027');
    fireEvent.click(screen.getByRole('button', { name: 'Previous month' }));
    expect(screen.getByRole('heading').textContent).toBe('December 2026');
  });

  test.each([
    ['ArrowRight', false, '2026-03-06'],
    ['ArrowLeft', false, '2026-03-04'],
    ['ArrowDown', false, '2026-03-12'],
    ['ArrowUp', false, '2026-02-26'],
    ['Home', false, '2026-03-02'],
    ['End', false, '2026-03-08'],
    ['PageDown', false, '2026-04-05'],
    ['PageUp', true, '2025-03-05'],
  ])('%s (shift %s) moves from 2026-03-05 to %s', (key, shiftKey, target) => {
    expect(moveDay(calendar, '2026-03-05', key, shiftKey)).toBe(target);
  });

  test('keys move focus through the grid, across months, and Enter picks after closing', () => {
    const { onpick, onClose } = open({ value: '2026-03-31' });
    const start = screen.getByRole('gridcell', { name: '2026-03-31' });
    expect(start.tabIndex).toBe(0);
    start.focus();
    fireEvent.keyDown(start, { key: 'ArrowRight' });
    expect(screen.getByRole('heading').textContent).toBe('April 2026');
    expect(document.activeElement?.getAttribute('aria-label')).toBe('2026-04-01');
    fireEvent.keyDown(document.activeElement ?? document.body, { key: 'ArrowDown' });
    expect(document.activeElement?.getAttribute('aria-label')).toBe('2026-04-08');
    fireEvent.click(document.activeElement ?? document.body);
    expect(onClose).toHaveBeenCalledOnce();
    expect(onpick).toHaveBeenCalledWith('2026-04-08');
  });

  test('Escape in the grid closes without picking', () => {
    const { onpick, onClose } = open();
    fireEvent.keyDown(screen.getByRole('gridcell', { name: TODAY }), { key: 'Escape' });
    expect(onClose).toHaveBeenCalledOnce();
    expect(onpick).not.toHaveBeenCalled();
  });
});

describe('field', () => {
  test.each<[string, Partial<DateRequest>, string]>([
    ['plain', {}, 'fri, jutri, 1. 11., +7d'],
    ['near', { near: '2026-01-03' }, '12. 10., 12. 10. 2026, yesterday'],
    ['month', { month: true }, 'aug, 8. 2026, 2026-08'],
  ])('focused on opening, named by the label, with the %s placeholder', (_, request, placeholder) => {
    open(request);
    const field = screen.getByRole('textbox', { name: 'Due date' });
    expect(document.activeElement).toBe(field);
    expect(field.getAttribute('placeholder')).toBe(placeholder);
  });

  test.each<[string, Partial<DateRequest>, string, string | null, string]>([
    ['a weekday', {}, 'fri', '2026-03-06', '6. 3.'],
    ['a day next year', {}, '2. 1. 2027', '2027-01-02', '2. 1. 2027'],
    ['a day near another', { near: '2026-01-03' }, '30. 12.', '2025-12-30', '30. 12. 2025'],
    ['nonsense', {}, 'someday', null, 'Not a date'],
    ['a month', { month: true }, 'aug', '2025-08', 'Aug 2025'],
    ['no month', { month: true }, 'smarch', null, 'Not a month'],
  ])('%s: the result line and Enter', (_, request, typed, value, line) => {
    const { onpick, onClose } = open(request, typed);
    const result = document.querySelector('.picker-result');
    expect(result?.textContent).toBe(line);
    expect(result?.hasAttribute('data-error')).toBe(value === null);
    fireEvent.keyDown(screen.getByRole('textbox'), { key: 'Enter' });
    if (value === null) {
      expect(onClose).not.toHaveBeenCalled();
      expect(onpick).not.toHaveBeenCalled();
    } else {
      expect(onClose).toHaveBeenCalledOnce();
      expect(onpick).toHaveBeenCalledWith(value);
    }
  });

  test('no result line for blank text; Escape closes without picking and stops there', () => {
    const { onpick, onClose } = open({}, '   ');
    expect(document.querySelector('.picker-result')).toBeNull();
    const outer = vi.fn();
    document.addEventListener('keydown', outer);
    fireEvent.keyDown(screen.getByRole('textbox'), { key: 'Escape' });
    document.removeEventListener('keydown', outer);
    expect(onClose).toHaveBeenCalledOnce();
    expect(onpick).not.toHaveBeenCalled();
    expect(outer).not.toHaveBeenCalled();
  });
});

describe('shortcuts', () => {
  const labels = () =>
    Array.from(document.querySelectorAll('.date-shortcuts button')).map((b) =>
      Array.from(b.children)
        .map((c) => c.textContent)
        .join(' | '),
    );

  test.each<[string, Partial<DateRequest>, string[]]>([
    ['plain', {}, ['Today | 5. 3.', 'Tomorrow | 6. 3.', 'This weekend | 7. 3.', 'Next week | 9. 3.', 'No date']],
    ['near, without clearing', { near: '2026-01-03', allowClear: false }, ['Today | 5. 3.', 'Yesterday | 4. 3.']],
    ['month', { month: true }, ['This month | Mar', 'Last month | Feb', 'No month']],
  ])('%s', (_, request, expected) => {
    open(request);
    expect(labels()).toEqual(expected);
  });

  test.each([
    ['Tomorrow', {}, '2026-03-06'],
    ['No date', { value: '2026-03-14' }, null],
    ['Last month', { month: true }, '2026-02'],
  ])('%s picks after closing', (name, request, value) => {
    const { onpick, onClose } = open(request);
    fireEvent.click(screen.getByRole('button', { name: new RegExp(`^${name}`) }));
    expect(onClose).toHaveBeenCalledOnce();
    expect(onpick).toHaveBeenCalledWith(value);
  });
});

test('month mode: a year of months named in full, current and picked marked, years stepped', () => {
  const { onpick } = open({ month: true, value: '2026-08' });
  const grid = screen.getByRole('grid', { name: 'Months' });
  const cells = within(grid).getAllByRole('gridcell');
  expect(cells.map((c) => c.textContent)).toEqual([
    'Jan',
    'Feb',
    'Mar',
    'Apr',
    'May',
    'Jun',
    'Jul',
    'Aug',
    'Sep',
    'Oct',
    'Nov',
    'Dec',
  ]);
  expect(screen.getByRole('gridcell', { name: 'March 2026' }).hasAttribute('data-today')).toBe(true);
  expect(screen.getByRole('gridcell', { name: 'August 2026' }).hasAttribute('data-picked')).toBe(true);
  fireEvent.click(screen.getByRole('button', { name: 'Previous year' }));
  expect(screen.getByRole('heading').textContent).toBe('2025');
  fireEvent.click(screen.getByRole('gridcell', { name: 'November 2025' }));
  expect(onpick).toHaveBeenCalledWith('2025-11');
});
