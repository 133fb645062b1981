// The Todos page's menus of one todo: "Todo" for a list row and "Card" for a
// board card. Pure; the page brings what each entry does and which moves the
// todo's place in its group allows.

import type { MenuItem } from '../../../ui/menuModel.ts';
import { calendarEntry } from '../row/rowMenu.ts';
import { STATUS_LABELS, statusOf, type TodoStatus, type TodoView } from '../row/todoView.ts';

export const TODO_MENU_LABEL = 'Todo';
export const CARD_MENU_LABEL = 'Card';

export const STATUSES: readonly TodoStatus[] = ['todo', 'doing', 'waiting', 'done'];

export type MoveDir = 'up' | 'down' | 'top' | 'bottom';

export interface TodoMenuInput {
  readonly todo: Pick<TodoView, 'id' | 'day' | 'done' | 'status'>;
  /** Whether the todo is selected now. */
  readonly selected: boolean;
  /** The todo's place in its group or column: the moves possible from there. */
  readonly moves: Readonly<Record<MoveDir, boolean>>;
}

export interface TodoMenuActions {
  when: () => void;
  status: (status: TodoStatus) => void;
  project: () => void;
  snooze: () => void;
  select: () => void;
  moveTo: () => void;
  move: (dir: MoveDir) => void;
  openCalendar: (day: string) => void;
  open: () => void;
  toggle: () => void;
  remove: () => void;
}

const MOVES: readonly { dir: MoveDir; label: string; kbd: string }[] = [
  { dir: 'up', label: 'Move up', kbd: 'alt+up' },
  { dir: 'down', label: 'Move down', kbd: 'alt+down' },
  { dir: 'top', label: 'Move to top', kbd: 'alt+shift+up' },
  { dir: 'bottom', label: 'Move to bottom', kbd: 'alt+shift+down' },
];

function statusEntries(input: TodoMenuInput, actions: TodoMenuActions, heading: string): MenuItem[] {
  const current = statusOf(input.todo);
  return [
    { id: 'status', label: heading, group: true },
    ...STATUSES.map((status) => ({
      id: `status:${status}`,
      label: STATUS_LABELS[status],
      checked: status === current,
      run: () => {
        actions.status(status);
      },
    })),
  ];
}

function moveEntries(input: TodoMenuInput, actions: TodoMenuActions): MenuItem[] {
  return MOVES.filter((m) => input.moves[m.dir]).map((m) => ({
    id: `move:${m.dir}`,
    label: m.label,
    kbd: m.kbd,
    run: () => {
      actions.move(m.dir);
    },
  }));
}

function selectEntry(input: TodoMenuInput, actions: TodoMenuActions): MenuItem {
  return { id: 'select', label: 'Select', kbd: 'x', checked: input.selected, run: actions.select };
}

const sep = (id: string): MenuItem => ({ id, label: '', separator: true });

/** The list row's menu, "Todo". */
export function todoMenuItems(input: TodoMenuInput, actions: TodoMenuActions): MenuItem[] {
  const { todo } = input;
  const items: MenuItem[] = [
    { id: 'when', label: 'When…', icon: 'calendar', kbd: 'w', run: actions.when },
    ...statusEntries(input, actions, 'Status'),
    sep('sep-status'),
    { id: 'project', label: 'Project…', run: actions.project },
  ];
  if (statusOf(todo) !== 'done')
    items.push({ id: 'snooze', label: 'Snooze…', icon: 'clock', kbd: 'h', run: actions.snooze });
  items.push(selectEntry(input, actions), { id: 'move-to', label: 'Move to…', kbd: 'm', run: actions.moveTo });
  items.push(...moveEntries(input, actions));
  if (todo.day !== undefined) items.push(calendarEntry(todo.day, actions.openCalendar));
  items.push(sep('sep-delete'), {
    id: 'delete',
    label: 'Delete',
    kbd: 'mod+backspace',
    danger: true,
    run: actions.remove,
  });
  return items;
}

/** The board card's menu, "Card". */
export function cardMenuItems(input: TodoMenuInput, actions: TodoMenuActions): MenuItem[] {
  const done = statusOf(input.todo) === 'done';
  return [
    ...statusEntries(input, actions, 'Move to'),
    sep('sep-status'),
    selectEntry(input, actions),
    { id: 'move-to', label: 'Move to…', kbd: 'm', run: actions.moveTo },
    ...moveEntries(input, actions),
    { id: 'when', label: 'When…', icon: 'calendar', kbd: 'w', run: actions.when },
    { id: 'open', label: 'Open', kbd: 'enter', run: actions.open },
    { id: 'toggle', label: done ? 'Reopen' : 'Done', kbd: 'd', run: actions.toggle },
    sep('sep-delete'),
    { id: 'delete', label: 'Delete', kbd: 'mod+backspace', danger: true, run: actions.remove },
  ];
}

/** The moves a todo at `index` of a group of `size` allows. */
export function movesAt(index: number, size: number): Record<MoveDir, boolean> {
  const found = index >= 0;
  const up = found && index > 0;
  const down = found && index < size - 1;
  return { up, down, top: up, bottom: down };
}
