// The Todos page's three drop targets: a board column, a list group and a
// navigation entry. Each resolves where a drop lands (a drop key and, between
// rows, the neighbours) and asks the core what that drop means: its
// operations, its hover label, its done text or its refusal. No rule of what
// a drop does lives here.

import type { CoreClient } from '../../../core/client.ts';
import type { TodosDropResponse } from '../../../core/todosPage.ts';
import {
  defaultLocate,
  type DropOp,
  type DropPosition,
  type DropTarget,
  type MoveEntry,
  type OpsContext,
} from '../../../ui/dnd/model.ts';

export const COLUMN_TARGET = 'todos.column';
export const LIST_TARGET = 'todos.list';
export const NAV_TARGET = 'todos.nav';

/** A placement in the list also names the group the dragged todos come from, when they share one. */
export type TodoPosition = DropPosition & { readonly from?: string };

export interface TodoDropPlan {
  readonly refused: string | null;
  readonly ops: readonly DropOp[];
  readonly label: string;
  readonly done: string;
}

type Core = Pick<CoreClient, 'todosDrop' | 'todosTargets'>;

export interface TodoTargetDeps {
  readonly core: Core;
  readonly clock: () => { today: string; now: string };
  /** Which layout the page shows, so that only its own target offers "Move to…" entries. */
  readonly layout: () => 'list' | 'board' | null;
}

function planOf(answer: TodosDropResponse): TodoDropPlan {
  if (!answer.ok) return { refused: answer.error.message, ops: [], label: '', done: '' };
  if ('refused' in answer) return { refused: answer.refused, ops: [], label: '', done: '' };
  return {
    refused: null,
    ops: answer.ops.map((step) => ({ op: step.name, args: step.args })),
    label: answer.label ?? '',
    done: answer.done ?? '',
  };
}

/**
 * Asks the core for the plan of a drop, remembering the last answer: one
 * hover asks `can` and `label`, and a drop `ops` and `done`, for the same
 * position on the same state.
 */
export function dropPlanner(deps: Pick<TodoTargetDeps, 'core' | 'clock'>) {
  let last: { key: string; state: unknown; plan: TodoDropPlan } | null = null;
  return (ids: readonly string[], position: TodoPosition, state: unknown): TodoDropPlan => {
    const { today, now } = deps.clock();
    const request = {
      ids,
      drop: position.key,
      after: position.after ?? null,
      before: position.before ?? null,
      ...(position.from === undefined ? {} : { from: position.from }),
      today,
      now,
    };
    const key = JSON.stringify(request);
    if (last?.key === key && last.state === state) return last.plan;
    const plan = planOf(deps.core.todosDrop(request));
    last = { key, state, plan };
    return plan;
  };
}

/** The group of a drawn row or header (`data-drop-group`). */
function groupOf(element: Element | null): string | undefined {
  return element?.closest<HTMLElement>('[data-drop-group]')?.dataset.dropGroup;
}

/** The group every dragged todo is drawn in, or undefined when they are not all in one drawn group. */
export function sourceGroup(root: ParentNode, ids: readonly string[]): string | undefined {
  const rows = new Map<string, HTMLElement>();
  for (const row of root.querySelectorAll<HTMLElement>('[data-drag-id]')) rows.set(row.dataset.dragId ?? '', row);
  let from: string | undefined;
  for (const id of ids) {
    const group = groupOf(rows.get(id) ?? null);
    if (group === undefined || (from !== undefined && from !== group)) return undefined;
    from = group;
  }
  return from;
}

function rowsIn(element: Element, group: string | undefined) {
  return [...element.querySelectorAll<HTMLElement>('[data-drag-id]')]
    .filter((row) => group === undefined || groupOf(row) === group)
    .map((row) => {
      const r = row.getBoundingClientRect();
      return { id: row.dataset.dragId ?? '', top: r.top, bottom: r.bottom };
    });
}

export function todoTargets(deps: TodoTargetDeps): DropTarget[] {
  const plan = dropPlanner(deps);
  const entries = (ids: readonly string[], group: string, layout: 'list' | 'board'): MoveEntry[] => {
    const { today, now } = deps.clock();
    const answer = deps.core.todosTargets(ids, today, now, layout);
    if (!answer.ok) return [];
    return answer.targets
      .filter((t) => t.group === group)
      .map((t) => ({
        position: { key: t.drop },
        label: t.label,
        group: t.group,
        ...(t.refused === undefined ? {} : { refusal: t.refused }),
      }));
  };
  // `done` is told only the count: it reads the plan of the ids whose operations were just taken.
  let taken: readonly string[] = [];
  const common = {
    accepts: ['todo'],
    can: (ids: readonly string[], position: DropPosition, state: unknown) => plan(ids, position, state).refused,
    label: (ids: readonly string[], position: DropPosition, state: unknown) => plan(ids, position, state).label,
    ops: (ids: readonly string[], position: DropPosition, context: OpsContext) => {
      taken = ids;
      return plan(ids, position, context.state).ops;
    },
    done: (_count: number, position: DropPosition, context: OpsContext) => plan(taken, position, context.state).done,
  };
  return [
    {
      ...common,
      id: COLUMN_TARGET,
      // The Done column completes without a place among its cards; the others place among theirs.
      locate: (element, _x, y, drag) => {
        const key = element.dataset.dropKey ?? '';
        if (key === 'done') return { key };
        return defaultLocate(rowsIn(element, undefined), y, new Set(drag.ids), key);
      },
      targets: (ids) => (deps.layout() === 'board' ? entries(ids, 'Status', 'board') : []),
    },
    {
      ...common,
      id: LIST_TARGET,
      // The group whose header is the last one at or above the pointer (the first otherwise).
      locate: (element, _x, y, drag): TodoPosition | null => {
        const headers = [...element.querySelectorAll<HTMLElement>('[data-drop-anchor]')];
        let header = headers[0];
        for (const h of headers) if (h.getBoundingClientRect().top <= y) header = h;
        if (header === undefined) return null;
        const group = groupOf(header);
        const placed = defaultLocate(rowsIn(element, group), y, new Set(drag.ids), header.dataset.dropAnchor ?? '');
        const from = sourceGroup(element, drag.ids);
        return from === undefined ? placed : { ...placed, from };
      },
      targets: (ids) => (deps.layout() === 'list' ? entries(ids, 'Projects', 'list') : []),
    },
    {
      ...common,
      id: NAV_TARGET,
      locate: (element) => ({ key: element.dataset.dropKey ?? '' }),
      targets: (ids) => entries(ids, 'When', deps.layout() ?? 'list'),
    },
  ];
}
