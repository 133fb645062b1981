// The row's own menu, "Todo": Edit, the banner's snooze choices, Remove date,
// Open in calendar and Delete, each shown only where it applies.

import type { MenuItem } from '../../../ui/menuModel.ts';
import type { Point } from '../../../ui/placement.ts';
import { snoozeChoices, snoozeMoment, snoozeOnDay } from '../../when/reminderModel.ts';
import type { TodoEnv } from './todoEnv.ts';
import type { TodoView } from './todoView.ts';

export const ROW_MENU_LABEL = 'Todo';

export interface RowMenuInput {
  todo: Pick<TodoView, 'id' | 'text' | 'day'>;
  /** The time comes from an outside calendar. */
  outside: boolean;
  snoozeChoices: readonly { key: string; label: string }[];
}

export interface RowMenuActions {
  edit: () => void;
  snooze: (choice: string) => void;
  unplan: () => void;
  openCalendar: (day: string) => void;
  remove: () => void;
}

/** "Open in calendar" for a todo with a day: that day's page of the calendar. */
export function calendarEntry(day: string, openCalendar: (day: string) => void): MenuItem {
  return {
    id: 'calendar',
    label: 'Open in calendar',
    icon: 'calendar',
    run: () => {
      openCalendar(day);
    },
  };
}

/** The entries of the row menu, in order. */
export function rowMenuItems(input: RowMenuInput, actions: RowMenuActions): MenuItem[] {
  const { todo, outside } = input;
  const items: MenuItem[] = [{ id: 'edit', label: 'Edit', kbd: 'e', run: actions.edit }];
  for (const choice of input.snoozeChoices)
    items.push({
      id: `snooze-${choice.key}`,
      label: `Snooze · ${choice.label}`,
      icon: 'clock',
      run: () => {
        actions.snooze(choice.key);
      },
    });
  if (todo.day !== undefined && !outside)
    items.push({ id: 'unplan', label: 'Remove date', icon: 'calendar', run: actions.unplan });
  if (todo.day !== undefined) items.push(calendarEntry(todo.day, actions.openCalendar));
  if (!outside) {
    items.push({ id: 'sep', label: '', separator: true });
    items.push({ id: 'delete', label: 'Delete', kbd: 'mod+backspace', danger: true, run: actions.remove });
  }
  return items;
}

/**
 * The menu "Snooze": the snooze choices, then "Pick…", a date picker "Snooze
 * until" whose day puts the todo off to that day's snooze moment (a row's left
 * swipe, h, "Snooze…").
 */
export function openSnoozeMenu(env: TodoEnv, todo: TodoView, at: HTMLElement | Point): void {
  const snooze = (until: string | null) => {
    if (until !== null) void env.dispatch('todo.snooze', { id: todo.id, until });
  };
  const items: MenuItem[] = snoozeChoices(env.core).map((choice) => ({
    id: `snooze-${choice.key}`,
    label: choice.label,
    icon: 'clock',
    run: () => {
      snooze(snoozeMoment(env.core, choice.key, env.now()));
    },
  }));
  const anchor = at instanceof HTMLElement && at.isConnected ? at : null;
  items.push({
    id: 'snooze-pick',
    label: 'Pick…',
    icon: 'calendar',
    run: () => {
      env.overlays.pickers.openPicker(
        {
          kind: 'date',
          label: 'Snooze until',
          allowClear: false,
          onpick: (day) => {
            if (day !== null) snooze(snoozeOnDay(env.core, day, env.now()));
          },
        },
        anchor,
      );
    },
  });
  env.overlays.menus.openMenu(at, items, { label: 'Snooze' });
}

/** Opens the row menu at an element or a point, wired to the workspace. */
export function openRowMenu(
  env: TodoEnv,
  todo: TodoView,
  outside: boolean,
  at: HTMLElement | Point,
  edit: () => void,
): void {
  const choices = env.core.snoozeChoices();
  const items = rowMenuItems(
    { todo, outside, snoozeChoices: choices.ok ? choices.value : [] },
    {
      edit,
      snooze: (choice) => {
        const until = env.core.snoozeUntil(choice, env.now());
        if (until.ok) void env.dispatch('todo.snooze', { id: todo.id, until: until.value });
      },
      unplan: () => void env.dispatch('todo.unplan', { id: todo.id }),
      openCalendar: (day) => {
        env.go(`#/calendar/day/${day}`);
      },
      remove: () => void env.remove(todo.id, todo.text),
    },
  );
  env.overlays.menus.openMenu(at, items, { label: ROW_MENU_LABEL });
}
