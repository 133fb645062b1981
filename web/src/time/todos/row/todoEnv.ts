// What the todo pieces (row, card, field strip, quick add, sheet section) need
// of the workspace, gathered once per workspace: the core, writes, overlays,
// navigation and the clock. Tests and test pages hand in their own.

import { useSyncExternalStore } from 'react';
import type { CoreClient } from '../../../core/client.ts';
import type { CoreError } from '../../../core/types.ts';
import type { OpResult, VaultRecord } from '../../../core/vault.ts';
import type { DispatchOptions } from '../../../records/dispatch.ts';
import { useWorkspace } from '../../../shell/workspaceContext.ts';
import type { WorkspaceSpace } from '../../../shell/workspaceSpace.ts';
import type { Overlays } from '../../../ui/overlays.ts';
import type { Calendar } from '../../../ui/calendar.ts';
import { notesActions } from '../../../documents/notes/useNotes.tsx';
import type { TodoView } from './todoView.ts';

export interface TodoEnv {
  readonly core: CoreClient;
  readonly overlays: Overlays;
  readonly calendar: Calendar;
  dispatch: (op: string, args: Record<string, unknown>, options?: DispatchOptions) => Promise<OpResult | undefined>;
  /** The current Stamp. */
  now: () => string;
  go: (hash: string) => void;
  openSheet: (kind: string, id: string) => void;
  /** The delete flow with its question; resolves when done or declined. */
  remove: (id: string, title: string) => Promise<void>;
  /** Adds a step run before every save-everything; answers its removal. */
  addFlushHook: (hook: () => void | Promise<void>) => () => void;
}

const envs = new WeakMap<WorkspaceSpace, TodoEnv>();

/** The env of one workspace, made once. */
export function workspaceTodoEnv(space: WorkspaceSpace): TodoEnv {
  let env = envs.get(space);
  if (env !== undefined) return env;
  env = {
    core: space.coreClient,
    overlays: space.overlays,
    calendar: space.calendar,
    dispatch: (op, args, options) => space.write.dispatch(op, args, options),
    now: () => space.now.getSnapshot().now,
    go: (hash) => {
      void space.go(hash);
    },
    openSheet: (kind, id) => {
      space.sheets.open(kind, { id });
    },
    remove: (id, title) => notesActions(space).deleteRecord(id, title),
    addFlushHook: (hook) => space.flusher.addHook(hook),
  };
  envs.set(space, env);
  return env;
}

export interface TodoSnapshot {
  readonly env: TodoEnv;
  readonly today: string;
  readonly now: string;
  /** Changes whenever the vault does. */
  readonly version: unknown;
  /** The vault's records (for the relation pickers). */
  readonly records: readonly VaultRecord[];
}

export function useTodoEnv(): TodoSnapshot {
  const space = useWorkspace();
  const view = useSyncExternalStore(space.subscribe, space.getSnapshot);
  const { now, today } = useSyncExternalStore(space.now.subscribe, space.now.getSnapshot);
  return { env: workspaceTodoEnv(space), today, now, version: view.records, records: view.records };
}

/** A record of the loaded vault, or null. */
export function recordOf(core: CoreClient, id: string | undefined): VaultRecord | null {
  if (id === undefined || id === '') return null;
  const answer = core.recordGet(id);
  return answer.ok ? answer.value : null;
}

/** The short name of a record (first word of a person's title, …), else its title. */
export function shortNameOf(core: CoreClient, record: VaultRecord): string {
  const answer = core.textShortName(record);
  return answer.ok ? answer.value : (record.title ?? '');
}

/** The current view of a todo, or null when it is gone. */
export function todoViewOf(core: CoreClient, id: string, today: string): TodoView | null {
  const answer = core.call({ cmd: 'todo.view', id, today }) as { ok: boolean; value?: TodoView };
  return answer.ok && answer.value !== undefined ? answer.value : null;
}

export function errorText(error: CoreError | { message: string }): string {
  return error.message;
}

export interface Labels {
  /** dayTimeLabel of day and time; empty without a day. */
  day: string;
  /** weekdayDate of the deadline. */
  deadline: string;
  /** The reminder's moment, when it has one. */
  reminderAt: string | null;
  /** HH:MM of that moment. */
  reminderTime: string;
  /** weekdayDate of that moment's day. */
  reminderDate: string;
}

type Batch = { ok: true; value: unknown[] } | { ok: false };

/** The row's date texts, in one or two crossings of the core. */
export function labelsOf(core: CoreClient, view: TodoView, today: string): Labels {
  let reminderAt: string | null = null;
  const calls: { fn: string; args: unknown[] }[] = [
    { fn: 'dayTimeLabel', args: [view.day ?? null, view.time ?? null, today] },
    { fn: 'weekdayDate', args: [view.deadline ?? today, today] },
  ];
  if (typeof view.reminder === 'string') reminderAt = view.reminder;
  else if (typeof view.reminder === 'number' && view.day !== undefined)
    calls.push({ fn: 'addMinutes', args: [`${view.day}T${view.time ?? '09:00'}:00`, view.reminder] });
  const first = core.dateBatch(calls) as Batch;
  const values = first.ok ? first.value : [];
  if (reminderAt === null && typeof values[2] === 'string') reminderAt = values[2];
  let reminderDate = '';
  if (reminderAt !== null) {
    const second = core.dateCall<string>('weekdayDate', [reminderAt.slice(0, 10), today]);
    reminderDate = second.ok ? second.value : reminderAt.slice(0, 10);
  }
  return {
    day: view.day !== undefined && typeof values[0] === 'string' ? values[0] : '',
    deadline: view.deadline !== undefined && typeof values[1] === 'string' ? values[1] : '',
    reminderAt,
    reminderTime: reminderAt === null ? '' : reminderAt.slice(11, 16),
    reminderDate,
  };
}

/** Whether the todo's reminder is fired and still to be dealt with, as rows mark it. */
export function reminderLive(view: TodoView, now: string): boolean {
  if (view.fired === undefined || view.done) return false;
  return view.snoozed === undefined || view.snoozed <= now;
}
