// The workspace of the open vault, for the pages, sheets and sections that
// features register: they reach the write layer, the router, the overlays and
// the preferences through it.

import { createContext, useContext } from 'react';
import type { WorkspaceSpace } from './workspaceSpace.ts';

export const WorkspaceContext = createContext<WorkspaceSpace | null>(null);

export function useWorkspace(): WorkspaceSpace {
  const space = useContext(WorkspaceContext);
  if (space === null) throw new Error('useWorkspace: not inside the workspace');
  return space;
}
