// What the workspace keeps for one opening of the vault: the local backend
// every write goes through, the preferences, the router over the page's
// history, the overlays and the write layer, the settings page's state, and
// the handle the window's vault calls before a lock, a close or a backup.
// React-free; the component in Workspace.tsx shows it.

import type { CoreClient } from '../core/client.ts';
import type { OpDefinition, VaultInfo, VaultRecord } from '../core/vault.ts';
import { AppWrite, coreLookup, RunningWriteSet } from '../records/dispatch.ts';
import { LocalBackend, type SaveFn, type VaultAccess } from '../records/localBackend.ts';
import { iso } from '../time/appClock.ts';
import { coreCalendar } from '../time/calendar.ts';
import { nowStore, type NowStore } from '../time/nowStore.ts';
import type { Calendar } from '../ui/calendar.ts';
import { createOverlays, type Overlays } from '../ui/overlays.ts';
import { standsBack } from '../ui/standBack.ts';
import { saveDocument } from '../vault/storage.ts';
import type { Theme, VaultWindow, WorkspaceHandle } from '../vault/vaultWindow.ts';
import { browserHistoryHost, browserReloadPort, editableFocused, isPhone, watchPhone } from './browser.ts';
import { Flusher } from './flush.ts';
import { ChunkRecovery } from './lazy.ts';
import { PrefsStore, themeAnnouncer } from './prefs.ts';
import { Registry, type Feature, type FeatureHost, type ServiceHost } from './registry.ts';
import {
  bindTitlebar,
  canGoBack,
  FOLDER_TREE,
  goBack,
  Router,
  viewParent,
  type FolderTree,
  type TitlebarBinding,
} from './router.ts';
import { noteHash } from './location.ts';
import { Sheets } from './sheets.ts';
import { deepActiveElement } from './workspaceKeys.ts';

/** The workspace handle, with the settings page the window opens through it. */
export interface ShellHandle extends WorkspaceHandle {
  showSettings(): Promise<void>;
  closeSettings(): void;
  saveTheme(theme: Theme): Promise<void>;
}

export const READY_TRIES = 250;
export const READY_INTERVAL_MS = 20;
export const NOT_READY_MESSAGE = 'The note window could not finish opening';
export const THEME_SAVE_MESSAGE = 'Could not save your colour theme';

function messageOf(reason: unknown): string {
  return reason instanceof Error ? reason.message : typeof reason === 'string' ? reason : '';
}

/**
 * The settings page's own address. Showing the page adds a history entry for
 * it, so the webview's Back leaves the page for the view the owner was on
 * (and no further), and the address opens the page.
 */
export const SETTINGS_HASH = '#/settings';

/** What the desktop host reports when a download has arrived, or has not. */
export type DownloadReport =
  | { readonly ok: true; readonly name: string; readonly folder: string }
  | { readonly ok: false; readonly name: string; readonly error: string };

/** The toast for a finished download: where the file went, or why it did not arrive. */
export function downloadToast(report: DownloadReport): { text: string; name: string; error: boolean } {
  if (report.ok) return { text: `Saved ${report.name} in ${report.folder}`, name: report.name, error: false };
  const what = report.name === '' ? 'the download' : report.name;
  return { text: `Could not save ${what}: ${report.error}`, name: report.name, error: true };
}

function isDownloadReport(detail: unknown): detail is DownloadReport {
  if (typeof detail !== 'object' || detail === null) return false;
  const { ok, name, folder, error } = detail as Record<string, unknown>;
  if (typeof name !== 'string') return false;
  return ok === true ? typeof folder === 'string' : ok === false && typeof error === 'string';
}

/** Routes that stand for the default view and lead to the Notes page. */
function isStartHash(hash: string): boolean {
  return hash === '' || hash === '#' || hash === '#/' || hash === '#/inbox';
}

/** A tree with no notes and no folders: Back from a notes route leads to the library. */
const NO_TREE: FolderTree = {
  noteFolder: () => undefined,
  folderParent: () => undefined,
  isLiveFolder: () => false,
};

/** A registry holding each feature's entries, registered in the order given. */
export function baseRegistry(features: readonly Feature[] = [], host?: FeatureHost): Registry {
  const registry = new Registry();
  for (const feature of features) registry.register(feature, host);
  return registry;
}

const NO_RECORDS: readonly VaultRecord[] = [];

export interface SpaceView {
  readonly info: VaultInfo | null;
  /** The vault's records, one array per version of the vault. */
  readonly records: readonly VaultRecord[];
  /** Whether the open page asks for the details sidebar beside it. */
  readonly details: boolean;
  readonly settingsShown: boolean;
  readonly ready: boolean;
  readonly error: string;
}

export interface SpaceDeps {
  /** The window whose history, events and title bar the workspace binds. */
  readonly win: Window;
  readonly now?: NowStore;
  /** The features registered at start-up beside the workspace's own entries. */
  readonly features?: readonly Feature[];
  /** Where the backend saves and how it shares the vault; the window's own storage when absent. */
  readonly storage?: { readonly save: SaveFn; readonly access: VaultAccess };
}

export class WorkspaceSpace {
  readonly backend: LocalBackend;
  readonly prefs: PrefsStore;
  readonly router: Router;
  readonly overlays: Overlays;
  readonly write: AppWrite;
  readonly flusher: Flusher;
  readonly registry: Registry;
  readonly sheets: Sheets;
  readonly recovery: ChunkRecovery;
  readonly now: NowStore;
  /** Day arithmetic over the core, for the date picker. */
  readonly calendar: Calendar;
  private readonly core: CoreClient;
  private readonly win: Window;
  private view: SpaceView;
  private readonly listeners = new Set<() => void>();
  private readonly browseListeners = new Set<() => void>();
  private settingsOpening = false;
  private returnFocus: Element | null = null;
  private lastPrefsError: unknown = null;
  private titlebar: TitlebarBinding | null = null;

  readonly handle: ShellHandle;
  /** Opens a note window for a document, sharing this window's vault; absent where windows cannot be opened. */
  readonly openWindow: ((id: string) => Promise<void>) | undefined;

  constructor(
    private readonly vault: VaultWindow,
    deps: SpaceDeps,
  ) {
    this.win = deps.win;
    this.now = deps.now ?? nowStore;
    // A key registered twice is a start-up fault of the build; the workspace
    // still opens with what registered before it, and shows the message.
    let startError = '';
    try {
      this.registry = baseRegistry(deps.features, { core: vault.coreClient });
    } catch (reason) {
      startError = messageOf(reason);
      this.registry = new Registry();
    }
    const core = vault.coreClient;
    this.core = core;
    this.calendar = coreCalendar(core);
    this.backend = new LocalBackend({
      core,
      save: deps.storage?.save ?? ((plaintext: Uint8Array) => saveDocument(vault.openVault, plaintext)),
      access: deps.storage?.access ?? vault.vaultAccess(),
      onChange: () => {
        this.vaultChanged();
      },
    });
    this.prefs = new PrefsStore({
      announceTheme: themeAnnouncer(this.win),
      onError: (error) => {
        this.lastPrefsError = error;
      },
    });
    this.flusher = new Flusher({
      blur: () => {
        const focused = this.win.document.activeElement;
        if (focused instanceof HTMLElement) focused.blur();
      },
      backendIdle: () => this.backend.idle(),
      retryPrefs: async () => {
        try {
          await this.prefs.retryFailed();
        } catch (reason) {
          throw new Error(messageOf(reason) || THEME_SAVE_MESSAGE, { cause: reason });
        }
      },
      clearError: () => {
        this.set({ error: '' });
      },
    });
    this.router = new Router({
      host: browserHistoryHost(this.win),
      today: this.now.getSnapshot().today,
      phone: isPhone(this.win),
      calendarView: () => this.prefs.get('calendar.view'),
      flush: this.flusher.flush,
    });
    this.overlays = createOverlays(this.win.document);
    this.sheets = new Sheets(this.router);
    this.recovery = new ChunkRecovery(browserReloadPort(this.win));
    const catalogue = new Map<string, OpDefinition>();
    const defs = core.opCatalogue();
    if (defs.ok) for (const def of defs.value) catalogue.set(def.name, def);
    this.write = new AppWrite({
      backend: this.backend,
      lookup: coreLookup(core),
      toasts: this.overlays.toasts,
      router: {
        current: () => this.router.state.hash,
        go: (hash) => {
          this.router.go(hash);
        },
      },
      clock: () => iso(),
      deviceName: () => {
        const name = this.prefs.get('deviceName');
        return typeof name === 'string' ? name : undefined;
      },
      writes: new RunningWriteSet(),
      definitions: (op) => catalogue.get(op),
      newId: () => this.newId(),
    });
    this.view = {
      info: null,
      records: NO_RECORDS,
      details: false,
      settingsShown: false,
      ready: false,
      error: startError,
    };
    this.openWindow = vault.canOpenWindows ? (id) => vault.openWindow(id) : undefined;
    this.handle = {
      flush: this.flusher.flush,
      refresh: () => this.backend.refresh(),
      whenReady: () => this.whenReady(),
      saveTheme: (theme) => this.saveTheme(theme),
      notify: (text, name) => {
        this.overlays.toasts.toast(text, name === undefined ? {} : { name });
      },
      showSettings: () => this.showSettings(),
      closeSettings: () => {
        this.closeSettings();
      },
    };
  }

  /** The typed client of the window's core, for the thin models of pages and sheets. */
  get coreClient(): CoreClient {
    return this.core;
  }

  readonly getSnapshot = (): SpaceView => this.view;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  /**
   * Starts the workspace: reads the vault and its preferences, starts the
   * router over the page's history (the start routes lead to the Notes page),
   * keeps today and the window's size class current, binds the title bar's
   * Back, Escape and the page's drops, and hands the handle to the window.
   * Answers the teardown. A lock ends the opening by reloading the page, so
   * the teardown does not close the backend.
   */
  start(): () => void {
    const stops: (() => void)[] = [];
    const { win, router } = this;

    this.vault.attachWorkspace(this.handle);
    stops.push(() => {
      this.vault.attachWorkspace(null);
    });

    this.readVault();
    this.prefs.load(this.backend);
    stops.push(() => {
      this.prefs.reset();
    });

    stops.push(router.start());
    const first = this.initialNoteHash();
    if (first !== null) router.go(first, { replace: true });
    else if (isStartHash(win.location.hash)) router.go('#/notes', { replace: true });
    let lastHash = router.state.hash;
    stops.push(
      router.subscribe(() => {
        const { loc, hash } = router.state;
        if (loc.route.kind === 'page' && loc.route.page === 'inbox') {
          router.go('#/notes', { replace: true });
          return;
        }
        if (hash !== lastHash) {
          lastHash = hash;
          if (loc.route.kind === 'settings') {
            if (!this.view.settingsShown) void this.showSettings();
          } else if (this.view.settingsShown) {
            this.hideSettings();
          }
        }
        this.publishBack();
      }),
    );
    if (router.state.loc.route.kind === 'settings') void this.showSettings();

    this.now.start();
    router.setToday(this.now.getSnapshot().today);
    stops.push(
      this.now.subscribe(() => {
        router.setToday(this.now.getSnapshot().today);
      }),
    );
    stops.push(() => {
      this.now.stop();
    });
    stops.push(
      watchPhone(win, (phone) => {
        router.setPhone(phone);
      }),
    );

    this.titlebar = bindTitlebar(win, () => void this.back(), this.canBack());
    stops.push(() => {
      this.titlebar?.stop();
      this.titlebar = null;
    });

    const onEscape = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented || standsBack(null, win.document)) return;
      if (this.overlays.layers.closeTop()) {
        event.preventDefault();
        return;
      }
      if (this.view.settingsShown) {
        event.preventDefault();
        this.closeSettings();
      }
    };
    win.addEventListener('keydown', onEscape);
    stops.push(() => {
      win.removeEventListener('keydown', onEscape);
    });

    // A followed link is a navigation like any other: pending work is saved
    // first, and a failed save keeps the page where it is.
    const followLink = (event: MouseEvent) => {
      if (event.defaultPrevented || event.button !== 0) return;
      if (event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) return;
      const link = event.target instanceof Element ? event.target.closest('a[href^="#"]') : null;
      if (!(link instanceof HTMLAnchorElement) || link.target !== '') return;
      event.preventDefault();
      void this.go(link.getAttribute('href') ?? '#/notes');
    };
    win.document.addEventListener('click', followLink);
    stops.push(() => {
      win.document.removeEventListener('click', followLink);
    });

    // The desktop host reports where each download went (a backup, an attachment).
    const onDownload = (event: Event) => {
      const detail = (event as CustomEvent<unknown>).detail;
      if (!isDownloadReport(detail)) return;
      const shown = downloadToast(detail);
      this.overlays.toasts.toast(shown.text, {
        ...(shown.name === '' ? {} : { name: shown.name }),
        ...(shown.error ? { tone: 'error' as const } : {}),
      });
    };
    win.addEventListener('quarn-download', onDownload);
    stops.push(() => {
      win.removeEventListener('quarn-download', onDownload);
    });

    const suppressDrop = (event: DragEvent) => {
      if (event.dataTransfer?.types.includes('Files')) event.preventDefault();
    };
    win.addEventListener('dragover', suppressDrop);
    win.addEventListener('drop', suppressDrop);
    stops.push(() => {
      win.removeEventListener('dragover', suppressDrop);
      win.removeEventListener('drop', suppressDrop);
    });

    // A page reloads after a failed module load only when nothing would be
    // lost or interrupted by it.
    stops.push(
      this.recovery.addVeto(() => {
        const v = this.vault.snapshot();
        return v.locking || v.closing || v.busy || v.restoreOpen;
      }),
      this.recovery.addVeto(() => this.overlays.layers.top() !== undefined),
      this.recovery.addVeto(() => editableFocused(win.document)),
      this.recovery.addVeto(() => this.backend.working),
      () => {
        this.recovery.stop();
      },
    );

    stops.push(...this.startServices());

    this.set({ ready: true });
    this.publishBack();
    return () => {
      for (const stop of stops.reverse()) stop();
    };
  }

  /** Starts every registered service; one that fails to start is left out. */
  private startServices(): (() => void)[] {
    const host: ServiceHost = {
      win: this.win,
      core: this.core,
      dispatch: (op, args, options) => this.write.dispatch(op, args, options),
      menus: this.overlays.menus,
      pickers: this.overlays.pickers,
      layers: this.overlays.layers,
      go: (hash) => void this.go(hash),
      now: () => iso(),
      locked: () => {
        const v = this.vault.snapshot();
        return v.locking || v.closing || !v.unlocked;
      },
      onVaultChange: (listener) => this.subscribe(listener),
    };
    const stops: (() => void)[] = [];
    for (const start of this.registry.services()) {
      try {
        stops.push(start(host));
      } catch {
        // A service that cannot start leaves the workspace as it is.
      }
    }
    return stops;
  }

  /** Shows the settings page once pending work is saved; a failed save shows as a toast and the page stays closed. */
  async showSettings(): Promise<void> {
    if (this.view.settingsShown || this.settingsOpening) return;
    this.settingsOpening = true;
    this.returnFocus = deepActiveElement(this.win.document);
    try {
      await this.flusher.flush();
    } catch (reason) {
      this.saveFailed(reason);
      return;
    } finally {
      this.settingsOpening = false;
    }
    this.set({ settingsShown: true });
    if (this.router.state.loc.route.kind !== 'settings') this.router.go(SETTINGS_HASH);
    this.publishBack();
  }

  /**
   * A sidebar's row was followed: pane 1 is what the owner looks at now, so
   * a sidebar shown over the pane on a phone-sized window gives way.
   */
  browse(): void {
    for (const listener of [...this.browseListeners]) listener();
  }

  /** Listens for `browse`; answers the function that stops listening. */
  onBrowse(listener: () => void): () => void {
    this.browseListeners.add(listener);
    return () => {
      this.browseListeners.delete(listener);
    };
  }

  /** Shows or hides the details sidebar beside the first pane; the open page asks for it. */
  setDetails(shown: boolean): void {
    if (this.view.details !== shown) this.set({ details: shown });
  }

  /**
   * Leaves the settings page for the view it was opened from: back over the
   * page's own history entry (the route listener then hides it), or, when
   * the page was the window's first entry, on to the Notes page.
   */
  closeSettings(): void {
    if (!this.view.settingsShown) return;
    const { loc, canBack } = this.router.state;
    if (loc.route.kind !== 'settings') {
      this.hideSettings();
    } else if (canBack) {
      this.router.back();
    } else {
      this.router.go('#/notes', { replace: true });
    }
  }

  /** Hides the settings page and gives focus back to where it was, or to the first pane. */
  private hideSettings(): void {
    if (!this.view.settingsShown) return;
    this.set({ settingsShown: false });
    this.publishBack();
    const back = this.returnFocus;
    this.returnFocus = null;
    const target = back instanceof HTMLElement && back.isConnected ? back : this.win.document.getElementById('main');
    target?.focus();
  }

  /**
   * Goes to `hash` once pending work is saved, then runs `then`; a failed save
   * shows its message as a toast and stays where it is.
   */
  async go(hash: string, options: { replace?: boolean; then?: () => void } = {}): Promise<void> {
    try {
      await this.router.navigate(hash, options.replace === true ? { replace: true } : {});
    } catch (reason) {
      this.saveFailed(reason);
      return;
    }
    if (options.then !== undefined) this.win.requestAnimationFrame(options.then);
  }

  /** The workspace's Back: closes the settings page, or goes to the parent of the view. */
  async back(): Promise<void> {
    try {
      await goBack({
        flush: this.flusher.flush,
        settingsOpen: () => this.view.settingsShown,
        closeSettings: () => {
          this.closeSettings();
        },
        parent: () => this.parent(),
        leaveBlankTab: () => undefined,
        go: (hash) => {
          this.router.go(hash);
        },
      });
    } catch (reason) {
      this.saveFailed(reason);
    }
  }

  parent(): string | null {
    const tree = this.registry.value(FOLDER_TREE, this.view.records, this.now.getSnapshot().now) as
      FolderTree | undefined;
    return viewParent(this.router.state.loc, false, tree ?? NO_TREE);
  }

  canBack(): boolean {
    return canGoBack({ settingsOpen: () => this.view.settingsShown, parent: () => this.parent() });
  }

  /** Saves the theme as the workspace preference; rejects with the failure's message when it could not be saved. */
  private async saveTheme(theme: Theme): Promise<void> {
    this.lastPrefsError = null;
    this.prefs.set('theme', theme);
    await this.prefs.settled();
    if (this.prefs.unsaved) {
      throw new Error(messageOf(this.lastPrefsError) || THEME_SAVE_MESSAGE, { cause: this.lastPrefsError });
    }
  }

  private async whenReady(): Promise<void> {
    for (let i = 0; i < READY_TRIES; i++) {
      if (this.view.ready) return;
      await new Promise((resolve) => setTimeout(resolve, READY_INTERVAL_MS));
    }
    if (!this.view.ready) throw new Error(NOT_READY_MESSAGE);
  }

  /** A save that a navigation, the settings page or Back waited for failed: says why, as an error toast. */
  private saveFailed(reason: unknown): void {
    this.overlays.toasts.toast(messageOf(reason) || 'Could not save your changes', { tone: 'error' });
  }

  private vaultChanged(): void {
    this.readVault();
    this.prefs.reload();
  }

  /** A note window opened for a note starts on that note's page, when the note is still there. */
  private initialNoteHash(): string | null {
    const id = this.vault.initialNote;
    if (id === null || !isStartHash(this.win.location.hash)) return null;
    const note = this.view.records.find((record) => record.id === id);
    return note === undefined ? null : noteHash(note.slug);
  }

  private readVault(): void {
    const info = this.core.stateInfo();
    const doc = this.core.docGet();
    this.set({
      info: info.ok ? info.value : this.view.info,
      records: doc.ok ? doc.doc.recs : this.view.records,
    });
    this.publishBack();
  }

  private publishBack(): void {
    this.titlebar?.setCanBack(this.canBack());
  }

  private newId(): string {
    const bytes = Array.from(this.win.crypto.getRandomValues(new Uint8Array(10)));
    const answer = this.core.idEncode(Date.now(), bytes);
    if (!answer.ok) throw new Error(answer.error.message);
    return answer.value;
  }

  private set(patch: Partial<SpaceView>): void {
    this.view = { ...this.view, ...patch };
    for (const listener of [...this.listeners]) listener();
  }
}
