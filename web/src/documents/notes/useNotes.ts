// The Notes views' window on the workspace: the index of the vault's current
// records and the vault's counts, kept current as the vault changes.

import { useSyncExternalStore } from 'react';
import { useWorkspace } from '../../shell/workspaceContext.ts';
import { notesIndexOf, type NotesIndex } from './notesModel.ts';

export interface NotesSnapshot {
  readonly index: NotesIndex;
  readonly records: number | null;
  readonly bodies: number | null;
}

export function useNotes(): NotesSnapshot {
  const space = useWorkspace();
  const view = useSyncExternalStore(space.subscribe, space.getSnapshot);
  return {
    index: notesIndexOf(view.records),
    records: view.info?.records ?? null,
    bodies: view.info?.bodies ?? null,
  };
}
