// Dragging todos on the Todos page: the window's drag engine bound to the
// workspace (the core's records, the write layer, toasts, the `dnd.touch`
// preference), the page's three targets, the rows under the page's root made
// draggable, the ghost, and "Move to…".

import { useEffect, type ReactElement, type RefObject } from 'react';
import type { CoreClient } from '../../../core/client.ts';
import type { VaultRecord } from '../../../core/vault.ts';
import type { WorkspaceSpace } from '../../../shell/workspaceSpace.ts';
import { useWorkspace } from '../../../shell/workspaceContext.ts';
import { DragGhost } from '../../../ui/dnd/DragGhost.tsx';
import { DragEngine } from '../../../ui/dnd/engine.ts';
import type { DragPlan } from '../../../ui/dnd/model.ts';
import { openMoveTo as openMenu } from '../../../ui/dnd/moveTo.ts';
import { runDropOps } from '../../../ui/dnd/run.ts';
import { COLUMN_TARGET, LIST_TARGET, todoTargets } from './todoTargets.ts';
import './todosDnd.css';

/** The kinds a record is dragged as: its type, and for an item "todo", "event" or "note" by its facets. */
export function kindsOfRecord(record: VaultRecord): string[] {
  const kinds = [record.type];
  if (record.type === 'item') {
    if (record.task != null) kinds.push('todo');
    if (record.time != null) kinds.push('event');
    if (record.body != null) kinds.push('note');
  }
  return kinds;
}

function recordOf(core: CoreClient, id: string): VaultRecord | null {
  const answer = core.recordGet(id);
  return answer.ok ? answer.value : null;
}

function freshId(core: CoreClient, type: string): string {
  const bytes = Array.from(crypto.getRandomValues(new Uint8Array(10)));
  const answer = core.idEncode(Date.now(), bytes);
  if (!answer.ok) throw new Error(answer.error.message);
  return `${type}:${answer.value}`;
}

const engines = new WeakMap<WorkspaceSpace, DragEngine>();

/** The workspace's drag engine with the Todos page's targets registered. */
export function dragEngineOf(space: WorkspaceSpace): DragEngine {
  const known = engines.get(space);
  if (known !== undefined) return known;
  const core = (): CoreClient => space.coreClient;
  const engine = new DragEngine({
    state: () => space.getSnapshot(),
    context: (value) => {
      const { today, now } = space.now.getSnapshot();
      return {
        state: space.getSnapshot(),
        today,
        now,
        newId: (type) => freshId(core(), type),
        ...(value === undefined ? {} : { value }),
      };
    },
    kindsOf: (id) => {
      const record = recordOf(core(), id);
      return record === null ? null : kindsOfRecord(record);
    },
    titleOf: (id) => recordOf(core(), id)?.title ?? '',
    run: (ops, done) => runDropOps(space.write, space.overlays.toasts, ops, done),
    toast: (text, error) => {
      space.overlays.toasts.toast(text, error === true ? { tone: 'error' } : {});
    },
    touchEnabled: () => space.prefs.getSnapshot()['dnd.touch'] === true,
  });
  const layout = (): 'list' | 'board' | null => {
    if (document.querySelector(`[data-drop="${COLUMN_TARGET}"]`) !== null) return 'board';
    if (document.querySelector(`[data-drop="${LIST_TARGET}"]`) !== null) return 'list';
    return null;
  };
  for (const target of todoTargets({
    core: { todosDrop: (r) => core().todosDrop(r), todosTargets: (...a) => core().todosTargets(...a) },
    clock: () => space.now.getSnapshot(),
    layout,
  })) {
    engine.register(target);
  }
  engines.set(space, engine);
  return engine;
}

/** Opens "Move to…" for the todos (in selection order) at `anchor`, or where focus is. */
export function openMoveTo(space: WorkspaceSpace, ids: readonly string[], anchor: HTMLElement | null = null): void {
  const core = space.coreClient;
  openMenu(
    {
      engine: dragEngineOf(space),
      kindsOf: (id) => {
        const record = recordOf(core, id);
        return record === null ? null : kindsOfRecord(record);
      },
      titleOf: (id) => recordOf(core, id)?.title ?? '',
      state: () => space.getSnapshot(),
      open: (at, items, title) => {
        const point = at ?? (document.activeElement instanceof HTMLElement ? document.activeElement : null);
        space.overlays.menus.openMenu(point ?? { x: 0, y: 0 }, items, { label: title, search: title });
      },
    },
    ids,
    anchor,
  );
}

/** "Move to…" for rows and the page: `(ids, anchor?) => void`. */
export function useMoveTo(): (ids: readonly string[], anchor?: HTMLElement | null) => void {
  const space = useWorkspace();
  return (ids, anchor = null) => {
    openMoveTo(space, ids, anchor);
  };
}

export interface TodosDndOptions {
  /** The selected todos in selection order; dragging one of them drags them all. */
  readonly selection?: () => readonly string[];
}

/**
 * Makes the todos under `root` draggable (rows and cards carry
 * `data-drag-id`; cards also `data-drag-card`) and answers the ghost to draw.
 */
export function useTodosDnd(root: RefObject<HTMLElement | null>, options: TodosDndOptions = {}): ReactElement {
  const space = useWorkspace();
  const engine = dragEngineOf(space);
  const selection = options.selection;
  useEffect(() => {
    const element = root.current;
    if (element === null) return;
    return engine.delegate(element, (el): DragPlan | null => {
      const id = el.dataset.dragId;
      if (id === undefined || id === '') return null;
      const group = selection?.() ?? [];
      return { id, touch: true, card: el.dataset.dragCard !== undefined, ...(group.length > 0 ? { group } : {}) };
    });
  }, [engine, root, selection]);
  return <DragGhost engine={engine} />;
}
