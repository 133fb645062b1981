// The workspace preferences: one key–value map, read and written by key from
// anywhere in the front end and saved inside the vault. Built-in defaults stand
// in for keys the vault does not store. Values are not checked here; each
// reader checks the value it reads.

import type { Prefs } from '../core/vault.ts';
import { prefsDiff } from '../records/localBackend.ts';

export type Theme = 'light' | 'dark';

export const THEME_EVENT = 'quarn-theme';

/** A fresh copy of the built-in defaults. */
export function defaultPrefs(): Prefs {
  return {
    theme: 'dark',
    'sidebar.business': 'expanded',
    trees: {},
    terminal: { open: false },
    recent: [],
    usage: {},
    deviceName: 'mac',
    collapsed: {},
    panes: {},
    'sidebar.realestate': 'expanded',
    'todos.layout': {},
    'todos.group': {},
  };
}

const DEVICE_KEYS = new Set(['theme', 'panes', 'deviceName', 'dnd.touch', 'amounts.hidden']);

/** Keys that belong to this device rather than to the vault's content. */
export function isDeviceKey(key: string): boolean {
  return DEVICE_KEYS.has(key) || key.startsWith('sidebar.') || key.startsWith('lock.');
}

/**
 * The map the workspace works with for the vault's stored preferences: the
 * stored values over the defaults, with the light theme when none is stored.
 * Stored preferences that hold `lock.db` give only their device keys.
 */
export function prefsFromStored(stored: Prefs): Prefs {
  const taken =
    stored['lock.db'] === undefined
      ? stored
      : Object.fromEntries(Object.entries(stored).filter(([key]) => isDeviceKey(key)));
  const out: Prefs = { ...defaultPrefs(), theme: 'light' };
  for (const [key, value] of Object.entries(taken)) if (value !== undefined) out[key] = value;
  return out;
}

/** The keys one write sets and removes. */
type PrefsChange = ReturnType<typeof prefsDiff>;

function without(map: Prefs, keys: readonly string[]): Prefs {
  return Object.fromEntries(Object.entries(map).filter(([key]) => !keys.includes(key)));
}

/** The vault backend's part in preferences. */
export interface PrefsBackend {
  prefs(): Prefs;
  /** Saves the keys that differ between the two maps; rejects when nothing was saved. */
  savePrefs(next: Prefs, previous: Prefs): Promise<void>;
}

export interface PrefsStoreOptions {
  /** Told the theme after every load and reload of the stored preferences. */
  readonly announceTheme?: (theme: Theme) => void;
  /** Told of a failed save; the change stays in memory and `retryFailed` tries it again. */
  readonly onError?: (error: unknown) => void;
}

/** Announces the theme as the window event the page's theme follows. */
export function themeAnnouncer(target: EventTarget): (theme: Theme) => void {
  return (theme) => {
    target.dispatchEvent(new CustomEvent(THEME_EVENT, { detail: theme }));
  };
}

export class PrefsStore {
  private map: Prefs = defaultPrefs();
  private backend: PrefsBackend | null = null;
  /** The map as last known to be stored: what a retried save is measured against. */
  private stored: Prefs = this.map;
  private failed = false;
  private readonly saving = new Set<Promise<void>>();
  /**
   * The change of each write not known to be saved (still queued, or
   * failed), in the order written. A reload lays them over what it read, so
   * the reload that follows one's own earlier save never shows a value that a
   * later write has already replaced.
   */
  private pending: PrefsChange[] = [];
  private readonly listeners = new Set<() => void>();

  constructor(private readonly options: PrefsStoreOptions = {}) {}

  readonly getSnapshot = (): Prefs => this.map;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  get(key: string): unknown {
    return this.map[key];
  }

  /** True while a write has failed and not been saved since. */
  get unsaved(): boolean {
    return this.failed;
  }

  /** Takes the backend's stored preferences and saves every later write through it. */
  load(backend: PrefsBackend): void {
    this.backend = backend;
    this.failed = false;
    this.pending = [];
    this.take(backend.prefs());
  }

  /**
   * Reads the stored preferences again (after this or another window saved).
   * Writes not known to be saved yet stay over what was read, so what is shown
   * is what the queued saves, or a retry, will store.
   */
  reload(): void {
    if (this.backend === null) return;
    this.take(this.backend.prefs());
  }

  /** Replaces the map by a copy with `key` set (removed for undefined) and saves the change. */
  set(key: string, value: unknown): void {
    const previous = this.map;
    const next = value === undefined ? without(previous, [key]) : { ...previous, [key]: value };
    this.map = next;
    this.notify();
    this.save(next, previous);
  }

  /** `set` with a value computed from the current one. */
  update(key: string, change: (current: unknown) => unknown): void {
    this.set(key, change(this.map[key]));
  }

  /** Resolves once every save started so far has ended, however it ended. */
  async settled(): Promise<void> {
    while (this.saving.size > 0) await Promise.allSettled([...this.saving]);
  }

  /** After the saves in progress end, saves once more what a failed write left unsaved; rejects when that fails. */
  async retryFailed(): Promise<void> {
    await this.settled();
    const backend = this.backend;
    if (!this.failed || backend === null) return;
    const next = this.map;
    const retried = [...this.pending];
    await backend.savePrefs(next, this.stored);
    this.failed = false;
    this.stored = next;
    this.pending = this.pending.filter((change) => !retried.includes(change));
  }

  /** Back to the defaults, with no backend: later writes are kept in memory only. */
  reset(): void {
    this.backend = null;
    this.failed = false;
    this.pending = [];
    this.map = defaultPrefs();
    this.stored = this.map;
    this.notify();
  }

  private take(stored: Prefs): void {
    const read = prefsFromStored(stored);
    let shown = read;
    for (const { set, remove } of this.pending) shown = without({ ...shown, ...set }, remove);
    this.stored = read;
    this.map = shown;
    this.notify();
    this.options.announceTheme?.(shown.theme === 'dark' ? 'dark' : 'light');
  }

  private save(next: Prefs, previous: Prefs): void {
    const backend = this.backend;
    if (backend === null) return;
    const change = prefsDiff(next, previous);
    this.pending.push(change);
    const saving: Promise<void> = backend.savePrefs(next, previous).then(
      () => {
        if (this.backend !== backend) return;
        this.pending = this.pending.filter((other) => other !== change);
        if (!this.failed) this.stored = next;
      },
      (error: unknown) => {
        if (this.backend !== backend) return;
        this.failed = true;
        this.options.onError?.(error);
      },
    );
    this.saving.add(saving);
    void saving.finally(() => this.saving.delete(saving));
  }

  private notify(): void {
    for (const listener of [...this.listeners]) listener();
  }
}
