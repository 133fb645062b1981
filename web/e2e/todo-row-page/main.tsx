// A page built only for the browser tests of the todo pieces: the real window
// and workspace with the build's features, a page (at #/design-system) that
// shows the quick-add field, every todo as a row and as a card, the todo
// sheet, and a probe that hands the test the write layer and the records.

import { useMemo } from 'react';
import type { Feature } from '../../src/shell/registry.ts';
import { QuickAdd } from '../../src/time/todos/quickAdd/QuickAdd.tsx';
import { TodoCard } from '../../src/time/todos/row/TodoCard.tsx';
import { TodoRow } from '../../src/time/todos/row/TodoRow.tsx';
import { todoViewOf, useTodoEnv } from '../../src/time/todos/row/todoEnv.ts';
import { mountWorkspace } from '../mountWorkspace.tsx';

export interface RowProbe {
  dispatch: (op: string, args: Record<string, unknown>) => Promise<unknown>;
  record(id: string): unknown;
}

declare global {
  interface Window {
    rowProbe?: RowProbe;
  }
}

function RowCheck() {
  const { env, today, records } = useTodoEnv();
  const todos = useMemo(
    () =>
      records
        .filter((r) => r.task !== undefined)
        .map((r) => todoViewOf(env.core, r.id, today))
        .filter((v) => v !== null)
        .sort((a, b) => (a.created ?? '').localeCompare(b.created ?? '')),
    [env, records, today],
  );
  return (
    <div style={{ padding: 16, display: 'grid', gap: 16, overflow: 'auto', height: '100%', boxSizing: 'border-box' }}>
      <QuickAdd defaults={{ day: today }} />
      <section aria-label="Rows">
        {todos.map((todo) => (
          <TodoRow key={todo.id} todo={todo} />
        ))}
      </section>
      <section aria-label="Cards" style={{ display: 'grid', gap: 8, maxWidth: 280 }}>
        {todos.map((todo) => (
          <TodoCard key={todo.id} todo={todo} />
        ))}
      </section>
    </div>
  );
}

const check: Feature = {
  id: 'rowcheck',
  name: 'Row check',
  icon: 'compass',
  register(registry) {
    registry.page('design-system', () => Promise.resolve({ default: RowCheck }));
    registry.service('probe', (host) => {
      window.rowProbe = {
        dispatch: (op, args) => host.dispatch(op, args),
        record: (id) => {
          const answer = host.core.call({ cmd: 'record.get', id });
          return answer.ok ? (answer as { value?: unknown }).value : null;
        },
      };
      return () => {
        delete window.rowProbe;
      };
    });
  },
};

await mountWorkspace(check);
