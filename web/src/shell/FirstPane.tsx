// What the first pane shows for the current route: the documents of a folder
// or of the whole vault, a note, a page a feature registered (loaded on first
// use), an empty state for a page not built yet, or "Page not found".

import { useEffect, useState, useSyncExternalStore, type ReactNode } from 'react';
import { LazyModule } from './lazy.ts';
import type { RouteLocation } from './location.ts';
import type { ModuleLoader } from './registry.ts';
import { ShellIcon } from './ShellIcon.tsx';
import { countOf, type PaneView, type VaultIndex } from './workspaceModel.ts';
import type { WorkspaceSpace } from './workspaceSpace.ts';

function EmptyState({ title, text, children }: { title: string; text: string; children?: ReactNode }) {
  return (
    <div className="empty-state">
      <h1>{title}</h1>
      <p>{text}</p>
      {children}
    </div>
  );
}

/**
 * A page a feature registered, loaded the first time it is shown. Nothing is
 * shown while it loads; a failed load offers to try again, and the page
 * reloads by itself once that is safe (the new build may have replaced it).
 */
function LazyPage({
  loader,
  params,
  query,
  onFailure,
}: {
  loader: ModuleLoader;
  params: unknown;
  query: unknown;
  onFailure: (error: unknown) => void;
}) {
  const [module, setModule] = useState(() => new LazyModule(loader, onFailure));
  const state = useSyncExternalStore(module.subscribe, module.getSnapshot);
  useEffect(() => {
    module.request();
  }, [module]);
  if (state.status === 'failed') {
    return (
      <EmptyState title="This page couldn’t load" text="Part of the app could not be loaded.">
        <button
          type="button"
          className="button-link"
          onClick={() => {
            setModule(new LazyModule(loader, onFailure));
          }}
        >
          Try again
        </button>
      </EmptyState>
    );
  }
  if (state.status !== 'ready') return null;
  const Page = state.module as (props: { params: unknown; query: unknown }) => ReactNode;
  return <Page params={params} query={query} />;
}

export function FirstPane({
  space,
  pane,
  index,
  loc,
}: {
  space: WorkspaceSpace;
  pane: PaneView;
  index: VaultIndex;
  loc: RouteLocation;
}) {
  switch (pane.kind) {
    case 'documents': {
      const title = pane.folder === null ? 'All documents' : (index.folderTitle(pane.folder) ?? 'Folder');
      const docs = index.documents(pane.folder);
      return (
        <div className="documents">
          <header className="pane-head">
            <h1>{title}</h1>
            {docs.length > 0 ? (
              <span className="pane-count">{countOf(docs.length, 'document', 'documents')}</span>
            ) : null}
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
                {pane.folder === null
                  ? 'Documents you add will appear here.'
                  : 'Documents in this folder will appear here.'}
              </p>
            </div>
          )}
        </div>
      );
    }
    case 'note': {
      const note = index.note(pane.slug);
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
    case 'page': {
      const loader = space.registry.pageLoader(pane.page);
      if (loader === undefined) return null;
      const params = loc.route.kind === 'page' ? loc.route.params : {};
      return (
        <LazyPage
          key={pane.page}
          loader={loader}
          params={params}
          query={loc.query}
          onFailure={space.recovery.chunkFailed}
        />
      );
    }
    case 'pending':
      return (
        <EmptyState title={pane.name} text="Nothing here yet">
          <p className="empty-note">This part of your space is not available in this version.</p>
        </EmptyState>
      );
    case 'notfound':
      return (
        <EmptyState title="Page not found" text="Nothing in your space lives at this address.">
          <a className="button-link" href="#/notes">
            Go to Notes
          </a>
        </EmptyState>
      );
  }
}
