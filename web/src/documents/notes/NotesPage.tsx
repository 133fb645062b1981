// The Notes page in the first pane: the documents of a folder or of the whole
// vault, or an open note (NotePage.tsx).

import type { PageProps } from '../../shell/FirstPane.tsx';
import { ShellIcon } from '../../shell/ShellIcon.tsx';
import { useWorkspace } from '../../shell/workspaceContext.ts';
import { NotePage } from './NotePage.tsx';
import { countOf, notesViewOf, type NotesIndex } from './notesModel.ts';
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

function DocumentsList({ index, folder }: { index: NotesIndex; folder: string | null }) {
  const title = folder === null ? 'All documents' : (index.folderTitle(folder) ?? 'Folder');
  const docs = index.documents(folder);
  return (
    <div className="documents">
      <header className="pane-head">
        <h1>{title}</h1>
        {docs.length > 0 ? <span className="pane-count">{countOf(docs.length, 'document', 'documents')}</span> : null}
        <NewButtons folder={folder} />
      </header>
      {docs.length > 0 ? (
        <ul className="document-list" role="list">
          {docs.map((doc) => (
            <li key={doc.id}>
              <a className="document-row" href={doc.href}>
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
  const { index } = useNotes();
  const view = notesViewOf(params, query);
  if (view.kind === 'documents') return <DocumentsList index={index} folder={view.folder} />;
  return <NotePage slug={view.slug} />;
}
