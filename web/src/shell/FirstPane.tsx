// What the first pane shows for the current route: a page a feature
// registered (loaded on first use), an empty state for a page not built yet,
// or "Page not found".

import type { RouteLocation, RouteParams } from './location.ts';
import { EmptyState, LazyView } from './LazyView.tsx';
import type { PaneView } from './workspaceModel.ts';
import type { WorkspaceSpace } from './workspaceSpace.ts';

/** What a registered page is given; the rest it reads from `useWorkspace()`. */
export interface PageProps {
  readonly params: RouteParams;
  readonly query: RouteLocation['query'];
}

export function FirstPane({ space, pane, loc }: { space: WorkspaceSpace; pane: PaneView; loc: RouteLocation }) {
  // The settings page covers the pane while its address is shown.
  if (loc.route.kind === 'settings') return null;
  switch (pane.kind) {
    case 'page': {
      const loader = space.registry.pageLoader(pane.page);
      if (loader === undefined) return null;
      const params = loc.route.kind === 'page' ? loc.route.params : {};
      const props: PageProps = { params, query: loc.query };
      return <LazyView key={pane.page} loader={loader} props={props} onFailure={space.recovery.chunkFailed} />;
    }
    case 'pending':
      return (
        <EmptyState title={pane.name} text="Nothing here yet">
          <p className="empty-note">This part of your space is not available in this version.</p>
        </EmptyState>
      );
    case 'notfound':
      return <PageNotFound />;
  }
}

/** The pane's state for an address that leads nowhere, also for pages that find nothing at theirs. */
export function PageNotFound() {
  return (
    <EmptyState title="Page not found" text="Nothing in your space lives at this address.">
      <a className="button-link" href="#/notes">
        Go to Notes
      </a>
    </EmptyState>
  );
}
