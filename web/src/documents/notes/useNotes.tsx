// The Notes views' window on the workspace: the vault's version (so views
// read the core again when it changes), the core, today, and the actions on
// entries wired to the workspace's write layer, overlays and router.

import { useMemo, useSyncExternalStore } from 'react';
import type { CoreClient } from '../../core/client.ts';
import { useWorkspace } from '../../shell/workspaceContext.ts';
import type { WorkspaceSpace } from '../../shell/workspaceSpace.ts';
import { FolderPicker } from './FolderPicker.tsx';
import { NotesActions } from './entryActions.ts';

export interface NotesSnapshot {
  /** Changes whenever the vault does. */
  readonly version: unknown;
  readonly core: CoreClient;
  readonly today: string;
  readonly actions: NotesActions;
  readonly space: WorkspaceSpace;
  /** The vault's counts of records and texts. */
  readonly info: { readonly records: number; readonly bodies: number } | null;
}

/** The core's text folding, or lower case when it refuses. */
export function foldWith(core: CoreClient): (text: string) => string {
  return (text) => {
    const folded = core.textNormalize(text);
    return folded.ok ? folded.value : text.toLowerCase();
  };
}

const actionsOf = new WeakMap<WorkspaceSpace, NotesActions>();

/** The actions of one workspace, made once. */
export function notesActions(space: WorkspaceSpace): NotesActions {
  let actions = actionsOf.get(space);
  if (actions !== undefined) return actions;
  const { overlays } = space;
  const core = space.coreClient;
  const fold = foldWith(core);
  actions = new NotesActions({
    core,
    dispatch: (op, args, options) => space.write.dispatch(op, args, options),
    confirm: (options) => overlays.confirms.confirm(options),
    toast: (text, tone) => {
      overlays.toasts.toast(text, tone === undefined ? {} : { tone });
    },
    flush: () => space.flusher.flush(),
    // What an entry's action opens is what the owner looks at next: a
    // sidebar shown over the pane on a phone-sized window gives way.
    go: (hash) =>
      space.go(hash, {
        then: () => {
          space.browse();
        },
      }),
    replace: (hash) => {
      space.router.go(hash, { replace: true });
    },
    currentHash: () => space.router.state.hash,
    openFolder: () => {
      const { route, query } = space.router.state.loc;
      if (route.kind !== 'page' || route.page !== 'notes' || query.get('library') === 'all') return null;
      const folder = route.params.folder;
      return folder === undefined ? null : `folder:${folder}`;
    },
    openMenu: (at, items, options) => {
      overlays.menus.openMenu(at, items, options);
    },
    openFolderPicker: (request, anchor) => {
      overlays.pickers.openPicker(
        {
          kind: 'folder',
          label: request.label,
          render: ({ initialQuery, close }) => (
            <FolderPicker request={request} initialQuery={initialQuery} close={close} fold={fold} />
          ),
        },
        anchor,
      );
    },
    writeClipboard: (text) => navigator.clipboard.writeText(text),
    openWindow: space.openWindow,
    origin: window.location.origin,
  });
  actionsOf.set(space, actions);
  return actions;
}

export function useNotes(): NotesSnapshot {
  const space = useWorkspace();
  const view = useSyncExternalStore(space.subscribe, space.getSnapshot);
  const { today } = useSyncExternalStore(space.now.subscribe, space.now.getSnapshot);
  const actions = useMemo(() => notesActions(space), [space]);
  return { version: view.records, core: space.coreClient, today, actions, space, info: view.info };
}
