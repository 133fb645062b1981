// The board layout: one column per status, in the order To do, Doing,
// Waiting, Done. The Done column holds the last 7 days and starts collapsed.

import type { ReactNode } from 'react';
import type { TodoGroup } from '../todosData.ts';
import { BOARD_EMPTY } from '../todosModel.ts';

export const BOARD_STATUSES = ['todo', 'doing', 'waiting', 'done'] as const;
export type BoardStatus = (typeof BOARD_STATUSES)[number];

const LABELS: Readonly<Record<BoardStatus, string>> = {
  todo: 'To do',
  doing: 'Doing',
  waiting: 'Waiting',
  done: 'Done',
};

export interface BoardColumn {
  readonly status: BoardStatus;
  readonly label: string;
  readonly ids: readonly string[];
  readonly countText: string;
}

/** The status a group of the board stands for: its key, or the part after its last colon. */
function statusOfGroup(group: TodoGroup): string {
  const at = group.key.lastIndexOf(':');
  return at < 0 ? group.key : group.key.slice(at + 1);
}

/** The four columns from the view's status groups; a status without todos gets an empty column. */
export function boardColumnsOf(groups: readonly TodoGroup[]): BoardColumn[] {
  return BOARD_STATUSES.map((status) => {
    const group = groups.find((g) => statusOfGroup(g) === status);
    return {
      status,
      label: LABELS[status],
      ids: group?.ids ?? [],
      countText: group?.countText ?? '0',
    };
  });
}

export interface TodoBoardProps {
  readonly columns: readonly BoardColumn[];
  readonly doneOpen: boolean;
  readonly onDoneOpen: (open: boolean) => void;
  readonly renderCard: (id: string) => ReactNode;
  readonly prefetch: (ids: readonly string[]) => void;
}

export function TodoBoard({ columns, doneOpen, onDoneOpen, renderCard, prefetch }: TodoBoardProps) {
  prefetch(columns.flatMap((c) => (c.status === 'done' && !doneOpen ? [] : c.ids)));
  return (
    <div className="todos-board" aria-label="Board">
      {columns.map((column) => {
        const shut = column.status === 'done' && !doneOpen;
        return (
          <section
            key={column.status}
            className="todos-column"
            data-status={column.status}
            aria-label={column.label}
            data-drop="todos.column"
            data-drop-key={column.status === 'done' ? 'done' : `status:${column.status}`}
          >
            <header className="todos-column-head">
              <h3>{column.label}</h3>
              <span className="todos-count">{column.countText}</span>
              {column.status === 'done' ? (
                <button
                  type="button"
                  className="link-button"
                  aria-expanded={doneOpen}
                  onClick={() => {
                    onDoneOpen(!doneOpen);
                  }}
                >
                  {doneOpen ? 'Hide' : 'Show the last 7 days'}
                </button>
              ) : null}
            </header>
            {shut ? null : column.ids.length === 0 ? (
              <p className="todos-column-empty">{BOARD_EMPTY[column.status] ?? ''}</p>
            ) : (
              <div role="list" className="todos-cards">
                {column.ids.map((id) => (
                  <div
                    key={id}
                    className="todos-card-slot"
                    data-column={column.status}
                    data-drag-id={id}
                    data-drag-card=""
                    data-drop-group={column.status}
                  >
                    {renderCard(id)}
                  </div>
                ))}
              </div>
            )}
          </section>
        );
      })}
    </div>
  );
}
