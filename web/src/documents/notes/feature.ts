// The Notes feature: the Notes page in the rail and the first pane, its folder
// sidebar, and the tree the title bar's Back walks up.

import type { Feature } from '../../shell/registry.ts';
import { FOLDER_TREE } from '../../shell/router.ts';
import type { DeriveState } from '../../shell/workspaceSpace.ts';
import { coreFolderTree } from './notesModel.ts';
import NotesPage from './NotesPage.tsx';
import NotesSidebar from './NotesSidebar.tsx';

// The Notes page is where the workspace starts, so its views are part of the
// first bundle rather than loaded on demand.
export const notesFeature: Feature = {
  id: 'notes',
  name: 'Notes',
  icon: 'notes',
  sidebar: [{ key: 'notes', label: 'Notes', icon: 'notes', href: '#/notes', order: 10 }],
  register(registry) {
    registry.page('notes', () => Promise.resolve({ default: NotesPage }));
    registry.pageSidebar('notes', () => Promise.resolve({ default: NotesSidebar }));
    registry.derive(FOLDER_TREE, (state) => coreFolderTree((state as DeriveState).core));

    // ---- the note page's companions: the create sheet ------------------------
    registry.sheet('new', () => import('./CreateSheet.tsx'));
  },
};
