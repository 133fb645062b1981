// Running a drop's operations: one runs through `dispatch` (quietly when the
// drop has its own done text, which then becomes the undoable toast), several
// run as one bulk change labelled with the done text, so one undo reverts all.

import type { Toast } from '../../records/toast.ts';
import type { DropOp } from './model.ts';

export interface DropWriter {
  dispatch(
    op: string,
    args?: Record<string, unknown>,
    options?: { quiet?: boolean },
  ): Promise<{ txId: string; undoable: boolean } | undefined>;
  dispatchMany(steps: readonly DropOp[], label: string): Promise<{ txId: string } | undefined>;
}

/** Answers whether the operations were applied; a failure has shown its own error toast. */
export async function runDropOps(
  write: DropWriter,
  toasts: { show(toast: Toast): void },
  ops: readonly DropOp[],
  done: string,
): Promise<boolean> {
  const [first] = ops;
  if (first === undefined) return false;
  if (ops.length > 1) return (await write.dispatchMany(ops, done)) !== undefined;
  const quiet = done !== '';
  const result = await write.dispatch(first.op, first.args ?? {}, { quiet });
  if (result === undefined) return false;
  if (quiet) toasts.show({ kind: 'success', text: done, ...(result.undoable ? { undo: result.txId } : {}) });
  return true;
}
