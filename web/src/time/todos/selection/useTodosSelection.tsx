// The Todos page's selection wired to the workspace: clicks and keys change
// it, every change is announced, the bulk bar and the bulk menu run the bulk
// actions (asking first where a dangerous one reaches hidden rows, picking a
// value where one is needed) as one change each.

import { useCallback, useEffect, useMemo, useRef, type MouseEvent as ReactMouseEvent, type ReactNode } from 'react';
import type { TodosBulkResponse } from '../../../core/todosPage.ts';
import type { VaultRecord } from '../../../core/vault.ts';
import type { WorkspaceSpace } from '../../../shell/workspaceSpace.ts';
import { runDropOps } from '../../../ui/dnd/run.ts';
import type { MenuItem } from '../../../ui/menuModel.ts';
import type { Point } from '../../../ui/placement.ts';
import { dragEngineOf } from '../dnd/todosDnd.tsx';
import { STATUSES } from '../menus/pageMenus.ts';
import { openProjectPicker } from '../menus/projectPicker.tsx';
import { workspaceTodoEnv } from '../row/todoEnv.ts';
import { STATUS_LABELS } from '../row/todoView.ts';
import { readTodos } from '../todosData.ts';
import { BulkBar, type BarAction } from './BulkBar.tsx';
import { BAR_ACTIONS, dangerQuestion, MOST_SELECTED, TODO_BULK_ACTIONS, type BulkAction } from './bulkActions.ts';
import {
  announcement,
  applySelection,
  countText,
  hiddenCount,
  inListOrder,
  type RowsInView,
  type SelectionStep,
} from './selectionModel.ts';
import { selectionStoreOf, useSelection } from './selectionStore.ts';

export interface SelectionKeyPress {
  readonly key: string;
  readonly shiftKey: boolean;
  readonly altKey: boolean;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
}

/** The selection step of a key on the page (`row`: the focused row), or null. */
export function selectionKeyOf(
  e: SelectionKeyPress,
  mac: boolean,
  row: string | undefined,
): SelectionStep | 'done' | null {
  const mod = mac ? e.metaKey : e.ctrlKey;
  const other = mac ? e.ctrlKey : e.metaKey;
  if (e.altKey || other) return null;
  if (e.key === 'Escape' && !mod && !e.shiftKey) return { kind: 'clear' };
  if ((e.key === 'a' || e.key === 'A') && mod && !e.shiftKey) return { kind: 'all' };
  if (row === undefined) return null;
  const dir = e.key === 'ArrowDown' ? 'down' : e.key === 'ArrowUp' ? 'up' : null;
  if (dir !== null && e.shiftKey) return mod ? { kind: 'edge', id: row, dir } : { kind: 'extend', id: row, dir };
  if (mod || e.shiftKey) return null;
  if (e.key === 'x') return { kind: 'toggle', id: row };
  if (e.key === 'd') return 'done';
  return null;
}

export interface SelectionOptions {
  readonly space: WorkspaceSpace;
  /** The page address the selection belongs to. */
  readonly address: string;
  readonly rows: RowsInView;
  readonly records: readonly VaultRecord[];
  readonly phone: boolean;
  readonly mac: boolean;
  /** Moves the keyboard focus to a row. */
  readonly focusRow: (id: string) => void;
}

export interface TodosSelection {
  readonly ids: readonly string[];
  /** Whether a selection exists (rows then show their selection boxes). */
  readonly selecting: boolean;
  readonly isSelected: (id: string) => boolean;
  /** Stable: toggles one row. */
  readonly toggle: (id: string) => void;
  /** Stable: the selected ids for a drag that starts on one of them. */
  readonly dragGroup: () => readonly string[];
  /** Handles a selection key; answers whether it was one. */
  keyDown: (e: SelectionKeyPress, row: string | undefined) => boolean;
  /** Mod+click, Shift+click and, on phones while selecting, a tap. */
  clickCapture: (e: ReactMouseEvent<HTMLElement>) => void;
  /** Opens the menu of the selection: its actions, "Select all", "Clear selection", the dangerous ones. */
  openMenu: (at: HTMLElement | Point) => void;
  /** A long press on a phone: selects the row and opens the actions. */
  longPress: (id: string, at: HTMLElement | Point) => void;
  readonly bar: ReactNode;
}

export function useTodosSelection(options: SelectionOptions): TodosSelection {
  const { space, address, rows, records, phone } = options;
  const store = selectionStoreOf(space);
  const stored = useSelection(store, address);
  // Rows move between groups as they change: the ids follow the list's order as it is now. Todos
  // deleted meanwhile drop out (and come back with an undo that restores them).
  const selection = useMemo(() => {
    const alive = readTodos(space.coreClient, stored.ids, space.now.getSnapshot().today);
    const ids = stored.ids.filter((id) => alive.has(id));
    return { ...stored, ids: inListOrder(ids, rows.order) };
    // records stands for the state the todos are read from.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [stored, rows.order, records, space]);
  const selected = useMemo(() => new Set(selection.ids), [selection]);
  const core = space.coreClient;

  // Callbacks handed to memoised rows read the latest page through this.
  const latest = useRef(options);
  const latestIds = useRef(selection.ids);
  useEffect(() => {
    latest.current = options;
    latestIds.current = selection.ids;
  });

  const step = useCallback(
    (s: SelectionStep) => {
      const o = latest.current;
      const current = store.get(o.address);
      const change = applySelection(current, s, o.rows);
      if (change.selection === current) return;
      store.set(o.address, change.selection);
      const next = change.selection;
      dragEngineOf(o.space).announce(announcement(next.ids.length, hiddenCount(next, o.rows.order)));
      if (change.focus !== undefined) o.focusRow(change.focus);
    },
    [store],
  );
  const toggle = useCallback(
    (id: string) => {
      step({ kind: 'toggle', id });
    },
    [step],
  );
  const clear = useCallback(() => {
    step({ kind: 'clear' });
  }, [step]);
  const dragGroup = useCallback(() => latestIds.current, []);

  const hidden = hiddenCount(selection, rows.order);
  const count = selection.ids.length;
  const online = typeof navigator === 'undefined' || navigator.onLine;

  const plan = useCallback(
    (action: BulkAction, ids: readonly string[], value?: string | null): TodosBulkResponse =>
      core.todosBulk({
        action: action.key,
        ids,
        now: space.now.getSnapshot().now,
        ...(online ? {} : { offline: true }),
        ...(value === undefined ? {} : { value }),
      }),
    [core, space, online],
  );

  // Why each action is unavailable for the selection as it is.
  const disabled = useMemo(() => {
    const out = new Map<string, string | null>();
    if (count === 0) return out;
    for (const action of TODO_BULK_ACTIONS) {
      const answer = plan(action, selection.ids);
      out.set(action.key, !answer.ok ? answer.error.message : 'disabled' in answer ? answer.disabled : null);
    }
    return out;
    // records stands for the state the plans read.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [plan, selection, records, count]);
  const reasonOf = (action: BulkAction) =>
    count > MOST_SELECTED ? `Select at most ${countText(MOST_SELECTED)}` : (disabled.get(action.key) ?? null);

  const finish = async (action: BulkAction, value?: string | null) => {
    const answer = plan(action, selection.ids, value);
    if (!answer.ok) {
      space.overlays.toasts.toast(answer.error.message, { tone: 'error' });
      return;
    }
    if ('disabled' in answer) {
      space.overlays.toasts.toast(answer.disabled, { tone: 'error' });
      return;
    }
    if (!('ops' in answer)) return;
    const ops = answer.ops.map((o) => ({ op: o.name, args: o.args }));
    const applied = await runDropOps(space.write, space.overlays.toasts, ops, answer.done);
    if (applied && (action.dangerous === true || phone)) clear();
  };

  const run = async (action: BulkAction, anchor: HTMLElement | null) => {
    const reason = reasonOf(action);
    if (reason !== null) {
      space.overlays.toasts.toast(reason, { tone: 'error' });
      return;
    }
    if (action.dangerous === true && hidden > 0) {
      const answer = await space.overlays.confirms.confirm(dangerQuestion(action, count, hidden));
      if (!answer.ok) return;
    }
    const first = plan(action, selection.ids);
    if (!first.ok || !('pick' in first)) {
      await finish(action);
      return;
    }
    const at = anchor?.isConnected === true ? anchor : null;
    if (first.pick === 'day') {
      space.overlays.pickers.openPicker(
        {
          kind: 'date',
          label: 'Set day',
          value: null,
          allowClear: true,
          onpick: (day) => void finish(action, day),
        },
        at,
      );
    } else if (first.pick === 'status') {
      space.overlays.menus.openMenu(
        at ?? { x: window.innerWidth / 2, y: window.innerHeight / 2 },
        STATUSES.map((status) => ({
          id: `status:${status}`,
          label: STATUS_LABELS[status],
          run: () => void finish(action, status),
        })),
        { label: 'Status' },
      );
    } else {
      openProjectPicker(workspaceTodoEnv(space), records, at, null, (id) => void finish(action, id));
    }
  };

  const moreAnchor = useRef<HTMLElement | null>(null);
  const openMenu = (at: HTMLElement | Point) => {
    if (at instanceof HTMLElement) moreAnchor.current = at;
    const entry = (action: BulkAction): MenuItem => {
      const reason = reasonOf(action);
      return {
        id: action.key,
        label: action.label,
        ...(action.kbd === undefined ? {} : { kbd: action.kbd }),
        ...(action.dangerous === true ? { danger: true } : {}),
        ...(reason === null ? {} : { disabled: reason }),
        run: () => void run(action, moreAnchor.current),
      };
    };
    const total = rows.order.length;
    const items: MenuItem[] = [
      ...TODO_BULK_ACTIONS.filter((a) => a.dangerous !== true).map(entry),
      { id: 'sep-select', label: '', separator: true },
      {
        id: 'select-all',
        label: `Select all ${countText(total)}`,
        kbd: 'mod+a',
        run: () => {
          step({ kind: 'all' });
        },
      },
      { id: 'clear', label: 'Clear selection', kbd: 'escape', run: clear },
      { id: 'sep-danger', label: '', separator: true },
      ...TODO_BULK_ACTIONS.filter((a) => a.dangerous === true).map(entry),
    ];
    space.overlays.menus.openMenu(at, items, { label: `${countText(count)} selected` });
  };

  const keyDown = (e: SelectionKeyPress, row: string | undefined): boolean => {
    const key = selectionKeyOf(e, options.mac, row);
    if (key === null) return false;
    if (key === 'done') {
      // d on a row of a selection of several completes them all.
      if (row === undefined || count < 2 || !selected.has(row)) return false;
      const done = TODO_BULK_ACTIONS.find((a) => a.key === 'done');
      if (done !== undefined) void run(done, null);
      return true;
    }
    if (key.kind === 'clear' && count === 0) return false;
    step(key);
    return true;
  };

  const clickCapture = (e: ReactMouseEvent<HTMLElement>) => {
    const target = e.target as HTMLElement;
    const row = target.closest<HTMLElement>('[data-todo]');
    const id = row?.dataset.todo;
    if (id === undefined || target.closest('input, textarea, select, [contenteditable="true"]') !== null) return;
    const mod = options.mac ? e.metaKey : e.ctrlKey;
    let s: SelectionStep | null = null;
    if (mod && !e.shiftKey) s = { kind: 'toggle', id };
    else if (e.shiftKey && !mod) s = { kind: 'range', id };
    else if (phone && count > 0 && target.closest('button, a') === null) s = { kind: 'toggle', id };
    if (s === null) return;
    e.preventDefault();
    e.stopPropagation();
    step(s);
  };

  const longPress = (id: string, at: HTMLElement | Point) => {
    if (!selected.has(id)) step({ kind: 'toggle', id });
    openMenu(at);
  };

  const barActions: BarAction[] = TODO_BULK_ACTIONS.filter((a) => a.dangerous !== true)
    .slice(0, BAR_ACTIONS)
    .map((action) => ({ action, disabled: reasonOf(action) }));
  const bar =
    count === 0 ? null : (
      <BulkBar
        count={count}
        hidden={hidden}
        actions={barActions}
        phone={phone}
        onRun={(action, anchor) => void run(action, anchor)}
        onMore={openMenu}
        onClear={clear}
      />
    );

  return {
    ids: selection.ids,
    selecting: count > 0,
    isSelected: (id) => selected.has(id),
    toggle,
    dragGroup,
    keyDown,
    clickCapture,
    openMenu,
    longPress,
    bar,
  };
}
