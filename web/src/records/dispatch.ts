// The one way the interface asks for a change: `dispatch` completes a call,
// submits it to the backend, records the transaction on the window's undo
// stack and shows the result's toast; `undo`, `redo` and `dispatchMany` build
// on it. Everything it needs arrives in one object made per window.

import type { CoreClient } from '../core/client.ts';
import type { CoreError } from '../core/types.ts';
import type { Actor, OpCall, OpDefinition, OpResult, VaultRecord } from '../core/vault.ts';
import type { ToastSink } from './toast.ts';
import { UndoStack } from './undoStack.ts';
import { withIds, type NewId } from './withIds.ts';

export type SubmitAnswer = { status: 'applied'; result: OpResult } | { status: 'rejected'; error: CoreError };

/** What the write layer needs of a backend. */
export interface WriteBackend {
  readonly status: { readonly online: boolean };
  submit(call: OpCall): Promise<SubmitAnswer>;
  /** Asks the owner to confirm a protected operation; false when declined. */
  stepUp(reason: string): Promise<boolean>;
  /** The journal's result of a transaction, or null. */
  journal(txId: string): OpResult | null;
}

/** Reads of the current state that the navigation after an undo needs. */
export interface StateLookup {
  record(id: string): VaultRecord | null;
  /** The address of a record value, stored or not. */
  routeOf(record: VaultRecord): string;
  /** Where to go when the record is gone. */
  parentOf(record: VaultRecord): string;
  /** Whether the record reads as a page (a page type, or an item with a body). */
  pageLike(record: VaultRecord): boolean;
}

export interface Router {
  current(): string;
  go(address: string): void;
}

/** The writes in flight, so that a reload of the application can wait for them. */
export interface RunningWrites {
  /** Registers a write; the answer ends it. */
  begin(): () => void;
}

export interface WriteDeps {
  backend: WriteBackend;
  lookup: StateLookup;
  toasts: ToastSink;
  router: Router;
  /** The current Stamp. */
  clock: () => string;
  /** The preference `deviceName`; "mac" when it gives nothing. */
  deviceName: () => string | undefined;
  writes: RunningWrites;
  /** The runnable operations by name. */
  definitions: (op: string) => OpDefinition | undefined;
  newId: NewId;
  /** The window's undo stack; a new one when absent. */
  stack?: UndoStack;
}

export interface DispatchOptions {
  /** No success toast. */
  quiet?: boolean;
  /** Follow the result's `nav`. */
  nav?: boolean;
  /** Receives the error instead of the error toast. */
  onError?: (error: CoreError) => void;
  /** Run as the actor `rule`. */
  rule?: boolean;
  actor?: Actor;
  /** The text of the step-up prompt; the operation's label when absent. */
  reason?: string;
}

export interface Step {
  op: string;
  args?: Record<string, unknown>;
}

function isRecord(value: unknown): value is VaultRecord {
  return typeof value === 'object' && value !== null && typeof (value as { id?: unknown }).id === 'string';
}

/** The lookups over the core's current state; a refusal reads as no record, the inbox and no page. */
export function coreLookup(
  core: Pick<CoreClient, 'recordGet' | 'routeOfRecord' | 'routeParent' | 'recordPageLike'>,
): StateLookup {
  return {
    record: (id) => {
      const answer = core.recordGet(id);
      return answer.ok ? answer.value : null;
    },
    routeOf: (record) => {
      const answer = core.routeOfRecord(record);
      return answer.ok ? answer.value : '#/inbox';
    },
    parentOf: (record) => {
      const answer = core.routeParent(record);
      return answer.ok ? answer.value : '#/inbox';
    },
    pageLike: (record) => {
      const answer = core.recordPageLike(record);
      return answer.ok && answer.value;
    },
  };
}

/** A set of writes in flight that can be waited for. */
export class RunningWriteSet implements RunningWrites {
  private count = 0;
  private waiters: (() => void)[] = [];

  get size(): number {
    return this.count;
  }

  begin(): () => void {
    this.count += 1;
    let ended = false;
    return () => {
      if (ended) return;
      ended = true;
      this.count -= 1;
      if (this.count > 0) return;
      const waiters = this.waiters;
      this.waiters = [];
      for (const resolve of waiters) resolve();
    };
  }

  /** Resolves once no write is running. */
  settled(): Promise<void> {
    if (this.count === 0) return Promise.resolve();
    return new Promise((resolve) => this.waiters.push(resolve));
  }
}

export class AppWrite {
  readonly stack: UndoStack;

  constructor(private readonly deps: WriteDeps) {
    this.stack = deps.stack ?? new UndoStack();
  }

  /** Runs one operation; answers its result, or undefined when it failed or was declined. */
  async dispatch(
    op: string,
    args: Record<string, unknown> = {},
    options: DispatchOptions = {},
  ): Promise<OpResult | undefined> {
    const end = this.deps.writes.begin();
    try {
      return await this.run(op, args, options);
    } finally {
      end();
    }
  }

  /** Undoes the given transaction, else the top of the undo list. */
  async undo(txId?: string): Promise<OpResult | undefined> {
    const target = txId ?? this.stack.top();
    if (target === undefined) {
      this.deps.toasts.show({ kind: 'plain', text: 'Nothing to undo' });
      return undefined;
    }
    if (txId === undefined) this.stack.popUndo();
    else this.stack.takeTo(txId);
    const undone = this.deps.backend.journal(target);
    const result = await this.dispatch('undo', { txId: target }, { quiet: true });
    if (result?.toast) this.deps.toasts.show({ kind: 'plain', text: result.toast.text });
    if (result !== undefined && undone !== null) this.navigateAfterUndo(undone);
    return result;
  }

  /** Redoes the last undone transaction. */
  async redo(): Promise<OpResult | undefined> {
    const txId = this.stack.popRedo();
    if (txId === undefined) {
      this.deps.toasts.show({ kind: 'plain', text: 'Nothing to redo' });
      return undefined;
    }
    const result = await this.dispatch('redo', { txId }, { quiet: true });
    if (result?.toast) this.deps.toasts.show({ kind: 'plain', text: result.toast.text });
    return result;
  }

  /** Runs several steps as one transaction, so that one undo reverts them all. */
  dispatchMany(steps: readonly Step[], label: string, options: DispatchOptions = {}): Promise<OpResult | undefined> {
    const completed = steps.map((step) => ({
      op: step.op,
      args: withIds(step.op, this.deps.definitions(step.op)?.ids ?? [], step.args ?? {}, this.deps.newId),
    }));
    const online = steps.some((step) => this.deps.definitions(step.op)?.online === true);
    return this.dispatch(online ? 'view.bulkOnline' : 'view.bulk', { steps: completed, label }, options);
  }

  private async run(
    op: string,
    args: Record<string, unknown>,
    options: DispatchOptions,
  ): Promise<OpResult | undefined> {
    const { backend, toasts, router } = this.deps;
    const def = this.deps.definitions(op);
    if (def === undefined) {
      this.failed({ code: 'invalid', message: `Unknown action ${op}` }, options);
      return undefined;
    }
    const completed = withIds(op, def.ids, args, this.deps.newId);
    if (def.online && !backend.status.online) {
      this.failed({ code: 'needs-connection', message: 'Needs connection' }, options);
      return undefined;
    }

    let answer: SubmitAnswer;
    let actor: Actor;
    try {
      if (def.protected && !(await backend.stepUp(options.reason ?? def.label))) return undefined;
      actor = options.rule
        ? { who: 'rule' }
        : (options.actor ?? { who: 'tamsel', device: this.deps.deviceName() ?? 'mac' });
      const call: OpCall = { opId: this.deps.newId(), op, args: completed, at: this.deps.clock(), actor };
      answer = await backend.submit(call);
    } catch (e) {
      this.failed({ code: 'invalid', message: e instanceof Error ? e.message : String(e) }, options);
      return undefined;
    }
    if (answer.status === 'rejected') {
      this.failed(answer.error, options);
      return undefined;
    }

    const { result } = answer;
    if (actor.who !== 'rule') {
      if (result.undoable) this.stack.push(result.txId);
      if (result.toast && !options.quiet) {
        toasts.show({
          kind: 'success',
          text: result.toast.text,
          ...(result.toast.name === undefined ? {} : { name: result.toast.name }),
          ...(result.toast.undo ? { undo: result.txId } : {}),
        });
      }
      if (options.nav && result.nav) router.go(result.nav);
    }
    return result;
  }

  private failed(error: CoreError, options: DispatchOptions): void {
    if (options.onError) options.onError(error);
    else this.deps.toasts.show({ kind: 'error', text: error.message });
  }

  /**
   * After a successful undo of `undone`: a page-like record or folder it had
   * deleted that exists again is opened; else, when records it had created
   * are gone, the open page of one of them gives way to its parent address,
   * or `undone`'s `nav` is followed unless it is the address of one of them;
   * else `undone`'s `nav` is followed.
   */
  private navigateAfterUndo(undone: OpResult): void {
    const { lookup, router } = this.deps;
    const recordChanges = undone.changes.filter((c) => c.kind === 'rec');
    for (const change of recordChanges) {
      if (!isRecord(change.before) || change.after !== null) continue;
      if (change.before.type !== 'folder' && !lookup.pageLike(change.before)) continue;
      const now = lookup.record(change.id);
      if (now !== null) {
        router.go(lookup.routeOf(now));
        return;
      }
    }
    const gone = recordChanges
      .filter((c) => c.before === null && isRecord(c.after) && lookup.record(c.id) === null)
      .flatMap((c) => (c.after === null ? [] : [c.after]));
    if (gone.length > 0) {
      const here = router.current().split('?')[0];
      const open = gone.find((record) => lookup.routeOf(record) === here);
      if (open !== undefined) {
        router.go(lookup.parentOf(open));
        return;
      }
      const nav = undone.nav;
      if (nav && !gone.some((record) => lookup.routeOf(record) === nav)) router.go(nav);
      return;
    }
    if (undone.nav) router.go(undone.nav);
  }
}
