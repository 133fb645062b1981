// Opens the page's menu of one todo ("Todo" for a row, "Card" for a card)
// with every entry wired to the workspace.

import type { VaultRecord } from '../../../core/vault.ts';
import type { Point } from '../../../ui/placement.ts';
import { openWhenPopover } from '../../when/whenPopover.ts';
import { openSnoozeMenu } from '../row/rowMenu.ts';
import type { TodoEnv } from '../row/todoEnv.ts';
import { statusOf, type TodoView } from '../row/todoView.ts';
import {
  CARD_MENU_LABEL,
  cardMenuItems,
  movesAt,
  TODO_MENU_LABEL,
  todoMenuItems,
  type MoveDir,
  type TodoMenuActions,
} from './pageMenus.ts';
import { openProjectPicker } from './projectPicker.tsx';

export interface TodoMenuDeps {
  readonly env: TodoEnv;
  readonly records: readonly VaultRecord[];
  readonly layout: 'list' | 'board';
  /** The ids of the group or column that holds the todo, in order. */
  groupOf: (id: string) => readonly string[];
  isSelected: (id: string) => boolean;
  toggleSelected: (id: string) => void;
  moveTo: (ids: readonly string[], anchor: HTMLElement | null) => void;
  move: (id: string, dir: MoveDir) => void;
  /** The todo's row or card, when it is drawn. */
  element: (id: string) => HTMLElement | null;
}

/** What each entry of the menus does for one todo. */
export function todoMenuActions(deps: TodoMenuDeps, todo: TodoView, at: HTMLElement | Point): TodoMenuActions {
  const { env } = deps;
  const where = () => deps.element(todo.id);
  return {
    when: () => {
      openWhenPopover(todo.id, where());
    },
    status: (status) => {
      if (statusOf(todo) !== status) void env.dispatch('todo.move', { id: todo.id, status, at: env.now() });
    },
    project: () => {
      const current = todo.project ?? null;
      openProjectPicker(env, deps.records, where(), current, (id) => {
        if (id !== current) void env.dispatch('todo.move', { id: todo.id, project: id });
      });
    },
    snooze: () => {
      openSnoozeMenu(env, todo, where() ?? at);
    },
    select: () => {
      deps.toggleSelected(todo.id);
    },
    moveTo: () => {
      deps.moveTo([todo.id], where());
    },
    move: (dir) => {
      deps.move(todo.id, dir);
    },
    openCalendar: (day) => {
      env.go(`#/calendar/day/${day}`);
    },
    open: () => {
      env.openSheet('todo', todo.slug);
    },
    toggle: () => void env.dispatch('todo.toggle', { id: todo.id, at: env.now() }),
    remove: () => void env.remove(todo.id, todo.text),
  };
}

/** Opens "Todo" (list) or "Card" (board) for the todo at `at`. */
export function openTodoMenu(deps: TodoMenuDeps, todo: TodoView, at: HTMLElement | Point): void {
  const group = deps.groupOf(todo.id);
  const input = {
    todo,
    selected: deps.isSelected(todo.id),
    moves: movesAt(group.indexOf(todo.id), group.length),
  };
  const actions = todoMenuActions(deps, todo, at);
  const board = deps.layout === 'board';
  deps.env.overlays.menus.openMenu(at, board ? cardMenuItems(input, actions) : todoMenuItems(input, actions), {
    label: board ? CARD_MENU_LABEL : TODO_MENU_LABEL,
  });
}
