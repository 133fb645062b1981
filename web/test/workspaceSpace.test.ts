// @vitest-environment jsdom
// The workspace's start-up and handle against the real core and an in-memory
// vault: the start routes, the theme kept as a preference (a failed save
// reported and retried by the next flush), the settings page opened only once
// pending work is saved and closed by Escape or a route change, and the title
// bar's Back.

import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { CoreClient } from '../src/core/client.ts';
import type { TitlebarNavigation } from '../src/shell/router.ts';
import { NOT_READY_MESSAGE, WorkspaceSpace } from '../src/shell/workspaceSpace.ts';
import { createNowStore } from '../src/time/nowStore.ts';
import type { VaultView, VaultWindow, WorkspaceHandle } from '../src/vault/vaultWindow.ts';
import type { Feature, ServiceHost } from '../src/shell/registry.ts';
import { loadTestClient } from './coreModule.ts';
import { FakeVault, openWindow, type FakeWindow } from './fakeVault.ts';

interface Opened {
  space: WorkspaceSpace;
  vault: FakeVault;
  storage: FakeWindow;
  attached: (WorkspaceHandle | null)[];
  themes: string[];
  navigation: TitlebarNavigation[];
  stop: () => void;
}

let core: CoreClient;
let stops: (() => void)[] = [];

beforeEach(async () => {
  core = await loadTestClient();
  window.matchMedia = ((query: string) => ({
    matches: false,
    media: query,
    addEventListener: () => undefined,
    removeEventListener: () => undefined,
  })) as unknown as typeof window.matchMedia;
  history.replaceState(null, '', '#');
});

afterEach(() => {
  for (const stop of stops) stop();
  stops = [];
  delete (window as { __QUARN_TITLEBAR__?: unknown }).__QUARN_TITLEBAR__;
});

/** A new vault's workspace, started at `hash`. */
function open(hash = '#', features: readonly Feature[] = [], view: Partial<VaultView> = {}): Opened {
  const made = core.docNew();
  if (!made.ok) throw new Error(made.error.message);
  const vault = new FakeVault(new TextEncoder().encode(JSON.stringify(made.doc)));
  const storage = openWindow(vault, core, false);
  const attached: (WorkspaceHandle | null)[] = [];
  const themes: string[] = [];
  const navigation: TitlebarNavigation[] = [];
  (window as { __QUARN_TITLEBAR__?: unknown }).__QUARN_TITLEBAR__ = {
    setNavigation: (next: TitlebarNavigation) => navigation.push(next),
  };
  const onTheme = (event: Event) => themes.push(String((event as CustomEvent<unknown>).detail));
  window.addEventListener('quarn-theme', onTheme);
  history.replaceState(null, '', hash);
  const fakeWindow = {
    coreClient: core,
    attachWorkspace: (handle: WorkspaceHandle | null) => attached.push(handle),
    snapshot: () => ({ unlocked: true, locking: false, closing: false, ...view }),
  } as unknown as VaultWindow;
  const space = new WorkspaceSpace(fakeWindow, {
    win: window,
    now: createNowStore(() => '2025-02-13T09:30:00'),
    storage: { save: storage.save, access: storage.access },
    features,
  });
  const stopSpace = space.start();
  const stop = () => {
    stopSpace();
    window.removeEventListener('quarn-theme', onTheme);
  };
  stops.push(stop);
  return { space, vault, storage, attached, themes, navigation, stop };
}

const escape = () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', cancelable: true }));

describe('services', () => {
  /** A feature whose service records what it was given and when it stopped. */
  function serviceFeature(log: string[], hosts: ServiceHost[]): Feature {
    return {
      id: 'probe',
      name: 'Probe',
      icon: 'bell',
      register(registry) {
        registry.service('probe', (host) => {
          hosts.push(host);
          log.push('started');
          return () => log.push('stopped');
        });
        registry.service('broken', () => {
          throw new Error('cannot start');
        });
      },
    };
  }

  test('start with the workspace, a failing one left out, and stop with it', () => {
    const log: string[] = [];
    const hosts: ServiceHost[] = [];
    const { space, stop } = open('#', [serviceFeature(log, hosts)]);
    expect(log).toEqual(['started']);
    expect(space.getSnapshot().ready).toBe(true);
    expect(hosts[0]?.locked()).toBe(false);
    expect(hosts[0]?.now()).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$/);
    stop();
    expect(log).toEqual(['started', 'stopped']);
  });

  test('see the vault as locked while it locks', () => {
    const hosts: ServiceHost[] = [];
    open('#', [serviceFeature([], hosts)], { locking: true });
    expect(hosts[0]?.locked()).toBe(true);
  });
});

describe('start-up', () => {
  test.each(['#', '#/', '#/inbox'])('%s leads to the Notes page, replacing the entry', (hash) => {
    const { space } = open(hash);
    expect(location.hash).toBe('#/notes');
    expect(space.router.state.canBack).toBe(false);
    expect((history.state as { orvo?: number }).orvo).toBe(0);
  });

  test('another start route is kept; the handle is attached, the light theme announced and the vault read', async () => {
    const { space, attached, themes, stop } = open('#/money');
    expect(location.hash).toBe('#/money');
    expect(attached).toEqual([space.handle]);
    expect(themes).toEqual(['light']);
    expect(space.getSnapshot().info?.bodies).toBe(0);
    await space.handle.whenReady();
    stop();
    expect(attached).toEqual([space.handle, null]);
  });

  test('whenReady gives up when the workspace never finishes its first load', async () => {
    vi.useFakeTimers();
    try {
      const made = core.docNew();
      if (!made.ok) throw new Error(made.error.message);
      const space = new WorkspaceSpace(
        { coreClient: core, attachWorkspace: () => undefined } as unknown as VaultWindow,
        {
          win: window,
          storage: openWindow(new FakeVault(new TextEncoder().encode(JSON.stringify(made.doc))), core, false),
        },
      );
      const waiting = expect(space.handle.whenReady()).rejects.toThrow(NOT_READY_MESSAGE);
      await vi.advanceTimersByTimeAsync(250 * 20 + 20);
      await waiting;
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('the theme preference', () => {
  test('is saved into the vault', async () => {
    const { space, vault } = open();
    await space.handle.saveTheme('dark');
    expect(vault.document().prefs.theme).toBe('dark');
  });

  test('a failed save rejects with its message, stays shown, and the next flush saves it', async () => {
    const { space, vault, storage, themes } = open();
    storage.failNextSave('The disk is full');
    await expect(space.handle.saveTheme('dark')).rejects.toThrow('The disk is full');
    expect(vault.document().prefs.theme).not.toBe('dark');
    expect(space.prefs.get('theme')).toBe('dark');
    await space.handle.flush();
    expect(vault.document().prefs.theme).toBe('dark');
    // Reloads after the save announce the theme that is shown, never the old one.
    expect(themes.at(-1)).toBe('dark');
  });

  test('a flush whose retry fails again rejects, so a lock keeps the window open', async () => {
    const { space, storage } = open();
    storage.failNextSave('The disk is full');
    await expect(space.handle.saveTheme('dark')).rejects.toThrow(new Error('The disk is full'));
    storage.failNextSave('Still full');
    await expect(space.handle.flush()).rejects.toThrow(new Error('Still full'));
  });
});

describe('the settings page', () => {
  test('opens once pending work is saved and closes with Escape, giving focus back', async () => {
    const { space } = open();
    const button = document.createElement('button');
    document.body.append(button);
    button.focus();
    await space.handle.showSettings();
    expect(space.getSnapshot().settingsShown).toBe(true);
    escape();
    await vi.waitFor(() => {
      expect(space.getSnapshot().settingsShown).toBe(false);
    });
    // Flushing blurred the button; it still gets the focus back.
    expect(document.activeElement).toBe(button);
    button.remove();
  });

  test('takes a history entry of its own: leaving it goes back to the view it was opened from, no further', async () => {
    const { space } = open('#/notes');
    space.router.go('#/notes/f/notes-inbox');
    await space.handle.showSettings();
    expect(location.hash).toBe('#/settings');
    expect(space.router.state.canBack).toBe(true);
    // The webview's own Back (a mouse button, a key) closes the page on the view it covered.
    history.back();
    await vi.waitFor(() => {
      expect(space.getSnapshot().settingsShown).toBe(false);
    });
    expect(location.hash).toBe('#/notes/f/notes-inbox');

    // The page's own way out does the same.
    await space.handle.showSettings();
    space.handle.closeSettings();
    await vi.waitFor(() => {
      expect(space.getSnapshot().settingsShown).toBe(false);
    });
    expect(location.hash).toBe('#/notes/f/notes-inbox');
  });

  test('its address opens it; leaving it as the window’s first entry leads to the Notes page', async () => {
    const { space } = open('#/settings');
    await vi.waitFor(() => {
      expect(space.getSnapshot().settingsShown).toBe(true);
    });
    expect(space.router.state.canBack).toBe(false);
    space.handle.closeSettings();
    expect(space.getSnapshot().settingsShown).toBe(false);
    expect(location.hash).toBe('#/notes');
    expect(space.router.state.canBack).toBe(false);
  });

  test('a failing save keeps it closed and shows the failure as a toast', async () => {
    const { space } = open();
    const remove = space.flusher.addHook(() => {
      throw new Error('An edit could not be saved. Return to your draft.');
    });
    await space.handle.showSettings();
    expect(space.getSnapshot().settingsShown).toBe(false);
    expect(space.overlays.toasts.list().map((t) => [t.text, t.tone])).toEqual([
      ['An edit could not be saved. Return to your draft.', 'error'],
    ]);
    remove();
  });

  test('Escape closes an open overlay first; a route change closes the page', async () => {
    const { space } = open();
    await space.handle.showSettings();
    const closed = vi.fn();
    space.overlays.layers.register('menu', closed);
    escape();
    expect(closed).toHaveBeenCalledOnce();
    expect(space.getSnapshot().settingsShown).toBe(true);
    space.router.go('#/notes?library=all');
    expect(space.getSnapshot().settingsShown).toBe(false);
  });
});

describe('the title bar', () => {
  test('Back is offered while settings are open or the view has a parent, and leads there', async () => {
    const { space, navigation } = open();
    const last = () => navigation.at(-1);
    expect(last()?.canBack).toBe(false);
    await space.handle.showSettings();
    expect(last()?.canBack).toBe(true);
    last()?.back();
    await vi.waitFor(() => {
      expect(space.getSnapshot().settingsShown).toBe(false);
    });
    space.router.go('#/money');
    expect(last()?.canBack).toBe(true);
    last()?.back();
    await vi.waitFor(() => {
      expect(location.hash).toBe('#/notes?library=all');
    });
    expect(last()?.canBack).toBe(false);
    expect(last()?.canForward).toBe(false);
  });
});

describe('downloads reported by the desktop host', () => {
  test.each([
    [
      { ok: true, name: 'vantu-folian-2026-03-01.quarn', folder: '/home/ana/Downloads' },
      ['Saved vantu-folian-2026-03-01.quarn in /home/ana/Downloads', undefined],
    ],
    [
      { ok: false, name: 'vantu-folian-2026-03-01.quarn', error: 'No space left on device' },
      ['Could not save vantu-folian-2026-03-01.quarn: No space left on device', 'error'],
    ],
    [{ ok: false, name: '', error: 'Cancelled' }, ['Could not save the download: Cancelled', 'error']],
  ])('%j shows as a toast', (detail, expected) => {
    const { space } = open();
    window.dispatchEvent(new CustomEvent('quarn-download', { detail }));
    expect(space.overlays.toasts.list().map((t) => [t.text, t.tone])).toEqual([expected]);
  });

  test('a report of another shape shows nothing', () => {
    const { space } = open();
    window.dispatchEvent(new CustomEvent('quarn-download', { detail: { ok: true, name: 'x' } }));
    window.dispatchEvent(new CustomEvent('quarn-download', { detail: { ok: true, name: 'x', folder: '/d' } }));
    expect(space.overlays.toasts.list().map((t) => t.text)).toEqual(['Saved x in /d']);
  });
});
