// One window's vault logic on a real IndexedDB implementation, the real core
// and real Web Crypto: the first start, automatic and manual unlock with the
// attempt counter, stale device access, locks that fail to save, the hide
// trigger and the close flow.

import { IDBFactory } from 'fake-indexeddb';
import { beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';
import type { CoreClient } from '../src/core/client.ts';
import { newVaultKey, type VaultKey } from '../src/vault/crypto.ts';
import { openVaultStore, readCurrent, readDeviceAccess, writeCurrent } from '../src/vault/storage.ts';
import { messages, VaultWindow, type WindowPlatform, type WorkspaceHandle } from '../src/vault/vaultWindow.ts';
import { loadTestClient } from './coreModule.ts';

const PASSPHRASE = 'correct horse battery staple';

let core: CoreClient;
let downloads = 0;
let strangerKey: VaultKey;
beforeAll(async () => {
  core = await loadTestClient();
  strangerKey = await newVaultKey('somebody else entirely');
}, 60_000);

beforeEach(() => {
  // Every test starts on a device with empty storage.
  globalThis.indexedDB = new IDBFactory();
});

interface Harness {
  win: VaultWindow;
  target: EventTarget;
  page: EventTarget;
  platform: WindowPlatform & { reloads: number; hidden: boolean; closes: unknown[]; clock: number };
}

function harness(options: { host?: (args: unknown) => Promise<unknown> } = {}): Harness {
  const platform = {
    reloads: 0,
    hidden: false,
    closes: [] as unknown[],
    clock: 1_000_000,
    now() {
      return platform.clock;
    },
    isHidden() {
      return platform.hidden;
    },
    reload() {
      platform.reloads += 1;
    },
    download: () => {
      downloads += 1;
    },
    invokeHost: async (command: string, args: Record<string, unknown>) => {
      expect(command).toBe('quarn_window');
      platform.closes.push(args);
      return options.host ? options.host(args) : {};
    },
    randomBytes: (length: number) => crypto.getRandomValues(new Uint8Array(length)),
    showTheme: vi.fn(),
  };
  return {
    win: new VaultWindow(core.sibling(), platform),
    target: new EventTarget(),
    page: new EventTarget(),
    platform,
  };
}

async function started(h: Harness = harness()): Promise<Harness> {
  await h.win.start(h.target, h.page);
  return h;
}

/** Answers the next passphrase prompt with `passphrase`. */
function answerPrompt(win: VaultWindow, passphrase: string | null) {
  const stop = win.subscribe(() => {
    if (win.snapshot().prompt === null) return;
    stop();
    if (passphrase === null) win.cancelPrompt();
    else win.submitPrompt(passphrase);
  });
}

function workspace(flush: () => Promise<void> = () => Promise.resolve()): WorkspaceHandle & { flushes: number } {
  const handle = {
    flushes: 0,
    async flush() {
      handle.flushes += 1;
      await flush();
    },
    refresh: () => Promise.resolve(),
    whenReady: () => Promise.resolve(),
  };
  return handle;
}

/** A device whose vault is protected by PASSPHRASE; the window that made it has locked. */
async function protectedDevice(): Promise<void> {
  const first = await started();
  answerPrompt(first.win, PASSPHRASE);
  await first.win.protectionOn();
  expect(first.platform.reloads).toBe(1);
  first.win.stop();
}

describe('page start', () => {
  test('a new device gets a vault at once, opened by itself and kept openable on this device', async () => {
    const h = await started();
    const view = h.win.snapshot();
    expect(view).toMatchObject({ loading: false, unlocked: true, protected: false, exists: true, error: '' });
    const db = await openVaultStore('folian');
    expect(await readCurrent(db)).toBe(h.win.openVault.storedText);
    const access = await readDeviceAccess(db);
    expect(access?.salt).toBe(h.win.openVault.key?.salt);

    // The next page on this device opens the same vault without a passphrase.
    const again = await started();
    expect(again.win.snapshot()).toMatchObject({ unlocked: true, protected: false });
    expect(again.win.openVault.storedText).toBe(h.win.openVault.storedText);
  });

  test('a protected vault waits for the passphrase; a wrong one is refused, the right one opens', async () => {
    await protectedDevice();
    const h = await started();
    expect(h.win.snapshot()).toMatchObject({ unlocked: false, exists: true, error: '' });

    h.win.setPassphrase('wrong passphrase, surely');
    await h.win.unlock('manual');
    // The refused text stays for the screen to select, so retyping replaces it.
    expect(h.win.snapshot()).toMatchObject({
      unlocked: false,
      busy: false,
      passphrase: 'wrong passphrase, surely',
      error: messages.unlock,
    });
    expect(h.win.openVault.key).toBeNull();

    h.win.setPassphrase(PASSPHRASE);
    await h.win.unlock('manual');
    expect(h.win.snapshot()).toMatchObject({ unlocked: true, protected: true, error: '', passphrase: '' });
  });

  test('device access whose salt is not the vault’s does not open it', async () => {
    await protectedDevice();
    const db = await openVaultStore('folian');
    const current = await readCurrent(db);
    // The vault was re-keyed elsewhere; this device still holds an old key.
    await writeCurrent(db, current, current ?? '', null, { key: strangerKey.key, salt: strangerKey.salt });
    const h = await started();
    expect(h.win.snapshot()).toMatchObject({ unlocked: false, error: messages.unlock });
  });

  test('of two unlocks in quick succession only the later one counts', async () => {
    await protectedDevice();
    const h = await started();
    h.win.setPassphrase(PASSPHRASE);
    const right = h.win.unlock('manual');
    h.win.setPassphrase('wrong passphrase, surely');
    const wrong = h.win.unlock('manual');
    await Promise.all([right, wrong]);
    expect(h.win.snapshot()).toMatchObject({ unlocked: false, busy: false, error: messages.unlock });

    h.win.setPassphrase('wrong passphrase, surely');
    const first = h.win.unlock('manual');
    h.win.setPassphrase(PASSPHRASE);
    const second = h.win.unlock('manual');
    await Promise.all([first, second]);
    expect(h.win.snapshot()).toMatchObject({ unlocked: true, error: '' });
  });

  test('an unlock that finishes while the page is hidden stays locked', async () => {
    await protectedDevice();
    const h = await started();
    h.win.setPassphrase(PASSPHRASE);
    const unlocking = h.win.unlock('manual');
    h.platform.hidden = true;
    await unlocking;
    expect(h.win.snapshot().unlocked).toBe(false);
    expect(h.win.openVault.key).toBeNull();
  });

  test('creating a vault by hand needs both fields to match', async () => {
    // Storage without a vault, but a window that did not create one by itself.
    const h = harness();
    h.win.openVault.db = await openVaultStore('folian');
    h.win.setPassphrase(PASSPHRASE);
    h.win.setRepeat(`${PASSPHRASE}!`);
    await h.win.unlock('manual');
    expect(h.win.snapshot()).toMatchObject({ unlocked: false, error: messages.mismatch, repeat: `${PASSPHRASE}!` });
    expect(await readCurrent(h.win.openVault.db)).toBeNull();
  });
});

describe('locking', () => {
  test('a lock saves first and then reloads; a failed save keeps the workspace behind the curtain', async () => {
    const h = await started();
    answerPrompt(h.win, PASSPHRASE);
    await h.win.protectionOn();
    const h2 = await started();
    h2.win.setPassphrase(PASSPHRASE);
    await h2.win.unlock('manual');
    let fail = true;
    const ws = workspace(() =>
      fail ? Promise.reject(new Error('Save failed. Check free space and export a backup.')) : Promise.resolve(),
    );
    h2.win.attachWorkspace(ws);

    await h2.win.lock();
    expect(h2.win.snapshot()).toMatchObject({
      locking: true,
      unlocked: true,
      error: 'Save failed. Check free space and export a backup.',
    });
    expect(h2.platform.reloads).toBe(0);
    expect(h2.win.openVault.key).not.toBeNull();

    h2.win.returnToDraft();
    expect(h2.win.snapshot()).toMatchObject({ locking: false, unlocked: true, error: '' });

    fail = false;
    await h2.win.lock();
    expect(ws.flushes).toBe(2);
    expect(h2.platform.reloads).toBe(1);
    expect(h2.win.openVault.key).toBeNull();
  });

  test('a save failure without a message shows the lock’s own', async () => {
    const h = await started();
    h.win.attachWorkspace(workspace(() => Promise.reject(new Error(''))));
    await h.win.lock();
    expect(h.win.snapshot().error).toBe(messages.lockSave);
  });

  test('hiding the page locks a protected window and only saves an unprotected one', async () => {
    const open = await started();
    const ws = workspace();
    open.win.attachWorkspace(ws);
    open.platform.hidden = true;
    open.page.dispatchEvent(new Event('visibilitychange'));
    await vi.waitFor(() => {
      expect(ws.flushes).toBe(1);
    });
    expect(open.platform.reloads).toBe(0);
    open.win.stop();

    answerPrompt(open.win, PASSPHRASE);
    open.platform.hidden = false;
    await open.win.protectionOn();
    const h = await started();
    h.win.setPassphrase(PASSPHRASE);
    await h.win.unlock('manual');
    h.win.attachWorkspace(workspace());
    h.platform.hidden = true;
    h.page.dispatchEvent(new Event('visibilitychange'));
    await vi.waitFor(() => {
      expect(h.platform.reloads).toBe(1);
    });
  });

  test('Ctrl+Shift+L locks only a protected window', async () => {
    /** Presses the combo; true when the key went on to the page, false when the window took it. */
    const press = (h: Harness) =>
      h.target.dispatchEvent(
        Object.assign(new Event('keydown', { cancelable: true }), { ctrlKey: true, shiftKey: true, key: 'L' }),
      );
    const open = await started();
    const ws = workspace();
    open.win.attachWorkspace(ws);
    // A lock starts by flushing the workspace. An unprotected window passes
    // the key on, and nothing has started a minute of a controlled clock later.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    try {
      expect(press(open)).toBe(true);
      await vi.advanceTimersByTimeAsync(60_000);
    } finally {
      vi.useRealTimers();
    }
    expect(open.win.snapshot().locking).toBe(false);
    expect([ws.flushes, open.platform.reloads]).toEqual([0, 0]);
    open.win.stop();

    await protectedDevice();
    const h = await started();
    h.win.setPassphrase(PASSPHRASE);
    await h.win.unlock('manual');
    const locked = workspace();
    h.win.attachWorkspace(locked);
    expect(press(h)).toBe(false);
    expect(h.win.snapshot().locking).toBe(true);
    expect(locked.flushes).toBe(1);
    await vi.waitFor(() => {
      expect(h.platform.reloads).toBe(1);
    });
  });

  test('cancelling the protection prompt changes nothing', async () => {
    const h = await started();
    const before = h.win.openVault.storedText;
    answerPrompt(h.win, null);
    await h.win.protectionOn();
    expect(h.win.snapshot()).toMatchObject({ unlocked: true, protected: false, busy: false });
    expect(await readCurrent(await openVaultStore('folian'))).toBe(before);
  });

  test('protection on refuses a vault another window changed meanwhile', async () => {
    const h = await started();
    const db = await openVaultStore('folian');
    const current = await readCurrent(db);
    await writeCurrent(db, current, `${current ?? ''} `, null);
    answerPrompt(h.win, PASSPHRASE);
    await expect(h.win.protectionOn()).rejects.toThrow(messages.changed);
    expect(h.win.snapshot()).toMatchObject({ unlocked: true, busy: false, protected: false });
  });

  test('the idle lock comes after five minutes without a press, checked every second', async () => {
    await protectedDevice();
    // Only the window's one-second check runs on a fake timer; storage keeps real ones.
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    try {
      const h = await started();
      h.win.setPassphrase(PASSPHRASE);
      await h.win.unlock('manual');
      const ws = workspace();
      h.win.attachWorkspace(ws);
      // Each check decides at once: a lock it starts flushes the workspace
      // before the check returns.
      const tick = () => {
        vi.advanceTimersByTime(1000);
        return ws.flushes;
      };
      h.platform.clock += 299_000;
      expect(tick()).toBe(0);
      h.target.dispatchEvent(new Event('pointerdown'));
      h.platform.clock += 299_000;
      expect(tick()).toBe(0);
      h.platform.clock += 1000;
      expect(tick()).toBe(1);
      await vi.waitFor(() => {
        expect(h.platform.reloads).toBe(1);
      });
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('closing', () => {
  test('a close request saves, then asks the host to close; a second request meanwhile is ignored', async () => {
    let release: () => void = () => undefined;
    const h = await started();
    const ws = workspace(() => new Promise<void>((resolve) => (release = resolve)));
    h.win.attachWorkspace(ws);
    h.target.dispatchEvent(new Event('quarn-close-request'));
    h.target.dispatchEvent(new Event('quarn-close-request'));
    expect(ws.flushes).toBe(1);
    release();
    await vi.waitFor(() => {
      expect(h.platform.closes).toEqual([{ action: 'close' }]);
    });
  });

  test('a close whose save fails keeps the window open with its message', async () => {
    const h = await started();
    h.win.attachWorkspace(workspace(() => Promise.reject(new Error('disk full'))));
    h.target.dispatchEvent(new Event('quarn-close-request'));
    await vi.waitFor(() => {
      expect(h.win.snapshot().error).toBe(messages.close);
    });
    expect(h.win.snapshot().closing).toBe(false);
    expect(h.platform.closes).toEqual([]);
  });
});

describe('backups', () => {
  test('a backup file over 96 MiB is refused before it is read, and nothing changes', async () => {
    const h = await started();
    const before = h.win.openVault.storedText;
    const read = vi.fn();
    const huge = { size: 100_663_297, text: read } as unknown as Blob;
    expect(await h.win.restoreBackup(huge, PASSPHRASE)).toBe(false);
    expect(read).not.toHaveBeenCalled();
    expect(h.win.snapshot()).toMatchObject({
      restoreError: messages.restoreFailed,
      error: '',
      busy: false,
      unlocked: true,
    });
    expect(await readCurrent(await openVaultStore('folian'))).toBe(before);
  });

  test('export without an open vault fails; a cancelled backup passphrase fails with its message', async () => {
    await protectedDevice();
    const locked = await started();
    await expect(locked.win.exportBackup(false)).rejects.toThrow(messages.openFirst);

    globalThis.indexedDB = new IDBFactory();
    downloads = 0;
    const open = await started();
    answerPrompt(open.win, null);
    await expect(open.win.exportBackup(true)).rejects.toThrow(messages.backupCancelled);
    expect(downloads).toBe(0);
  });
});
