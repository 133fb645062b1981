// The Notes page in the first pane: the documents library (of a folder, a
// view or a category) with the buttons that make a document or a folder by
// name, or an open note (NotePage.tsx).

import { useMemo } from 'react';
import { PageNotFound, type PageProps } from '../../shell/FirstPane.tsx';
import { useWorkspace } from '../../shell/workspaceContext.ts';
import { DocumentsList } from './DocumentsList.tsx';
import { NotePage } from './NotePage.tsx';
import { categoryOf, libraryViewOf, notesViewOf } from './notesModel.ts';
import { useNotes } from './useNotes.tsx';
import './notes.css';

/** Opens the create sheet for a new document or folder, in the open folder when there is one. */
function NewButtons({ folder }: { folder: string | null }) {
  const space = useWorkspace();
  const inFolder = folder === null ? {} : { folder };
  const asParent = folder === null ? {} : { parent: folder };
  return (
    <div className="pane-actions">
      <button
        type="button"
        className="secondary"
        onClick={() => {
          space.sheets.open('new', { type: 'folder', ...asParent });
        }}
      >
        New folder
      </button>
      <button
        type="button"
        className="primary"
        onClick={() => {
          space.sheets.open('new', { type: 'note', ...inFolder });
        }}
      >
        New document
      </button>
    </div>
  );
}

export default function NotesPage({ params, query }: PageProps) {
  const space = useWorkspace();
  const { core, version } = useNotes();
  const view = notesViewOf(params, query);
  const folder = view.kind === 'documents' ? view.folder : null;
  // A folder address whose folder does not exist leads nowhere, rather than to an empty list.
  const missing = useMemo(
    () => {
      if (folder === null) return false;
      const found = core.recordGet(folder);
      return !found.ok || found.value?.type !== 'folder';
    },
    // The vault's version stands for the state the core reads from.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [core, folder, version],
  );
  if (view.kind === 'note') return <NotePage slug={view.slug} />;
  if (missing) return <PageNotFound />;
  const libraryView = libraryViewOf(query);
  const category = categoryOf(query);
  return (
    <DocumentsList
      key={`${view.folder ?? ''}:${libraryView}:${category ?? ''}`}
      folder={view.folder}
      view={libraryView}
      category={category}
      hash={space.router.state.hash}
      actions={<NewButtons folder={view.folder} />}
    />
  );
}
