// The preferences store: defaults, what is taken from the stored preferences,
// and saving through the real local backend over an in-memory vault shared by
// two windows.

import { describe, expect, test } from 'vitest';
import { LocalBackend } from '../src/records/localBackend.ts';
import {
  defaultPrefs,
  isDeviceKey,
  prefsFromStored,
  PrefsStore,
  themeAnnouncer,
  type Theme,
} from '../src/shell/prefs.ts';
import { loadTestClient } from './coreModule.ts';
import { FakeVault, openWindow, type FakeWindow } from './fakeVault.ts';

async function newVault(prefs?: Record<string, unknown>): Promise<FakeVault> {
  const core = await loadTestClient();
  if (!core.docNew().ok) throw new Error('no new vault');
  const vault = new FakeVault(core.documentBytes() ?? new Uint8Array());
  if (prefs !== undefined) {
    const w = await open(vault);
    await w.backend.savePrefs(prefs, {});
  }
  return vault;
}

interface Opened {
  window: FakeWindow;
  backend: LocalBackend;
  store: PrefsStore;
  themes: Theme[];
  errors: string[];
}

/** A window on the vault; its store reloads whenever its backend takes in a save. */
async function open(vault: FakeVault): Promise<Opened> {
  const core = await loadTestClient();
  const window = openWindow(vault, core, true);
  const themes: Theme[] = [];
  const errors: string[] = [];
  const store = new PrefsStore({
    announceTheme: (theme) => themes.push(theme),
    onError: (error) => errors.push(error instanceof Error ? error.message : String(error)),
  });
  const backend = new LocalBackend({
    core,
    save: window.save,
    access: window.access,
    onChange: () => {
      store.reload();
    },
  });
  return { window, backend, store, themes, errors };
}

describe('what the store holds', () => {
  test('before loading: the built-in defaults', () => {
    expect(new PrefsStore().getSnapshot()).toStrictEqual({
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
    });
  });

  test('defaults are copies: changing one map leaves the next untouched', () => {
    const first = defaultPrefs();
    (first.recent as string[]).push('x');
    expect(defaultPrefs().recent).toStrictEqual([]);
  });

  test.each([
    ['nothing stored: the light theme', {}, { theme: 'light' }],
    [
      'stored values override',
      { theme: 'dark', trees: { a: 1 }, 'calendar.view': 'month' },
      { theme: 'dark', trees: { a: 1 }, 'calendar.view': 'month' },
    ],
    [
      'with lock.db only device keys are taken',
      {
        'lock.db': 'on',
        'lock.idle': 5,
        theme: 'dark',
        panes: { tree: 300 },
        deviceName: 'desk',
        'dnd.touch': true,
        'amounts.hidden': true,
        'sidebar.business': 'collapsed',
        trees: { a: 1 },
        recent: ['n1'],
        'calendar.view': 'day',
      },
      {
        'lock.db': 'on',
        'lock.idle': 5,
        theme: 'dark',
        panes: { tree: 300 },
        deviceName: 'desk',
        'dnd.touch': true,
        'amounts.hidden': true,
        'sidebar.business': 'collapsed',
      },
    ],
    ['with lock.db and no theme: still light', { 'lock.db': 1, trees: { a: 1 } }, { 'lock.db': 1, theme: 'light' }],
  ])('%s', (_name, stored, changed) => {
    expect(prefsFromStored(stored)).toStrictEqual({ ...defaultPrefs(), ...changed });
  });

  test.each([
    ['theme', true],
    ['panes', true],
    ['deviceName', true],
    ['dnd.touch', true],
    ['amounts.hidden', true],
    ['sidebar.anything', true],
    ['lock.db', true],
    ['sidebar', false],
    ['lock', false],
    ['trees', false],
    ['calendar.view', false],
    ['Theme', false],
  ])('%s is a device key: %s', (key, device) => {
    expect(isDeviceKey(key)).toBe(device);
  });
});

describe('reading and writing', () => {
  test('a write saves only the changed key, so defaults are never written and another window’s keys survive', async () => {
    const vault = await newVault();
    const a = await open(vault);
    const b = await open(vault);
    a.store.load(a.backend);
    b.store.load(b.backend);
    expect(a.themes).toStrictEqual(['light']);

    a.store.set('theme', 'dark');
    await a.store.settled();
    expect(vault.document().prefs).toStrictEqual({ theme: 'dark' });

    // b still shows the light theme; writing another key must not undo a's.
    b.store.update('recent', (recent) => ['n1', ...(recent as string[])]);
    await b.store.settled();
    expect(vault.document().prefs).toStrictEqual({ theme: 'dark', recent: ['n1'] });
    expect(b.store.get('theme')).toBe('dark');
    // Every reload announces the theme again; b's last announcement is a's theme.
    expect([b.themes[0], b.themes.at(-1)]).toStrictEqual(['light', 'dark']);

    a.store.set('recent', undefined);
    await a.store.settled();
    expect(vault.document().prefs).toStrictEqual({ theme: 'dark' });
    expect(a.store.getSnapshot()).not.toHaveProperty('recent');
  });

  test('each write replaces the snapshot and tells the listeners', async () => {
    const a = await open(await newVault());
    a.store.load(a.backend);
    let heard = 0;
    const stop = a.store.subscribe(() => (heard += 1));
    const before = a.store.getSnapshot();
    a.store.set('usage', { x: 1 });
    expect(a.store.getSnapshot()).not.toBe(before);
    expect(before.usage).toStrictEqual({});
    stop();
    a.store.set('usage', { x: 2 });
    expect(heard).toBe(1);
    await a.store.settled();
  });

  test('loading announces the stored theme as the window event', async () => {
    const vault = await newVault({ theme: 'dark' });
    const core = await loadTestClient();
    const window = openWindow(vault, core, false);
    const target = new EventTarget();
    const heard: unknown[] = [];
    target.addEventListener('quarn-theme', (event) => heard.push((event as CustomEvent).detail));
    const store = new PrefsStore({ announceTheme: themeAnnouncer(target) });
    store.load(
      new LocalBackend({
        core,
        save: window.save,
        access: window.access,
        onChange: () => {
          store.reload();
        },
      }),
    );
    expect(heard).toStrictEqual(['dark']);
  });

  test('after a reset nothing is saved any more', async () => {
    const vault = await newVault({ theme: 'dark' });
    const a = await open(vault);
    a.store.load(a.backend);
    a.store.reset();
    expect(a.store.getSnapshot()).toStrictEqual(defaultPrefs());
    a.store.set('trees', { x: 1 });
    await a.store.settled();
    expect(vault.document().prefs).toStrictEqual({ theme: 'dark' });
  });
});

describe('writes in quick succession', () => {
  test('a reload after an earlier save keeps the later writes still being saved, for every key', async () => {
    const vault = await newVault();
    const a = await open(vault);
    a.store.load(a.backend);
    const seen: [unknown, unknown][] = [];
    a.store.subscribe(() => seen.push([a.store.get('theme'), a.store.get('calendar.view')]));

    // Two presses of the theme switch and two picks of a view, each saved on its own.
    a.store.set('theme', 'dark');
    a.store.set('theme', 'light');
    a.store.set('calendar.view', 'month');
    a.store.set('calendar.view', 'day');
    const afterWrites = { themes: a.themes.length, seen: seen.length };
    await a.store.settled();

    expect(vault.saves).toBe(4);
    expect(vault.document().prefs).toStrictEqual({ theme: 'light', 'calendar.view': 'day' });
    // Each own save reloaded the store; none of them put an earlier value back.
    expect(seen.length).toBeGreaterThan(afterWrites.seen);
    expect(new Set(seen.slice(afterWrites.seen).map((shown) => JSON.stringify(shown)))).toStrictEqual(
      new Set([JSON.stringify(['light', 'day'])]),
    );
    expect(a.themes.length).toBeGreaterThan(afterWrites.themes);
    expect(new Set(a.themes.slice(afterWrites.themes))).toStrictEqual(new Set(['light']));
  });
});

describe('a failed save', () => {
  test('keeps the change in memory, even over another window’s save, and a retry stores it', async () => {
    const vault = await newVault();
    const a = await open(vault);
    const b = await open(vault);
    a.store.load(a.backend);
    b.store.load(b.backend);

    a.window.failNextSave('Save failed. Check free space and export a backup.');
    a.store.set('trees', { work: true });
    await a.store.settled();
    expect(a.errors).toStrictEqual(['Save failed. Check free space and export a backup.']);
    expect(a.store.unsaved).toBe(true);
    expect(vault.document().prefs).toStrictEqual({});

    b.store.set('theme', 'dark');
    await b.store.settled();
    await a.backend.refresh();
    expect(a.store.getSnapshot()).toMatchObject({ theme: 'dark', trees: { work: true } });

    await a.store.retryFailed();
    expect(a.store.unsaved).toBe(false);
    expect(vault.document().prefs).toStrictEqual({ theme: 'dark', trees: { work: true } });
  });

  test('a later write does not count the failed one as saved', async () => {
    const vault = await newVault();
    const a = await open(vault);
    a.store.load(a.backend);
    a.window.failNextSave('');
    a.store.set('trees', { work: true });
    a.store.set('usage', { n1: 3 });
    await a.store.settled();
    expect(vault.document().prefs).toStrictEqual({ usage: { n1: 3 } });
    expect(a.store.unsaved).toBe(true);
    await a.store.retryFailed();
    expect(vault.document().prefs).toStrictEqual({ trees: { work: true }, usage: { n1: 3 } });
  });

  test('a retry that fails again rejects and leaves the change to retry', async () => {
    const vault = await newVault();
    const a = await open(vault);
    a.store.load(a.backend);
    a.window.failNextSave('first');
    a.store.set('collapsed', { x: true });
    await a.store.settled();
    a.window.failNextSave('second');
    await expect(a.store.retryFailed()).rejects.toThrow('second');
    expect(a.store.unsaved).toBe(true);
    await a.store.retryFailed();
    expect(vault.document().prefs).toStrictEqual({ collapsed: { x: true } });
  });

  test('without a failure a retry saves nothing', async () => {
    const vault = await newVault();
    const a = await open(vault);
    a.store.load(a.backend);
    await a.store.retryFailed();
    expect(vault.saves).toBe(0);
  });
});
