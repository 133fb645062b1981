// The Notes page in the first pane: the documents of a folder or of the whole
// vault, or an open note.

import { useEffect } from 'react';
import type { PageProps } from '../../shell/FirstPane.tsx';
import { EmptyState } from '../../shell/LazyView.tsx';
import { ShellIcon } from '../../shell/ShellIcon.tsx';
import { useWorkspace } from '../../shell/workspaceContext.ts';
import { countOf, notesViewOf, type NotesIndex } from './notesModel.ts';
import { useNotes } from './useNotes.ts';

function DocumentsList({ index, folder }: { index: NotesIndex; folder: string | null }) {
  const title = folder === null ? 'All documents' : (index.folderTitle(folder) ?? 'Folder');
  const docs = index.documents(folder);
  return (
    <div className="documents">
      <header className="pane-head">
        <h1>{title}</h1>
        {docs.length > 0 ? <span className="pane-count">{countOf(docs.length, 'document', 'documents')}</span> : null}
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

/** Asks the workspace for the details sidebar while `shown`. */
function useDetails(shown: boolean): void {
  const space = useWorkspace();
  useEffect(() => {
    space.setDetails(shown);
    return () => {
      space.setDetails(false);
    };
  }, [space, shown]);
}

export default function NotesPage({ params, query }: PageProps) {
  const { index } = useNotes();
  const view = notesViewOf(params, query);
  const note = view.kind === 'note' ? index.note(view.slug) : null;
  useDetails(note !== null);
  if (view.kind === 'documents') return <DocumentsList index={index} folder={view.folder} />;
  if (note === null) {
    return (
      <EmptyState title="This note is no longer available" text="It may have been moved, archived or deleted.">
        <a className="button-link" href="#/notes?library=all">
          All documents
        </a>
      </EmptyState>
    );
  }
  return <EmptyState title={note.title} text="Nothing here yet. Documents open here in a later version." />;
}
