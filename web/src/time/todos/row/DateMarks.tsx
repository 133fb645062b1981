// The date marks a row and a card share: the day (marked overdue), the
// reminder's bell with its text (marked while it is fired and live) and the
// deadline's flag.

import { TodoIcon } from './TodoIcon.tsx';
import { reminderLive, type Labels } from './todoEnv.ts';
import { isOverdue, type TodoView } from './todoView.ts';

export function DateMarks({
  todo,
  labels,
  reminder,
  today,
  now,
}: {
  todo: TodoView;
  labels: Labels;
  /** The reminder's text; nothing shown when empty. */
  reminder: string;
  today: string;
  now: string;
}) {
  return (
    <>
      {labels.day !== '' ? (
        <span className="todo-day" data-overdue={isOverdue(todo, today) ? '' : undefined}>
          {labels.day}
        </span>
      ) : null}
      {reminder !== '' ? (
        <span className="todo-reminder" data-fired={reminderLive(todo, now) ? '' : undefined}>
          <TodoIcon name="bell" />
          {reminder}
        </span>
      ) : null}
      {labels.deadline !== '' ? (
        <span className="todo-deadline">
          <TodoIcon name="flag" />
          {labels.deadline}
        </span>
      ) : null}
    </>
  );
}
