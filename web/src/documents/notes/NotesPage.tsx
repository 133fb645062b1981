// The Notes page in the first pane: the documents library (of a folder, a
// view or a category), or an open note.

import { useEffect } from 'react';
import type { PageProps } from '../../shell/FirstPane.tsx';
import { EmptyState } from '../../shell/LazyView.tsx';
import { useWorkspace } from '../../shell/workspaceContext.ts';
import { Icon } from '../../ui/Icon.tsx';
import { DocumentsList } from './DocumentsList.tsx';
import { categoryOf, libraryViewOf, notesViewOf } from './notesModel.ts';
import './notes.css';
import { useNotes } from './useNotes.tsx';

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

/** The open note until its page arrives: its title and its entry menu. */
function OpenNote({ slug }: { slug: string }) {
  const { core, actions } = useNotes();
  const found = core.notesBySlug(slug);
  const id = found.ok ? found.value : null;
  const record = id === null ? null : core.recordGet(id);
  const note = record?.ok ? record.value : null;
  useDetails(note !== null);
  if (note === null || id === null) {
    return (
      <EmptyState title="This note is no longer available" text="It may have been moved, archived or deleted.">
        <a className="button-link" href="#/notes?library=all">
          All documents
        </a>
      </EmptyState>
    );
  }
  const body = note.body as { title?: unknown } | null | undefined;
  const ownTitle = typeof body?.title === 'string' ? body.title : '';
  const title =
    ownTitle !== '' ? ownTitle : typeof note.title === 'string' && note.title !== '' ? note.title : 'Untitled';
  const archived = note.archived !== null && note.archived !== undefined && note.archived !== false;
  const route = core.routeOf(id);
  return (
    <div className="documents open-note">
      <header className="library-head">
        <h1>{title}</h1>
        <button
          type="button"
          className="tool library-menu"
          aria-label={`Actions for ${title}`}
          aria-haspopup="menu"
          onClick={(event) => {
            actions.openEntryMenu(
              { kind: 'document', id, title, route: route.ok ? route.value : `#/notes/${slug}` },
              event.currentTarget,
            );
          }}
        >
          <Icon name="more" />
        </button>
      </header>
      {archived ? <p className="note-archived">This note is archived.</p> : null}
    </div>
  );
}

export default function NotesPage({ params, query }: PageProps) {
  const space = useWorkspace();
  const view = notesViewOf(params, query);
  if (view.kind === 'note') return <OpenNote slug={view.slug} />;
  const libraryView = libraryViewOf(query);
  const category = categoryOf(query);
  return (
    <DocumentsList
      key={`${view.folder ?? ''}:${libraryView}:${category ?? ''}`}
      folder={view.folder}
      view={libraryView}
      category={category}
      hash={space.router.state.hash}
    />
  );
}
