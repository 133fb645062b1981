// The date picker's grids over a calendar it is given: Days (YYYY-MM-DD) and
// Months (YYYY-MM), weeks starting on Monday. The arithmetic itself belongs
// to the caller's calendar (the core's day functions); this module only
// decides which step a key takes and names the grid's rows and columns.

import type { Day, Month } from '../core/dateTypes.ts';

/**
 * The day arithmetic the picker needs. A step that would leave the years the
 * calendar can write answers the day it started from.
 */
export interface Calendar {
  addDays(day: Day, days: number): Day;
  /** The same day of the month `months` away, cut to that month's last day. */
  addMonths(day: Day, months: number): Day;
  /** The Monday on or before the day. */
  weekStart(day: Day): Day;
  /** The 42 days shown for a month: six weeks from the Monday on or before its first day. */
  monthGrid(month: Month): Day[];
}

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

export function monthOf(day: Day): Month {
  return day.slice(0, 7);
}

export function addMonthsToMonth(calendar: Calendar, month: Month, months: number): Month {
  return monthOf(calendar.addMonths(`${month}-01`, months));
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
export function moveDay(calendar: Calendar, day: Day, key: string, shift = false): Day | null {
  switch (key) {
    case 'ArrowLeft':
      return calendar.addDays(day, -1);
    case 'ArrowRight':
      return calendar.addDays(day, 1);
    case 'ArrowUp':
      return calendar.addDays(day, -7);
    case 'ArrowDown':
      return calendar.addDays(day, 7);
    case 'Home':
      return calendar.weekStart(day);
    case 'End':
      return calendar.addDays(calendar.weekStart(day), 6);
    case 'PageUp':
      return calendar.addMonths(day, shift ? -12 : -1);
    case 'PageDown':
      return calendar.addMonths(day, shift ? 12 : 1);
    default:
      return null;
  }
}

/** Where a key moves the focused month of the year grid (three months a row). */
export function moveMonth(calendar: Calendar, month: Month, key: string): Month | null {
  const by = (months: number) => addMonthsToMonth(calendar, month, months);
  switch (key) {
    case 'ArrowLeft':
      return by(-1);
    case 'ArrowRight':
      return by(1);
    case 'ArrowUp':
      return by(-3);
    case 'ArrowDown':
      return by(3);
    case 'PageUp':
      return by(-12);
    case 'PageDown':
      return by(12);
    default:
      return null;
  }
}

/** One day cell of a month grid, with the marks the cell's style keys on. */
export interface DayCell {
  day: Day;
  /** The day of the month as the cell shows it. */
  number: number;
  /** Before or after the month shown. */
  outside: boolean;
  today: boolean;
  picked: boolean;
  /** Saturday or Sunday: the last two cells of each Monday-first week. */
  weekend: boolean;
}

/** The six weeks of seven cells a month grid shows for `month`. */
export function monthWeeks(calendar: Calendar, month: Month, today: Day, picked: Day | null | undefined): DayCell[][] {
  const days = calendar.monthGrid(month);
  const weeks: DayCell[][] = [];
  for (let week = 0; week < 6; week++) {
    weeks.push(
      days.slice(week * 7, week * 7 + 7).map((day, weekday) => ({
        day,
        number: Number(day.slice(8, 10)),
        outside: monthOf(day) !== month,
        today: day === today,
        picked: day === picked,
        weekend: weekday >= 5,
      })),
    );
  }
  return weeks;
}
