// Calendar arithmetic for the date picker's grids: Days (YYYY-MM-DD) and
// Months (YYYY-MM) as naive calendar values, weeks starting on Monday. Pure;
// the wording of dates comes from the core.

import type { Day, Month } from '../core/dateTypes.ts';

export const WEEKDAY_NAMES = ['Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa', 'Su'] as const;
export const MONTH_NAMES = [
  'January',
  'February',
  'March',
  'April',
  'May',
  'June',
  'July',
  'August',
  'September',
  'October',
  'November',
  'December',
] as const;
export const MONTH_SHORT = MONTH_NAMES.map((name) => name.slice(0, 3));

const DAY_MS = 86_400_000;

function pad(value: number, width = 2): string {
  return String(value).padStart(width, '0');
}

function toUtc(day: Day): number {
  return Date.UTC(Number(day.slice(0, 4)), Number(day.slice(5, 7)) - 1, Number(day.slice(8, 10)));
}

function fromUtc(ms: number): Day {
  const date = new Date(ms);
  return `${pad(date.getUTCFullYear(), 4)}-${pad(date.getUTCMonth() + 1)}-${pad(date.getUTCDate())}`;
}

export function addDays(day: Day, days: number): Day {
  return fromUtc(toUtc(day) + days * DAY_MS);
}

/** 0 for Monday … 6 for Sunday. */
export function weekdayIndex(day: Day): number {
  return (new Date(toUtc(day)).getUTCDay() + 6) % 7;
}

export function weekStart(day: Day): Day {
  return addDays(day, -weekdayIndex(day));
}

export function isWeekend(day: Day): boolean {
  return weekdayIndex(day) >= 5;
}

export function monthOf(day: Day): Month {
  return day.slice(0, 7);
}

export function addMonthsToMonth(month: Month, months: number): Month {
  const index = Number(month.slice(0, 4)) * 12 + Number(month.slice(5, 7)) - 1 + months;
  return `${pad(Math.floor(index / 12), 4)}-${pad((index % 12) + 1)}`;
}

/** The same day of the month `months` away, cut to that month's last day. */
export function addMonths(day: Day, months: number): Day {
  const month = addMonthsToMonth(monthOf(day), months);
  const last = addDays(`${addMonthsToMonth(month, 1)}-01`, -1);
  return `${month}-${pad(Math.min(Number(day.slice(8, 10)), Number(last.slice(8, 10))))}`;
}

/** The 42 days shown for a month: six weeks from the Monday on or before its first day. */
export function monthGrid(month: Month): Day[] {
  const first = weekStart(`${month}-01`);
  return Array.from({ length: 42 }, (_, i) => addDays(first, i));
}

/** "March 2026". */
export function monthTitle(month: Month): string {
  return `${MONTH_NAMES[Number(month.slice(5, 7)) - 1] ?? ''} ${month.slice(0, 4)}`;
}

/**
 * Where a key moves the focused day of the grid: arrows by a day or a week,
 * Home and End to the week's ends, Page Up and Down by a month (Shift: a
 * year). Null for any other key.
 */
export function moveDay(day: Day, key: string, shift = false): Day | null {
  switch (key) {
    case 'ArrowLeft':
      return addDays(day, -1);
    case 'ArrowRight':
      return addDays(day, 1);
    case 'ArrowUp':
      return addDays(day, -7);
    case 'ArrowDown':
      return addDays(day, 7);
    case 'Home':
      return weekStart(day);
    case 'End':
      return addDays(weekStart(day), 6);
    case 'PageUp':
      return addMonths(day, shift ? -12 : -1);
    case 'PageDown':
      return addMonths(day, shift ? 12 : 1);
    default:
      return null;
  }
}

/** Where a key moves the focused month of the year grid (three months a row). */
export function moveMonth(month: Month, key: string): Month | null {
  switch (key) {
    case 'ArrowLeft':
      return addMonthsToMonth(month, -1);
    case 'ArrowRight':
      return addMonthsToMonth(month, 1);
    case 'ArrowUp':
      return addMonthsToMonth(month, -3);
    case 'ArrowDown':
      return addMonthsToMonth(month, 3);
    case 'PageUp':
      return addMonthsToMonth(month, -12);
    case 'PageDown':
      return addMonthsToMonth(month, 12);
    default:
      return null;
  }
}
