// Windows of one vault in one process: real BroadcastChannels, a real
// IndexedDB implementation, the real core and Web Crypto. A window rejoins
// the session its address names, a save is announced to the others, a lock
// saves the peers first and locks them, a peer that cannot save stops the
// lock with its message, and a note window gets the key from its opener.

import { IDBFactory } from 'fake-indexeddb';
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';
import type { CoreClient } from '../src/core/client.ts';
import { bootstrapMessages } from '../src/vault/bootstrap.ts';
import { broadcastPort, realTimers } from '../src/vault/session.ts';
import {
  messages,
  VaultWindow,
  type WindowLinks,
  type WindowPlatform,
  type WorkspaceHandle,
} from '../src/vault/vaultWindow.ts';
import { loadTestClient } from './coreModule.ts';

let core: CoreClient;
beforeAll(async () => {
  core = await loadTestClient();
}, 60_000);

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
});

interface Win {
  win: VaultWindow;
  target: EventTarget;
  links: WindowLinks & { href: string };
  reloads: () => number;
  workspace: WorkspaceHandle & { flushes: number; refreshes: number };
}

const opened: Win[] = [];
afterEach(() => {
  // The page goes away: the window leaves its session.
  for (const w of opened.splice(0)) {
    w.target.dispatchEvent(new Event('pagehide'));
    w.win.stop();
  }
});

/** A window whose page address is `href`; `popup` stands in for the browser's new windows. */
function makeWindow(href: string, options: { flush?: () => Promise<void>; popup?: (url: string) => void } = {}): Win {
  let reloads = 0;
  const links = {
    href,
    address: () => links.href,
    replaceAddress: (url: string) => {
      links.href = url;
    },
    openPort: broadcastPort,
    timers: realTimers,
    locks: true,
    newId: () => crypto.randomUUID(),
    popup: (url: string) => {
      options.popup?.(url);
      return options.popup !== undefined;
    },
  };
  const platform: WindowPlatform = {
    now: () => Date.now(),
    isHidden: () => false,
    reload: () => {
      reloads += 1;
    },
    download: () => undefined,
    randomBytes: (length) => crypto.getRandomValues(new Uint8Array(length)),
    showTheme: () => undefined,
    windows: links,
  };
  const workspace = {
    flushes: 0,
    refreshes: 0,
    async flush() {
      workspace.flushes += 1;
      await options.flush?.();
    },
    refresh() {
      workspace.refreshes += 1;
      return Promise.resolve();
    },
    whenReady: () => Promise.resolve(),
  };
  const win = new VaultWindow(core.sibling(), platform);
  // The workspace mounts whenever the window unlocks.
  win.subscribe(() => {
    if (win.snapshot().unlocked) win.attachWorkspace(workspace);
  });
  const w = { win, target: new EventTarget(), links, reloads: () => reloads, workspace };
  opened.push(w);
  return w;
}

async function start(w: Win): Promise<Win> {
  await w.win.start(w.target, new EventTarget());
  return w;
}

/** Two unlocked windows of one session that have heard of each other. */
async function pair(flush?: () => Promise<void>): Promise<[Win, Win]> {
  const session = crypto.randomUUID();
  const a = await start(makeWindow(`http://app.test/?quarn-session=${session}`));
  const b = await start(
    makeWindow(`http://app.test/?quarn-session=${session}#/notes`, flush === undefined ? {} : { flush }),
  );
  await vi.waitFor(() => {
    expect(a.win.windowSession?.members()).toHaveLength(2);
    expect(b.win.windowSession?.members()).toHaveLength(2);
  });
  return [a, b];
}

describe('windows of one session', () => {
  test('a window rejoins the session in its address, shares writes and announces its saves', async () => {
    const [a, b] = await pair();
    expect(a.win.windowSession?.id).toBe(b.win.windowSession?.id);
    expect(b.links.href).toMatch(/\?quarn-session=[0-9a-f-]{36}#\/notes$/);
    const access = a.win.vaultAccess();
    expect(access.enabled).toBe(true);
    access.changed();
    await vi.waitFor(() => {
      expect(b.workspace.refreshes).toBe(1);
    });
    expect(a.workspace.refreshes).toBe(0);

    const alone = await start(makeWindow('http://app.test/?quarn-session=NOT-A-SESSION'));
    expect(alone.win.windowSession).toBeNull();
    expect(alone.win.vaultAccess().enabled).toBe(false);
  });

  test('a lock saves the other window first, then both lock', async () => {
    const [a, b] = await pair();
    await a.win.lock();
    expect(b.workspace.flushes).toBe(1);
    expect(a.reloads()).toBe(1);
    await vi.waitFor(() => {
      expect(b.reloads()).toBe(1);
    });
  });

  test('a peer that cannot save stops the lock with its message, shown in both windows', async () => {
    const [a, b] = await pair(() => Promise.reject(new Error('Note could not be saved')));
    await a.win.lock();
    expect(a.win.snapshot()).toMatchObject({ locking: true, error: 'Note could not be saved' });
    expect(b.win.snapshot()).toMatchObject({ locking: true, error: 'Note could not be saved' });
    expect([a.reloads(), b.reloads(), a.workspace.flushes]).toEqual([0, 0, 0]);
    // "Return to your draft" in either window gives its workspace back.
    b.win.returnToDraft();
    expect(b.win.snapshot()).toMatchObject({ locking: false, error: '' });
  });
});

describe('note windows', () => {
  test('the opener hands its key to a new window, which joins the session on its note', async () => {
    let note: Win | null = null;
    const a = await start(
      makeWindow('http://app.test/index.html#/notes', {
        popup: (url) => {
          note = makeWindow(url);
          void start(note);
        },
      }),
    );
    await a.win.openWindow('note:01');
    const b = note as unknown as Win;
    const session = a.win.windowSession;
    expect(a.links.href).toBe(`http://app.test/index.html?quarn-session=${session?.id ?? ''}#/notes`);
    expect(b.links.href).toBe(`http://app.test/index.html?quarn-session=${session?.id ?? ''}&quarn-note=note%3A01`);
    expect(b.win.snapshot()).toMatchObject({ unlocked: true, loading: false, error: '' });
    expect(b.win.initialNote).toBe('note:01');
    expect(b.win.openVault.key?.key).toBeInstanceOf(CryptoKey);
    expect(b.win.openVault.storedText).toBe(a.win.openVault.storedText);
    expect(session?.members()).toEqual([session?.client, b.win.windowSession?.client]);
  });

  test('a malformed token leaves the new window locked with its message', async () => {
    const w = await start(makeWindow(`http://app.test/index.html?quarn-window=${crypto.randomUUID().toUpperCase()}`));
    expect(w.win.snapshot()).toMatchObject({ unlocked: false, loading: false, error: bootstrapMessages.invalidToken });
    expect(w.win.openVault.key).toBeNull();
  });

  test('a locked window opens no note window; a refused popup says so', async () => {
    const a = await start(makeWindow('http://app.test/index.html'));
    await expect(a.win.openWindow('note:01')).rejects.toThrow(bootstrapMessages.blocked);
    await a.win.lock();
    await expect(a.win.openWindow('note:01')).rejects.toThrow(messages.windowUnlockFirst);
  });
});
