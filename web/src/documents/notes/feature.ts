// The Notes feature: the Notes page in the rail and the first pane, its folder
// sidebar, and the tree the title bar's Back walks up.

import type { Feature } from '../../shell/registry.ts';
import { FOLDER_TREE } from '../../shell/router.ts';
import { startKeyboardHelp } from '../editor/KeyboardHelp.tsx';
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
  register(registry, host) {
    registry.page('notes', () => Promise.resolve({ default: NotesPage }));

    // ---- The documents library, the folder sidebar and the tree ----------------
    registry.pageSidebar('notes', () => Promise.resolve({ default: NotesSidebar }));
    if (host !== undefined) {
      const tree = coreFolderTree(host.core);
      registry.derive(FOLDER_TREE, () => tree);
    }
    // ---- end of the library's entries ------------------------------------------

    // ---- the note page's companions: the create sheet ------------------------
    registry.sheet('new', () => import('./CreateSheet.tsx'));

    // ---- F1: the keyboard shortcuts, with the active note's formatting --------
    registry.service('keyboard-help', startKeyboardHelp);
  },
};
