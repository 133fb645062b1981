// Applying a When change to a todo: the schedule through `todo.plan` (or
// `todo.unplan` when the day goes), the reminder through `todo.remind`, the
// repeat rule through `task.set`, each only when it changed. Each runs after
// the one before has succeeded; a refused step ends the change with its
// error toast.

import type { When } from '../../core/dateTypes.ts';
import { boundWhen } from './binding.ts';
import { whenOfView, type TodoViewLike, type WhenCore } from './whenModel.ts';

export interface ApplyDeps {
  core: Pick<WhenCore, 'dateCall'>;
  /** The write layer: answers undefined when the operation was refused. */
  dispatch: (op: string, args: Record<string, unknown>, options?: { quiet?: boolean }) => Promise<unknown>;
}

interface Changes {
  schedule: boolean;
  reminder: boolean;
  repeat: boolean;
}

/** Applies `next` to the todo of `view`; answers whether every step that ran succeeded. */
export async function applyWhen(view: TodoViewLike, next: When, deps: ApplyDeps = boundWhen()): Promise<boolean> {
  const { core, dispatch } = deps;
  const current = whenOfView(core, view);
  const answer = core.dateCall<Changes>('whenChanges', [current, next]);
  if (!answer.ok) return false;
  const changes = answer.value;
  let toasted = false;
  if (changes.schedule) {
    if (next.day !== undefined) {
      const args = core.dateCall<Record<string, unknown>>('planArgs', [view, next]);
      if (!args.ok || (await dispatch('todo.plan', args.value)) === undefined) return false;
      toasted = true;
    } else if (view.day !== undefined || view.time !== undefined) {
      if ((await dispatch('todo.unplan', { id: view.id })) === undefined) return false;
      toasted = true;
    }
  }
  if (changes.reminder) {
    const done = await dispatch('todo.remind', { id: view.id, reminder: next.reminder ?? null }, { quiet: toasted });
    if (done === undefined) return false;
  }
  if (changes.repeat) {
    // The generic change of the `repeat` property is carried out as task.set.
    if ((await dispatch('task.set', { id: view.id, repeat: next.repeat ?? null }, { quiet: true })) === undefined)
      return false;
  }
  return true;
}
