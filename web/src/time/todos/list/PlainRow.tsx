// A todo's line in the list and on the board: its done box, its text and
// when it is due. Memoised on the todo's value, so a change to one todo
// redraws only its own line.

import { memo } from 'react';
import type { TodoValue } from '../todosData.ts';

export interface RowProps {
  readonly todo: TodoValue;
  readonly focused: boolean;
  /** Whether the row is in the tab order (one row of the page at a time). */
  readonly tabbable: boolean;
  readonly card?: boolean;
  readonly onToggle: (id: string) => void;
  readonly onFocusRow: (id: string) => void;
}

function whenText(todo: TodoValue): string {
  const parts: string[] = [];
  if (todo.day !== null) parts.push(todo.day);
  if (todo.time !== null) parts.push(todo.time);
  if (todo.repeat !== null) parts.push('↻');
  return parts.join(' ');
}

function PlainRowView({ todo, focused, tabbable, card, onToggle, onFocusRow }: RowProps) {
  const done = todo.done !== null;
  return (
    <div
      className={`${card === true ? 'todo-card' : 'todo-line'}${done ? ' done' : ''}${focused ? ' focused' : ''}`}
      role={card === true ? 'listitem' : 'row'}
      data-todo-id={todo.id}
      tabIndex={tabbable ? 0 : -1}
      aria-label={todo.text}
      onFocus={(e) => {
        if (e.target === e.currentTarget) onFocusRow(todo.id);
      }}
    >
      <input
        type="checkbox"
        tabIndex={-1}
        checked={done}
        aria-label={done ? `Reopen ${todo.text}` : `Complete ${todo.text}`}
        onChange={() => {
          onToggle(todo.id);
        }}
      />
      <span className="todo-text">{todo.text}</span>
      <span className="todo-when" data-when="">
        {whenText(todo)}
      </span>
    </div>
  );
}

export const PlainRow = memo(
  PlainRowView,
  (a, b) =>
    a.todo.id === b.todo.id &&
    a.todo.updated === b.todo.updated &&
    a.todo.done === b.todo.done &&
    a.focused === b.focused &&
    a.tabbable === b.tabbable &&
    a.card === b.card &&
    a.onToggle === b.onToggle &&
    a.onFocusRow === b.onFocusRow,
);
