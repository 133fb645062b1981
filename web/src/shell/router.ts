// The window's router: keeps the hash route in step with the webview's
// history. Every history entry it creates or adopts carries {orvo: n}, its
// place in this window's history, so Back and Forward availability can be
// told without the browser's help. The browser itself is reached only through
// `HistoryHost` (see browser.ts), so all of this runs under test without a DOM.

import {
  DEFAULT_HASH,
  folderHash,
  hashOf,
  LIBRARY_HASH,
  parseLocation,
  type Day,
  type RouteLocation,
} from './location.ts';

/** The webview's history and location as the router uses them. */
export interface HistoryHost {
  /** The location's hash as the webview holds it; "" when there is none. */
  hash(): string;
  /** The current entry's state object; may throw. */
  state(): unknown;
  /** Adds an entry for `hash`; may throw. */
  push(state: unknown, hash: string): void;
  /** Replaces the current entry, moving it to `hash` when given; may throw. */
  replace(state: unknown, hash?: string): void;
  /** Sets the location's hash directly: the way round a history call that failed. */
  assign(hash: string): void;
  back(): void;
  forward(): void;
  /** Listens for history pops (with the popped entry's state) and hash changes; answers the removal. */
  listen(onPop: (state: unknown) => void, onHashChange: () => void): () => void;
}

export interface RouterState {
  readonly hash: string;
  readonly canBack: boolean;
  readonly canForward: boolean;
  readonly today: Day;
  /** True while the window is narrower than 761 px. */
  readonly phone: boolean;
  readonly loc: RouteLocation;
}

export interface RouterOptions {
  readonly host: HistoryHost;
  readonly today: Day;
  readonly phone: boolean;
  /** Reads the stored `calendar.view` preference. */
  readonly calendarView?: () => unknown;
  /** Saves pending work; `navigate` moves only once it resolved. */
  readonly flush?: () => Promise<void>;
}

export interface GoOptions {
  readonly replace?: boolean;
}

/** The key of the history index in a history entry's state. */
export const INDEX_KEY = 'orvo';

/** Redirects form short chains; a longer one would be a fault in the grammar. */
const MAX_REDIRECTS = 8;

/** The history index a state object carries, or null. */
export function indexOf(state: unknown): number | null {
  if (typeof state !== 'object' || state === null) return null;
  const value = (state as Record<string, unknown>)[INDEX_KEY];
  return typeof value === 'number' && Number.isSafeInteger(value) && value >= 0 ? value : null;
}

function withMark(hash: string): string {
  return hash.startsWith('#') ? hash : `#${hash}`;
}

/** The form the webview keeps a fragment in (spaces and non-ASCII characters percent-encoded). */
function fragmentForm(hash: string): string {
  try {
    const fragment = new URL(hash, 'http://localhost/').hash;
    return fragment === '' ? '#' : fragment;
  } catch {
    return hash;
  }
}

export class Router {
  private snapshot: RouterState;
  private index = 0;
  private highest = 0;
  private readonly listeners = new Set<() => void>();
  private readonly host: HistoryHost;
  private readonly calendarView: () => unknown;
  private readonly flush: () => Promise<void>;

  constructor(options: RouterOptions) {
    this.host = options.host;
    this.calendarView = options.calendarView ?? (() => undefined);
    this.flush = options.flush ?? (() => Promise.resolve());
    this.snapshot = this.stateFor(this.locationHash(), options.today, options.phone);
  }

  get state(): RouterState {
    return this.snapshot;
  }

  readonly getSnapshot = (): RouterState => this.snapshot;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  /**
   * Moves to `hash` (a "#" is added when missing), following redirects first,
   * so a redirecting hash never becomes an entry of its own. Nothing happens
   * when that is the current hash, unless `replace` is set. The hash is kept
   * in the form the webview's location reports it (spaces and non-ASCII
   * characters percent-encoded), so it compares equal to the location later.
   */
  go(hash: string, options: GoOptions = {}): void {
    const target = fragmentForm(this.resolve(withMark(hash)));
    const replace = options.replace === true;
    if (target === this.snapshot.hash && !replace) return;
    try {
      if (replace) {
        this.host.replace({ [INDEX_KEY]: this.index }, target);
      } else {
        this.index += 1;
        this.highest = this.index;
        this.host.push({ [INDEX_KEY]: this.index }, target);
      }
    } catch {
      this.host.assign(target);
    }
    this.update({ hash: target });
  }

  /** `go` once pending work is saved; when saving fails, rejects with its error and stays. */
  async navigate(hash: string, options: GoOptions = {}): Promise<void> {
    await this.flush();
    this.go(hash, options);
  }

  /** Changes query parameters of the current location; null or "" removes one. */
  setQuery(changes: Readonly<Record<string, string | null | undefined>>, options: GoOptions = {}): void {
    const { loc } = this.snapshot;
    const query = new URLSearchParams(loc.query.toString());
    for (const [key, value] of Object.entries(changes)) {
      if (value === null || value === undefined || value === '') query.delete(key);
      else query.set(key, value);
    }
    this.go(hashOf(loc.path, query), options);
  }

  back(): void {
    try {
      this.host.back();
    } catch {
      // A webview without history has nowhere to go.
    }
  }

  forward(): void {
    try {
      this.host.forward();
    } catch {
      // As for back().
    }
  }

  /**
   * Adopts the current entry's index (or stamps the entry with 0), follows a
   * redirect at the current location, and keeps up with pops and hash changes
   * until the answered function is called.
   */
  start(): () => void {
    let adopted: number | null = null;
    try {
      adopted = indexOf(this.host.state());
    } catch {
      // Unreadable state is as good as none.
    }
    if (adopted === null) {
      this.index = 0;
      this.stamp();
    } else {
      this.index = adopted;
      this.highest = Math.max(this.highest, adopted);
    }
    const stop = this.host.listen(
      (state) => {
        this.popped(state);
      },
      () => {
        this.hashChanged();
      },
    );
    this.update({ hash: this.locationHash() });
    return stop;
  }

  /** Sets today's day; a calendar location that depends on it is read again. */
  setToday(today: Day): void {
    if (today !== this.snapshot.today) this.update({ today });
  }

  setPhone(phone: boolean): void {
    if (phone !== this.snapshot.phone) this.update({ phone });
  }

  private popped(state: unknown): void {
    const here = this.locationHash();
    const index = indexOf(state);
    if (index !== null) {
      this.index = index;
      this.highest = Math.max(this.highest, index);
    } else if (here !== this.snapshot.hash) {
      this.advance();
    }
    this.update({ hash: here });
  }

  /** A hash change the router did not make (a link followed) is a new entry. */
  private hashChanged(): void {
    const here = this.locationHash();
    if (here === this.snapshot.hash) return;
    this.advance();
    this.update({ hash: here });
  }

  private advance(): void {
    this.index += 1;
    this.highest = this.index;
    this.stamp();
  }

  /** Writes the current index into the current entry, keeping the entry's other state. */
  private stamp(): void {
    let state: unknown = null;
    try {
      state = this.host.state();
    } catch {
      // Stamped afresh below.
    }
    const kept = typeof state === 'object' && state !== null ? state : {};
    try {
      this.host.replace({ ...kept, [INDEX_KEY]: this.index });
    } catch {
      // The entry keeps no index; a later pop onto it counts as a new entry.
    }
  }

  private locationHash(): string {
    const raw = this.host.hash();
    return raw === '' || raw === '#' ? DEFAULT_HASH : raw;
  }

  /** The first hash on from `hash` that does not redirect. */
  private resolve(hash: string): string {
    let target = hash;
    for (let i = 0; i < MAX_REDIRECTS; i++) {
      const { route } = parseLocation(target, this.context(this.snapshot.today, this.snapshot.phone));
      if (route.kind !== 'redirect') return target;
      target = route.to;
    }
    return DEFAULT_HASH;
  }

  private context(today: Day, phone: boolean) {
    return { today, phone, calendarView: this.calendarView() };
  }

  private stateFor(hash: string, today: Day, phone: boolean): RouterState {
    return {
      hash,
      today,
      phone,
      canBack: this.index > 0,
      canForward: this.index < this.highest,
      loc: parseLocation(hash, this.context(today, phone)),
    };
  }

  /** Takes the change, replaces a redirecting location by its target, and tells the listeners. */
  private update(change: Partial<Pick<RouterState, 'hash' | 'today' | 'phone'>>): void {
    const next = { ...this.snapshot, ...change };
    this.snapshot = this.stateFor(next.hash, next.today, next.phone);
    if (this.snapshot.loc.route.kind === 'redirect') {
      this.go(this.snapshot.loc.route.to, { replace: true });
      return;
    }
    for (const listener of [...this.listeners]) listener();
  }
}

// ---- the parent of the current view ---------------------------------------------

/**
 * The key under which a feature derives the `FolderTree` (the registry's
 * `derive`, from the workspace's `DeriveState`), for the title bar's Back.
 */
export const FOLDER_TREE = 'folderTree';

/** What the parent rule needs to know of the notes and folders. */
export interface FolderTree {
  /** The folder id of the note with this slug: undefined when there is no such note, null when it is in none. */
  noteFolder(slug: string): string | null | undefined;
  /** The parent folder id of a folder: undefined when there is no such folder, null when it is at the top. */
  folderParent(id: string): string | null | undefined;
  /** True when the folder exists and is not archived. */
  isLiveFolder(id: string): boolean;
}

/**
 * Where the workspace's Back goes from `loc`: the library while pane 1 shows a
 * blank tab; nowhere from the library itself; the open note's folder or the
 * open folder's parent when it is live; else the library when a note or
 * folder is open or the view is not the notes page; else nowhere (null).
 */
export function viewParent(loc: RouteLocation, blankTab: boolean, tree: FolderTree): string | null {
  if (blankTab) return LIBRARY_HASH;
  const { route } = loc;
  const notesPage = route.kind === 'page' && route.page === 'notes';
  if (!notesPage) return LIBRARY_HASH;
  if (loc.query.get('library') === 'all') return null;
  const slug = route.params.slug;
  const folder = route.params.folder;
  const noteFolder = slug === undefined ? undefined : tree.noteFolder(slug);
  const folderParent = folder === undefined ? undefined : tree.folderParent(`folder:${folder}`);
  const up = noteFolder ?? folderParent;
  if (up !== undefined && up !== null && tree.isLiveFolder(up)) return folderHash(up);
  return noteFolder !== undefined || folderParent !== undefined ? LIBRARY_HASH : null;
}

export interface BackSteps {
  flush(): Promise<void>;
  settingsOpen(): boolean;
  closeSettings(): void;
  /** Where Back leads from what is shown now, or null; see `viewParent`. */
  parent(): string | null;
  leaveBlankTab(): void;
  go(hash: string): void;
}

/** True while the title bar's Back has somewhere to go. */
export function canGoBack(steps: Pick<BackSteps, 'settingsOpen' | 'parent'>): boolean {
  return steps.settingsOpen() || steps.parent() !== null;
}

/**
 * The workspace's Back: saves pending work, then closes the settings page when
 * it is open, or else leaves pane 1's blank tab and goes to the parent of the
 * view. A failed save rejects and nothing moves. Answers whether anything moved.
 */
export async function goBack(steps: BackSteps): Promise<boolean> {
  await steps.flush();
  if (steps.settingsOpen()) {
    steps.closeSettings();
    return true;
  }
  const parent = steps.parent();
  steps.leaveBlankTab();
  if (parent === null) return false;
  steps.go(parent);
  return true;
}

// ---- the title bar's Back and Forward ---------------------------------------------

export interface TitlebarNavigation {
  readonly canBack: boolean;
  readonly canForward: boolean;
  readonly back: () => void;
  readonly forward: () => void;
}

export interface TitlebarController {
  setNavigation(navigation: TitlebarNavigation): void;
}

/** The part of the window the title bar's navigation is registered through. */
export interface ChromeWindow {
  __QUARN_TITLEBAR__?: TitlebarController | undefined;
  addEventListener(type: 'quarn-titlebar-ready', listener: () => void): void;
  removeEventListener(type: 'quarn-titlebar-ready', listener: () => void): void;
}

export const TITLEBAR_READY_EVENT = 'quarn-titlebar-ready';

export interface TitlebarBinding {
  /** Enables or disables Back. */
  setCanBack(canBack: boolean): void;
  /** Leaves the title bar with nothing to offer and stops listening. */
  stop(): void;
}

const nothing = () => undefined;

/**
 * Offers the workspace's Back to the title bar, now when it is there and again
 * whenever it announces itself, so it does not matter which starts first.
 * Forward is never offered.
 */
export function bindTitlebar(win: ChromeWindow, back: () => void, canBack = false): TitlebarBinding {
  let current = canBack;
  const offer = (navigation: TitlebarNavigation) => {
    try {
      win.__QUARN_TITLEBAR__?.setNavigation(navigation);
    } catch {
      // The title bar keeps its last state; the workspace works without it.
    }
  };
  const publish = () => {
    offer({ canBack: current, canForward: false, back, forward: nothing });
  };
  win.addEventListener(TITLEBAR_READY_EVENT, publish);
  publish();
  return {
    setCanBack: (next) => {
      if (next === current) return;
      current = next;
      publish();
    },
    stop: () => {
      win.removeEventListener(TITLEBAR_READY_EVENT, publish);
      offer({ canBack: false, canForward: false, back: nothing, forward: nothing });
    },
  };
}
