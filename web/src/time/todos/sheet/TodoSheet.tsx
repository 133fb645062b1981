// The sheet of a todo (`todo` with the id, with or without its prefix): the
// text as its title, the "Todo" section, and the note's text when it has one.

import { useMemo } from 'react';
import { SheetFrame, type SheetProps } from '../../../ui/SheetHost.tsx';
import { todoViewOf, useTodoEnv } from '../row/todoEnv.ts';
import { TodoSection } from './TodoSection.tsx';

/** The record id a sheet address names: the id as given, else `item:` and the id. */
export function sheetTodoIds(id: string): string[] {
  return id.includes(':') ? [id] : [`item:${id}`, `todo:${id}`, id];
}

export default function TodoSheet({ args, close }: SheetProps) {
  const { env, today, version } = useTodoEnv();
  const id = args.id ?? '';
  const todo = useMemo(
    () => {
      for (const candidate of sheetTodoIds(id)) {
        const view = todoViewOf(env.core, candidate, today);
        if (view !== null) return view;
      }
      return null;
    },
    // The vault's version stands for the state the core reads from.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [env, id, today, version],
  );
  if (todo === null)
    return (
      <SheetFrame title="Todo" onClose={close}>
        <p className="sheet-placeholder">This todo no longer exists.</p>
      </SheetFrame>
    );
  return (
    <SheetFrame title={todo.text} onClose={close}>
      <TodoSection todo={todo} />
    </SheetFrame>
  );
}
