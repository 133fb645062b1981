// The Notes page's sidebar: all documents, the folder tree and the vault's counts.

import type { PageProps } from '../../shell/FirstPane.tsx';
import { ShellIcon } from '../../shell/ShellIcon.tsx';
import { countOf, notesViewOf, type FolderNode } from './notesModel.ts';
import { useNotes } from './useNotes.ts';

function FolderList({ nodes, openFolder }: { nodes: readonly FolderNode[]; openFolder: string | null }) {
  return (
    <ul className="folder-list" role="list">
      {nodes.map((node) => (
        <li key={node.id}>
          <a className="folder-row" href={node.href} aria-current={node.id === openFolder ? 'page' : undefined}>
            <ShellIcon name="folder" />
            <span className="folder-title">{node.title}</span>
          </a>
          {node.children.length > 0 ? <FolderList nodes={node.children} openFolder={openFolder} /> : null}
        </li>
      ))}
    </ul>
  );
}

export default function NotesSidebar({ params, query }: PageProps) {
  const { index, records, bodies } = useNotes();
  const view = notesViewOf(params, query);
  const folders = index.notesFolders();
  const openFolder = view.kind === 'documents' ? view.folder : null;
  const allShown = view.kind === 'documents' && view.folder === null;
  return (
    <>
      <header className="sidebar-head">
        <h2>Notes</h2>
      </header>
      <div className="sidebar-scroll">
        <a className="folder-row" href="#/notes?library=all" aria-current={allShown ? 'page' : undefined}>
          <ShellIcon name="documents" />
          <span className="folder-title">All documents</span>
        </a>
        <h3 className="sidebar-label">Folders</h3>
        {folders.length > 0 ? (
          <FolderList nodes={folders} openFolder={openFolder} />
        ) : (
          <p className="sidebar-empty">No folders yet.</p>
        )}
      </div>
      {records === null || bodies === null ? null : (
        <footer className="sidebar-foot">
          <span data-testid="record-count">
            {countOf(records, 'record', 'records')} · {countOf(bodies, 'page', 'pages')}
          </span>
        </footer>
      )}
    </>
  );
}
