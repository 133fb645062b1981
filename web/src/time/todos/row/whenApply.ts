// A When change on a todo: a schedule change plans (or unplans) it, a
// reminder change sets or clears the reminder (quietly after a schedule
// toast), a repeat change sets the repeat rule quietly. The rules of the
// comparison and of the plan's arguments are the core's.

import type { When } from '../../../core/dateTypes.ts';
import type { TodoEnv } from './todoEnv.ts';
import type { TodoView } from './todoView.ts';

/** The todo's current When. */
export function whenOfView(view: TodoView): When {
  const when: When = {};
  if (view.day !== undefined) when.day = view.day;
  if (view.time !== undefined) when.time = view.time;
  if (view.duration !== undefined) when.duration = view.duration;
  if (typeof view.reminder === 'string') when.reminder = { at: view.reminder };
  else if (typeof view.reminder === 'number') when.reminder = { offset: view.reminder };
  if (view.repeat !== undefined) when.repeat = view.repeat;
  return when;
}

export async function applyWhenChange(
  env: Pick<TodoEnv, 'core' | 'dispatch'>,
  todo: TodoView,
  next: When,
): Promise<void> {
  const before = env.core.dateCall<When>('normalizeWhen', [whenOfView(todo)]);
  const after = env.core.dateCall<When>('normalizeWhen', [next]);
  if (!before.ok || !after.ok) return;
  const changes = env.core.dateCall<{ schedule: boolean; reminder: boolean; repeat: boolean }>('whenChanges', [
    before.value,
    after.value,
  ]);
  if (!changes.ok) return;
  let toasted = false;
  if (changes.value.schedule) {
    if (after.value.day !== undefined) {
      const args = env.core.dateCall<Record<string, unknown>>('planArgs', [todo, after.value]);
      if (args.ok) {
        await env.dispatch('todo.plan', args.value);
        toasted = true;
      }
    } else if (todo.day !== undefined || todo.time !== undefined) {
      await env.dispatch('todo.unplan', { id: todo.id });
      toasted = true;
    }
  }
  if (changes.value.reminder)
    await env.dispatch('todo.remind', { id: todo.id, reminder: after.value.reminder ?? null }, { quiet: toasted });
  if (changes.value.repeat)
    await env.dispatch('prop.set', { id: todo.id, key: 'repeat', value: after.value.repeat ?? null }, { quiet: true });
}
