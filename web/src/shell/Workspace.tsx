// The unlocked window: the application rail, the left sidebar of the open
// page (when its feature gives it one), the first pane and the details
// sidebar, driven by the router; the settings page over them when shown; the
// overlays and the toast stack above everything. The frame names no feature:
// what fills the sidebar and the pane comes from the registry.

import { useEffect, useRef, useState, useSyncExternalStore, type CSSProperties, type MouseEvent } from 'react';
import { FirstPane } from './FirstPane.tsx';
import { LazyView } from './LazyView.tsx';
import { Rail } from './Rail.tsx';
import type { Feature } from './registry.ts';
import type { PageProps } from './FirstPane.tsx';
import { appVersion, SettingsPage } from './SettingsPage.tsx';
import { SHEET_PARAM, sheetOf } from './sheets.ts';
import { WorkspaceContext } from './workspaceContext.ts';
import {
  createShortcutHandler,
  focusRegion,
  focusRegionByName,
  KEYBOARD_HELP_EVENT,
  type WorkspaceActionId,
} from './workspaceKeys.ts';
import { paneViewOf, treeWidth, viewKey } from './workspaceModel.ts';
import { WorkspaceSpace } from './workspaceSpace.ts';
import { OverlayHosts } from '../ui/OverlayHosts.tsx';
import { SheetHost, type SheetLoader } from '../ui/SheetHost.tsx';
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
  const page = route.loc.route.kind === 'page' ? route.loc.route.page : null;
  const sidebarLoader = page === null ? undefined : space.registry.pageSidebarLoader(page);
  const sidebarShown =
    sidebarLoader !== undefined && !state.settingsShown && (route.phone ? phoneSidebar : !sidebarHidden);
  const pageProps: PageProps = {
    params: route.loc.route.kind === 'page' ? route.loc.route.params : {},
    query: route.loc.query,
  };
  const prefs = useSyncExternalStore(space.prefs.subscribe, space.prefs.getSnapshot);
  const tree = treeWidth(prefs.panes);

  // A window narrowed to phone size keeps a shown sidebar open, over the pane.
  const [wasPhone, setWasPhone] = useState(route.phone);
  if (wasPhone !== route.phone) {
    setWasPhone(route.phone);
    if (route.phone) setPhoneSidebar(!sidebarHidden);
  }

  useEffect(
    () =>
      space.onBrowse(() => {
        setPhoneSidebar(false);
      }),
    [space],
  );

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
    setSidebarHidden(false);
    if (route.phone) setPhoneSidebar(true);
    if (state.settingsShown) {
      // Leaving settings returns to the view they were opened from, whose sidebar then shows.
      space.closeSettings();
      return;
    }
    // On a page without a sidebar, the first page that has one opens.
    const withSidebar = space.registry.pagesWithSidebar()[0];
    if (sidebarLoader === undefined && withSidebar !== undefined) void space.go(`#/${withSidebar}`);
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
      case 'help':
        window.dispatchEvent(new Event(KEYBOARD_HELP_EVENT));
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
        // Tabs, further panes and the palette are not part of this version.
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
  const sheetAddress = route.loc.query.get(SHEET_PARAM) ?? '';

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
          settingsShown={state.settingsShown}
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
                  version={appVersion(core)}
                />
              </div>
            </div>
          ) : null}
          {state.ready ? (
            <div className="work-area" hidden={state.settingsShown} inert={state.settingsShown}>
              {sidebarShown ? (
                <nav className="folder-sidebar" aria-label="Folian navigation" data-region="folders">
                  <LazyView
                    key={page}
                    loader={sidebarLoader}
                    props={pageProps}
                    onFailure={space.recovery.chunkFailed}
                  />
                </nav>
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
                    <FirstPane space={space} pane={pane} loc={route.loc} />
                  </div>
                </section>
                {state.details && pane.kind === 'page' ? (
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
              setSheetDraft({ address: space.router.state.loc.query.get(SHEET_PARAM) ?? '', draft });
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
          calendar={space.calendar}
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
