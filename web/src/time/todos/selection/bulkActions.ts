// The Todos page's bulk actions and the texts around them: the bar's count,
// the question before a dangerous action reaches hidden rows. Pure.

import type { TodosBulkAction } from '../../../core/todosPage.ts';
import type { ConfirmOptions } from '../../../ui/confirmStore.ts';
import { countText } from './selectionModel.ts';

export interface BulkAction {
  readonly key: TodosBulkAction;
  readonly label: string;
  readonly kbd?: string;
  readonly dangerous?: boolean;
}

export const TODO_BULK_ACTIONS: readonly BulkAction[] = [
  { key: 'done', label: 'Done', kbd: 'd' },
  { key: 'day', label: 'Set day…' },
  { key: 'status', label: 'Status' },
  { key: 'project', label: 'Move to project…' },
  { key: 'delete', label: 'Delete', dangerous: true },
];

/** The most rows a bulk action takes. */
export const MOST_SELECTED = 1000;

/** The bar shows up to this many actions that are not dangerous; the rest are in "More actions". */
export const BAR_ACTIONS = 4;

function noun(n: number): string {
  return n === 1 ? 'todo' : 'todos';
}

/** The bar's count: "3 selected", with " · select at most 1.000" or " · 2 hidden". */
export function barCount(count: number, hidden: number): string {
  const base = `${countText(count)} selected`;
  if (count > MOST_SELECTED) return `${base} · select at most ${countText(MOST_SELECTED)}`;
  return hidden > 0 ? `${base} · ${countText(hidden)} hidden` : base;
}

/** The tip of the hidden count. */
export function hiddenTip(hidden: number): string {
  return `${countText(hidden)} selected rows are hidden by the filter or a collapsed group`;
}

/** The question before a dangerous action that reaches rows hidden by the filter or a collapsed group. */
export function dangerQuestion(action: BulkAction, count: number, hidden: number): ConfirmOptions {
  return {
    title: `${action.label} ${countText(count)} ${noun(count)}, including ${countText(hidden)} hidden by the filter?`,
    text: 'Undo brings them back.',
    confirm: `${action.label} ${countText(count)}`,
    danger: true,
  };
}
