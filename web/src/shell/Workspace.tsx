// The unlocked window: the application rail, the folder sidebar, the first
// pane and the details sidebar, driven by the router; the settings page over
// them when shown; the overlays and the toast stack above everything.

import {
  useEffect,
  useRef,
  useState,
  useSyncExternalStore,
  type CSSProperties,
  type MouseEvent,
  type ReactNode,
} from 'react';
import type { RouteLocation } from './location.ts';
import type { Feature, ModuleLoader } from './registry.ts';
import { SettingsPage } from './SettingsPage.tsx';
import { LazyModule } from './lazy.ts';
import { paneViewOf, treeWidth, viewKey, type FolderNode, type PaneView, type VaultIndex } from './workspaceModel.ts';
import { WorkspaceSpace } from './workspaceSpace.ts';
import { Icon } from '../ui/Icon.tsx';
import { OverlayHosts } from '../ui/OverlayHosts.tsx';
import { SheetHost, type SheetLoader } from '../ui/SheetHost.tsx';
import { sheetOf } from './sheets.ts';
import { WorkspaceContext } from './workspaceContext.ts';
import { createShortcutHandler, focusRegion, focusRegionByName, type WorkspaceActionId } from './workspaceKeys.ts';
import type { VaultView, VaultWindow } from '../vault/vaultWindow.ts';
import './workspace.css';

interface Props {
  vault: VaultWindow;
  view: VaultView;
  inert: boolean;
  hidden: boolean;
  features?: readonly Feature[];
}

const LIBRARY = '#/notes?library=all';
const WINDOW_CONTROL_FAILED = 'Window control unavailable. Use the desktop window menu.';

type ShellIconName = 'sidebar' | 'notes' | 'folder' | 'documents' | 'compass';

const SHELL_ICONS: Readonly<Record<ShellIconName, string>> = {
  sidebar: 'M4 5h16v14H4zM9.5 5v14',
  notes: 'M6 3h9l4 4v14H6zM14 3v5h5M9 12h7M9 16h5',
  folder:
    'M3.5 7a1.5 1.5 0 0 1 1.5-1.5h4l2 2h8a1.5 1.5 0 0 1 1.5 1.5v8.5a1.5 1.5 0 0 1-1.5 1.5H5a1.5 1.5 0 0 1-1.5-1.5z',
  documents: 'M8 3h10v14H8zM5 7v14h10',
  compass: 'M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18zM15.5 8.5l-2 5-5 2 2-5z',
};

function ShellIcon({ name }: { name: string }) {
  const path = name in SHELL_ICONS ? SHELL_ICONS[name as ShellIconName] : SHELL_ICONS.documents;
  return (
    <svg className="icon" viewBox="0 0 24 24" aria-hidden="true" data-icon={name}>
      <path d={path} />
    </svg>
  );
}

function count(n: number, one: string, many: string): string {
  return n === 1 ? `1 ${one}` : `${String(n)} ${many}`;
}

// ---- the application rail ------------------------------------------------------

interface RailProps {
  space: WorkspaceSpace;
  vault: VaultWindow;
  view: VaultView;
  hash: string;
  sidebarShown: boolean;
  onToggleSidebar: () => void;
}

function Rail({ space, vault, view, hash, sidebarShown, onToggleSidebar }: RailProps) {
  const dark = view.theme === 'dark';
  const entries = space.registry.navEntries();
  const path = hash.split('?')[0] ?? hash;
  return (
    <nav className="rail" aria-label="Application tools" data-region="rail">
      <button
        type="button"
        className="tool"
        aria-label={sidebarShown ? 'Hide sidebar' : 'Show sidebar'}
        aria-expanded={sidebarShown}
        data-tooltip="Toggle navigation sidebar"
        data-tooltip-kbd="Ctrl/⌘ \"
        onClick={onToggleSidebar}
      >
        <ShellIcon name="sidebar" />
      </button>
      <div className="rail-tools">
        {entries.map((entry) => {
          const current = path === entry.href || path.startsWith(`${entry.href}/`);
          return (
            <a
              key={entry.key}
              className="tool"
              href={entry.href}
              aria-label={entry.label}
              aria-current={current ? 'page' : undefined}
              data-tooltip={entry.label}
              {...(entry.kbd === undefined ? {} : { 'data-tooltip-kbd': entry.kbd })}
            >
              <ShellIcon name={entry.icon} />
            </a>
          );
        })}
      </div>
      <div className="rail-utilities">
        <button
          type="button"
          className="tool"
          aria-label="Switch colour theme"
          aria-pressed={dark}
          data-tooltip={dark ? 'Use light theme' : 'Use dark theme'}
          onClick={() => {
            vault.toggleTheme();
          }}
        >
          <Icon name={dark ? 'sun' : 'moon'} />
        </button>
        <button
          type="button"
          className="tool"
          aria-label="Settings"
          data-tooltip="Settings"
          disabled={view.busy}
          onClick={() => void space.showSettings()}
        >
          <Icon name="cog" />
        </button>
        <button
          type="button"
          className="tool"
          aria-label="Lock"
          data-tooltip={view.protected ? 'Lock · Ctrl/⌘ Shift L' : 'Set up password protection and lock'}
          disabled={view.busy}
          onClick={() => void vault.railLock()}
        >
          <Icon name="lock" />
        </button>
      </div>
    </nav>
  );
}

// ---- the folder sidebar --------------------------------------------------------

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

interface SidebarProps {
  index: VaultIndex;
  pane: PaneView;
  records: number | null;
  bodies: number | null;
}

function FolderSidebar({ index, pane, records, bodies }: SidebarProps) {
  const folders = index.notesFolders();
  const openFolder = pane.kind === 'documents' ? pane.folder : null;
  const allShown = pane.kind === 'documents' && pane.folder === null;
  return (
    <nav className="folder-sidebar" aria-label="Folian navigation" data-region="folders">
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
            {count(records, 'record', 'records')} · {count(bodies, 'page', 'pages')}
          </span>
        </footer>
      )}
    </nav>
  );
}

// ---- the first pane ------------------------------------------------------------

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

function FirstPane({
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
            {docs.length > 0 ? <span className="pane-count">{count(docs.length, 'document', 'documents')}</span> : null}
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

// ---- the workspace --------------------------------------------------------------

export function Workspace({ vault, view, inert, hidden, features }: Props) {
  const [space] = useState(
    () => new WorkspaceSpace(vault, { win: window, ...(features === undefined ? {} : { features }) }),
  );
  const [sheetDraft, setSheetDraft] = useState<{ address: string; draft: unknown } | null>(null);
  useEffect(() => space.start(), [space]);
  const state = useSyncExternalStore(space.subscribe, space.getSnapshot);
  const route = useSyncExternalStore(space.router.subscribe, space.router.getSnapshot);
  const [sidebarHidden, setSidebarHidden] = useState(false);
  const [phoneSidebar, setPhoneSidebar] = useState(false);
  const settingsRef = useRef<HTMLDivElement>(null);

  const pane = paneViewOf(route.loc, (page) => space.registry.hasPage(page));
  const notesPage = route.loc.route.kind === 'page' && route.loc.route.page === 'notes';
  const sidebarShown = notesPage && !state.settingsShown && (route.phone ? phoneSidebar : !sidebarHidden);
  const prefs = useSyncExternalStore(space.prefs.subscribe, space.prefs.getSnapshot);
  const tree = treeWidth(prefs.panes);

  // A window narrowed to phone size keeps a shown sidebar open, over the pane.
  const [wasPhone, setWasPhone] = useState(route.phone);
  if (wasPhone !== route.phone) {
    setWasPhone(route.phone);
    if (route.phone) setPhoneSidebar(!sidebarHidden);
  }

  useEffect(() => {
    if (!state.settingsShown) return;
    settingsRef.current?.querySelector<HTMLElement>('button:not(:disabled), input:not(:disabled)')?.focus();
  }, [state.settingsShown]);

  const toggleSidebar = () => {
    if (sidebarShown) {
      if (route.phone) setPhoneSidebar(false);
      else setSidebarHidden(true);
      return;
    }
    space.closeSettings();
    setSidebarHidden(false);
    if (route.phone) setPhoneSidebar(true);
    if (!notesPage) void space.go('#/notes');
  };

  // The workspace's shortcuts, seen before the page's own keys. The handler
  // is installed once and reads the latest render through this ref.
  const runAction = useRef<(id: WorkspaceActionId) => boolean>(() => false);
  const inertRef = useRef(inert || hidden);
  const actions = (id: WorkspaceActionId): boolean => {
    switch (id) {
      case 'settings':
        void space.showSettings();
        return true;
      case 'navigation':
        toggleSidebar();
        return true;
      case 'all-notes':
        void space.go(LIBRARY, { then: () => focusRegionByName(document, 'pane-1') });
        return true;
      case 'region-next':
        return focusRegion(document, 1);
      case 'region-previous':
        return focusRegion(document, -1);
      case 'pane-1':
        return focusRegionByName(document, 'pane-1');
      case 'undo':
        void space.write.undo();
        return true;
      case 'redo':
        void space.write.redo();
        return true;
      default:
        // Tabs, further panes, the palette and the keyboard guide are not part of this version.
        return false;
    }
  };
  useEffect(() => {
    runAction.current = actions;
    inertRef.current = inert || hidden;
  });
  useEffect(() => {
    const handler = createShortcutHandler({
      inert: () => inertRef.current,
      overlayOpen: () => space.overlays.layers.size > 0,
      paletteOpen: () => space.overlays.palette.current().open,
      closePalette: () => {
        space.overlays.palette.closePalette();
      },
      run: (id) => runAction.current(id),
      doc: document,
    });
    document.addEventListener('keydown', handler, true);
    return () => {
      document.removeEventListener('keydown', handler, true);
    };
  }, [space]);

  const windowControl = (event: MouseEvent) => {
    if (event.button !== 0) return;
    const host = window.__QUARN_HOST__;
    if (host === undefined) return;
    event.preventDefault();
    host.invoke('quarn_window', { action: event.detail === 2 ? 'toggle-maximize' : 'drag' }).catch(() => {
      space.overlays.toasts.toast(WINDOW_CONTROL_FAILED, { tone: 'error' });
    });
  };

  const protect = async (wanted: boolean) => {
    if (wanted) await vault.protectionOn();
    else await vault.protectionOff();
  };

  const sheet = sheetOf(route.loc.query);
  const sheetAddress = route.loc.query.get('sheet') ?? '';

  const core = vault.coreClient;
  return (
    <WorkspaceContext.Provider value={space}>
      <div
        className="workspace shell"
        inert={inert}
        hidden={hidden}
        data-phone={route.phone ? 'true' : undefined}
        style={{ '--tree-width': `${String(tree)}px` } as CSSProperties}
      >
        <Rail
          space={space}
          vault={vault}
          view={view}
          hash={route.hash}
          sidebarShown={sidebarShown}
          onToggleSidebar={toggleSidebar}
        />
        <div className="note-workspace">
          {state.error ? (
            <p className="error-line" role="alert">
              {state.error}
            </p>
          ) : null}
          {state.settingsShown ? (
            <div className="settings-view" ref={settingsRef} data-region="settings">
              <div className="workspace-bar settings-drag-bar" data-quarn-drag="" onMouseDown={windowControl} />
              <div className="settings-scroll">
                <SettingsPage
                  theme={view.theme}
                  busy={view.busy}
                  protected={view.protected}
                  onTheme={() => {
                    vault.toggleTheme();
                  }}
                  onProtection={protect}
                  onExport={() => vault.exportBackup(false)}
                  onRestore={() => {
                    vault.openRestore(true);
                  }}
                  onBack={() => void space.back()}
                />
              </div>
            </div>
          ) : null}
          {state.ready ? (
            <div className="work-area" hidden={state.settingsShown} inert={state.settingsShown}>
              {sidebarShown ? (
                <FolderSidebar
                  index={state.index}
                  pane={pane}
                  records={state.info?.records ?? null}
                  bodies={state.info?.bodies ?? null}
                />
              ) : null}
              {sidebarShown && route.phone ? (
                // A press beside the sidebar closes it; the rail's button does the same for keyboards.
                <div
                  className="sidebar-scrim"
                  aria-hidden="true"
                  onClick={() => {
                    setPhoneSidebar(false);
                  }}
                />
              ) : null}
              <main id="main" tabIndex={-1} className="note-area" aria-label="Your space">
                <section
                  className="pane"
                  aria-label="First document pane"
                  data-region="pane-1"
                  data-pane="1"
                  tabIndex={-1}
                >
                  <div className="pane-scroll" data-view={viewKey(route.loc)}>
                    <FirstPane space={space} pane={pane} index={state.index} loc={route.loc} />
                  </div>
                </section>
                {pane.kind === 'note' && state.index.note(pane.slug) !== null ? (
                  <aside className="details-sidebar" aria-label="Details" data-region="details">
                    <h2>Details</h2>
                    <p className="sidebar-empty">Nothing here yet.</p>
                  </aside>
                ) : null}
              </main>
            </div>
          ) : null}
        </div>
        {state.ready && sheet !== null ? (
          <SheetHost
            key={sheetAddress}
            kind={sheet.kind}
            args={sheet.args}
            lookup={(key) => space.registry.sheetLoader(key) as SheetLoader | undefined}
            layers={space.overlays.layers}
            onClose={() => {
              setSheetDraft(null);
              space.sheets.close();
            }}
            toasts={space.overlays.toasts}
            onReopen={(kind, args, draft) => {
              space.sheets.open(kind, args);
              setSheetDraft({ address: space.router.state.loc.query.get('sheet') ?? '', draft });
            }}
            onReload={() => {
              window.location.reload();
            }}
            onLoadFailure={space.recovery.chunkFailed}
            {...(sheetDraft?.address === sheetAddress ? { draft: sheetDraft.draft } : {})}
          />
        ) : null}
        <OverlayHosts
          overlays={space.overlays}
          stack={space.write.stack}
          onUndo={(txId) => void space.write.undo(txId)}
          dates={core}
          fold={(text) => {
            const folded = core.textNormalize(text);
            return folded.ok ? folded.value : text.toLowerCase();
          }}
          today={() => space.now.getSnapshot().today}
        />
      </div>
    </WorkspaceContext.Provider>
  );
}
