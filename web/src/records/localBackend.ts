// Runs operations on the unlocked vault inside this window and saves each
// result through the vault storage before the core adopts it. Every submit,
// preference save and refresh goes through one queue; when several windows
// share the vault, each runs under the cross-window write lock after taking
// in whatever another window saved.

import type { CoreClient } from '../core/client.ts';
import type { CoreError, ErrorCode } from '../core/types.ts';
import type { ActivityEntry, OpCall, OpResult, Prefs, VaultInfo } from '../core/vault.ts';
import type { WriteBackend } from './dispatch.ts';

/** The window's part in sharing one vault between windows. */
export interface VaultAccess {
  /** True while several windows share the vault. */
  readonly enabled: boolean;
  /** Runs the task while holding the exclusive cross-window write lock. */
  run<T>(task: () => Promise<T>): Promise<T>;
  /**
   * When another window saved, loads that document into the core session and
   * answers its info; null when nothing changed. Rejects with the reason.
   */
  load(): Promise<{ source: 1 | 2; info: VaultInfo } | null>;
  /** Tells the other windows that the vault was written. */
  changed(): void;
}

/**
 * Seals and stores a document's plaintext; rejects with the message to show.
 * The bytes are a view of the core's memory, good only until the core runs
 * again: a save hands them to encryption before it first waits, or copies them.
 */
export type SaveFn = (plaintext: Uint8Array) => Promise<void>;

export type BackendCore = Pick<
  CoreClient,
  | 'opPrepare'
  | 'opCommit'
  | 'opDiscard'
  | 'pendingDocumentView'
  | 'stateInfo'
  | 'bodyGet'
  | 'journalGet'
  | 'activityOf'
  | 'activityCount'
  | 'prefsGet'
  | 'prefsPrepare'
  | 'prefsCommit'
  | 'docLoadChanged'
  | 'docClose'
>;

export interface LocalBackendDeps {
  core: BackendCore;
  save: SaveFn;
  access: VaultAccess;
  /** Called after every adopted document; the workspace then reads the notebook and preferences. */
  onChange: (fromOtherWindow: boolean) => void;
}

/** Another window's save was taken in and changed the revision, records or bodies. */
export interface ReloadEvent {
  kind: 'reload';
  info: VaultInfo;
}

/** What a submit answers: the state after the call and its result, or the refusal. */
export type SubmitResult =
  { status: 'applied'; info: VaultInfo; result: OpResult } | { status: 'rejected'; error: CoreError };

export const LOCKED_MESSAGE = 'Vault is locked';
export const UNAVAILABLE_MESSAGE = 'This action is unavailable in this local app';

/** A failure of a backend task, with the code a caller can act on. */
export class BackendError extends Error {
  constructor(
    readonly code: ErrorCode,
    message: string,
  ) {
    super(message);
    this.name = 'BackendError';
  }
}

function asCoreError(e: unknown): CoreError {
  if (e instanceof BackendError) return { code: e.code, message: e.message };
  const message = e instanceof Error ? e.message : typeof e === 'string' ? e : '';
  return { code: 'invalid', message: message || 'Could not save' };
}

/**
 * Whether a prepared result must be saved before it is adopted: the core
 * says so in `save`; a core that does not say saves any result with changes.
 */
export function mustSave(result: Pick<OpResult, 'changes' | 'save'>): boolean {
  return result.save ?? result.changes.length > 0;
}

function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a) && Array.isArray(b)) return a.length === b.length && a.every((x, i) => sameValue(x, b[i]));
  const x = a as Record<string, unknown>;
  const y = b as Record<string, unknown>;
  const keys = Object.keys(x).filter((k) => x[k] !== undefined);
  if (keys.length !== Object.keys(y).filter((k) => y[k] !== undefined).length) return false;
  return keys.every((k) => sameValue(x[k], y[k]));
}

/** The keys to set and to remove to turn `previous` into `next`, comparing values structurally. */
export function prefsDiff(next: Prefs, previous: Prefs): { set: Prefs; remove: string[] } {
  const set: Prefs = {};
  const remove: string[] = [];
  for (const key of new Set([...Object.keys(previous), ...Object.keys(next)])) {
    if (sameValue(next[key], previous[key])) continue;
    if (next[key] === undefined) remove.push(key);
    else set[key] = next[key];
  }
  return { set, remove };
}

export class LocalBackend implements WriteBackend {
  readonly status = { online: true, pending: 0, locked: false, channel: 'quarn-encrypted' } as const;

  private queue: Promise<unknown> = Promise.resolve();
  private queued = 0;
  private closed = false;
  private readonly listeners = new Set<(event: ReloadEvent) => void>();

  constructor(private readonly deps: LocalBackendDeps) {}

  /** The current state and the number of activity lines. */
  init(): { info: VaultInfo; activity: number } {
    const info = this.deps.core.stateInfo();
    if (!info.ok) throw new BackendError(info.error.code, info.error.message);
    const activity = this.deps.core.activityCount();
    return { info: info.value, activity: activity.ok ? activity.value : 0 };
  }

  /** The journal's result of a transaction, or null. */
  journal(txId: string): OpResult | null {
    const answer = this.deps.core.journalGet(txId);
    return answer.ok ? answer.value : null;
  }

  /** Adds a reload listener; answers its removal. */
  onRemote(listener: (event: ReloadEvent) => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  /** A record's body text, or "" for none. */
  loadBody(id: string): string {
    const answer = this.deps.core.bodyGet(id);
    return answer.ok ? (answer.value.text ?? '') : '';
  }

  /** The last 10 activity lines about a record, newest first. */
  activity(id: string): ActivityEntry[] {
    const answer = this.deps.core.activityOf(id, 10);
    return answer.ok ? answer.value : [];
  }

  /** This backend runs in the owner's own window: a step-up is confirmed at once. */
  stepUp(): Promise<boolean> {
    return Promise.resolve(true);
  }

  /** A copy of the preferences; empty when no vault is loaded. */
  prefs(): Prefs {
    const answer = this.deps.core.prefsGet();
    return answer.ok ? answer.value : {};
  }

  /**
   * Saves the preference keys whose values differ between `next` and
   * `previous`, laid over the latest stored preferences, so that another
   * window's different keys survive. Rejects with a BackendError; nothing is
   * adopted unless the save succeeded.
   */
  savePrefs(next: Prefs, previous: Prefs): Promise<void> {
    const { set, remove } = prefsDiff(next, previous);
    if (Object.keys(set).length === 0 && remove.length === 0 && !this.closed) return Promise.resolve();
    return this.enqueue(async () => {
      const { core } = this.deps;
      const prepared = core.prefsPrepare(set, remove);
      if (!prepared.ok) throw new BackendError(prepared.error.code, prepared.error.message);
      await this.savePending();
      const committed = core.prefsCommit();
      if (!committed.ok) throw new BackendError(committed.error.code, committed.error.message);
      this.adopted();
    });
  }

  /** Takes in another window's save, if any. */
  refresh(): Promise<void> {
    return this.enqueue(() => Promise.resolve());
  }

  /** Resolves once the queue is empty. */
  async idle(): Promise<void> {
    let seen: Promise<unknown>;
    do {
      seen = this.queue;
      await seen;
    } while (seen !== this.queue);
  }

  /** From now on every task fails with "Vault is locked"; the core forgets the vault and the journal. */
  close(): void {
    this.closed = true;
    this.listeners.clear();
    this.deps.core.docClose();
  }

  /** An export of all data is not offered here. */
  exportAll(): Promise<never> {
    return Promise.reject(new BackendError('invalid', UNAVAILABLE_MESSAGE));
  }

  /**
   * Runs one call. A result the core marks to be saved (`save`) is saved
   * first and adopted only once the save succeeded; any failure
   * answers "rejected" and leaves document, state and journal as they were.
   */
  submit(call: OpCall): Promise<SubmitResult> {
    return this.enqueue(() => this.apply(call)).catch((e: unknown): SubmitResult => ({
      status: 'rejected',
      error: asCoreError(e),
    }));
  }

  private async apply(call: OpCall): Promise<SubmitResult> {
    const { core } = this.deps;
    const prepared = core.opPrepare(call, this.status.online);
    if (!prepared.ok) return { status: 'rejected', error: prepared.error };
    const { result } = prepared;
    if (mustSave(result)) {
      await this.savePending();
      const committed = core.opCommit(result.txId);
      if (!committed.ok) return { status: 'rejected', error: committed.error };
      this.adopted();
    } else {
      core.opDiscard();
    }
    const info = core.stateInfo();
    if (!info.ok) return { status: 'rejected', error: info.error };
    return { status: 'applied', info: info.value, result };
  }

  /** Saves the core's pending document; on failure it is dropped and the failure passed on. */
  private async savePending(): Promise<void> {
    const { core, save } = this.deps;
    // Not copied out of the module: sealing copies what it encrypts when it starts.
    const bytes = core.pendingDocumentView();
    if (bytes === null) throw new BackendError('invalid', 'Could not save');
    try {
      await save(bytes);
    } catch (e) {
      core.opDiscard();
      throw e;
    }
    if (this.closed) throw new BackendError('locked', LOCKED_MESSAGE);
  }

  private adopted(): void {
    this.deps.onChange(false);
    try {
      this.deps.access.changed();
    } catch {
      // The other windows learn of the save at their next reload anyway.
    }
  }

  /** Runs after every earlier task has settled; a failed task does not stop the queue. */
  /** True while a task is queued or running. */
  get working(): boolean {
    return this.queued > 0;
  }

  private enqueue<T>(task: () => Promise<T>): Promise<T> {
    this.queued += 1;
    const run = this.queue
      .then(() => this.runTask(task))
      .finally(() => {
        this.queued -= 1;
      });
    this.queue = run.catch(() => undefined);
    return run;
  }

  private async runTask<T>(task: () => Promise<T>): Promise<T> {
    if (this.closed) throw new BackendError('locked', LOCKED_MESSAGE);
    const { access } = this.deps;
    if (!access.enabled) return task();
    return access.run(async () => {
      await this.reload();
      if (this.closed) throw new BackendError('locked', LOCKED_MESSAGE);
      return task();
    });
  }

  /** Takes in the latest stored document when another window saved one. */
  private async reload(): Promise<void> {
    const loaded = await this.deps.access.load();
    if (loaded === null) return;
    const changed = this.deps.core.docLoadChanged();
    this.deps.onChange(true);
    if (!changed.ok || !changed.value) return;
    const event: ReloadEvent = { kind: 'reload', info: loaded.info };
    for (const listener of [...this.listeners]) listener(event);
  }
}
