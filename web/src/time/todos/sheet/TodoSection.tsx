// The "Todo" section of an item's sheet: "Remove from Todos" (when the item
// keeps a time or a note), the status line with its check box, and the
// todo's When with the fields that go with it.

import { lazy, Suspense, useMemo } from 'react';
import { applyWhen } from '../../when/applyWhen.ts';
import { WhenPicker } from '../../when/WhenPicker.tsx';
import { whenOfView } from '../../when/whenModel.ts';
import { useCheck } from '../row/TodoRow.tsx';
import { TodoIcon } from '../row/TodoIcon.tsx';
import { useTodoEnv } from '../row/todoEnv.ts';
import { useTodoFacts } from '../row/todoFacts.ts';
import { STATUS_LABELS, statusOf, type TodoView } from '../row/todoView.ts';
import '../row/todoRow.css';
import './todoSheet.css';

const FieldStrip = lazy(() => import('../row/FieldStrip.tsx'));

/** "Todo · " and the status label, or "Todo · Done " and when it was done. */
export function statusLine(status: keyof typeof STATUS_LABELS, donePast: string): string {
  return status === 'done' ? `Todo · Done ${donePast}` : `Todo · ${STATUS_LABELS[status]}`;
}

export function TodoSection({ todo }: { todo: TodoView }) {
  const { env, today, version } = useTodoEnv();
  const facts = useTodoFacts(env.core, todo, today, version);
  const { checked, toggle } = useCheck(env, todo);
  const status = statusOf(todo);
  const donePast = useMemo(() => {
    if (todo.done === null) return '';
    const answer = env.core.dateCall<string>('relativePast', [todo.done.slice(0, 10), today]);
    return answer.ok ? answer.value : todo.done.slice(0, 10);
  }, [env, todo.done, today]);
  const hasTime = facts.record?.time !== undefined && facts.record.time !== null;
  return (
    <section className="todo-section" aria-labelledby="todo-section-label">
      <header className="todo-section-head">
        <h3 id="todo-section-label" className="todo-section-label">
          Todo
        </h3>
        {hasTime || facts.hasNote ? (
          <button type="button" className="quiet" onClick={() => void env.dispatch('task.clear', { id: todo.id })}>
            Remove from Todos
          </button>
        ) : null}
      </header>
      <div className="todo-section-status">
        <button
          type="button"
          role="checkbox"
          aria-checked={checked}
          aria-label={status === 'done' ? 'Reopen' : 'Done'}
          className="todo-check"
          onClick={toggle}
        >
          {checked ? <TodoIcon name="check" /> : null}
        </button>
        <span>{statusLine(status, donePast)}</span>
      </div>
      {facts.outside ? null : (
        <WhenPicker
          when={whenOfView(env.core, todo)}
          todo={{ id: todo.id, text: todo.text }}
          onChange={(next) => void applyWhen(todo, next, { core: env.core, dispatch: env.dispatch })}
        />
      )}
      <Suspense fallback={<div className="field-strip" />}>
        <FieldStrip todo={todo} facts={facts} env={env} today={today} inSheet />
      </Suspense>
    </section>
  );
}
