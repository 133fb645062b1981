// The Notes page in the first pane: the documents of a folder or of the whole
// vault, or an open note (NotePage.tsx).

import { useMemo, useSyncExternalStore } from 'react';
import type { PageProps } from '../../shell/FirstPane.tsx';
import { ShellIcon } from '../../shell/ShellIcon.tsx';
import { useWorkspace } from '../../shell/workspaceContext.ts';
import { NotePage } from './NotePage.tsx';
import { countOf, notesViewOf } from './notesModel.ts';
import { useNotes } from './useNotes.ts';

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

/** The documents of a folder or of the whole vault, as the core's library lists them. */
function DocumentsList({ folder }: { folder: string | null }) {
  const space = useWorkspace();
  const view = useSyncExternalStore(space.subscribe, space.getSnapshot);
  const { today } = useSyncExternalStore(space.now.subscribe, space.now.getSnapshot);
  const { index } = useNotes();
  // A new version of the vault's records is a new array, so the list is asked for again.
  const list = useMemo(
    () =>
      view.records.length >= 0
        ? space.coreClient.libraryList({ view: 'all', today, ...(folder === null ? {} : { folder }) })
        : null,
    [space, view.records, today, folder],
  );
  const title = folder === null ? 'All documents' : (index.folderTitle(folder) ?? 'Folder');
  const docs = list?.ok ? list.rows : [];
  return (
    <div className="documents">
      <header className="pane-head">
        <h1>{title}</h1>
        {docs.length > 0 ? <span className="pane-count">{countOf(docs.length, 'document', 'documents')}</span> : null}
        <NewButtons folder={folder} />
      </header>
      {list !== null && !list.ok ? (
        <p className="error-line" role="alert">
          {list.error.message}
        </p>
      ) : docs.length > 0 ? (
        <ul className="document-list" role="list">
          {docs.map((doc) => (
            <li key={doc.id}>
              <a className="document-row" href={doc.route}>
                <ShellIcon name="notes" />
                <span>{doc.title}</span>
              </a>
            </li>
          ))}
        </ul>
      ) : (
        <div className="empty-state quiet">
          <ShellIcon name="documents" />
          <p className="empty-title">No documents yet</p>
          <p>
            {folder === null ? 'Documents you add will appear here.' : 'Documents in this folder will appear here.'}
          </p>
        </div>
      )}
    </div>
  );
}

export default function NotesPage({ params, query }: PageProps) {
  const view = notesViewOf(params, query);
  if (view.kind === 'documents') return <DocumentsList folder={view.folder} />;
  return <NotePage slug={view.slug} />;
}
