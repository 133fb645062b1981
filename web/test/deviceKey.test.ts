// The device key at rest, on a real IndexedDB implementation, the real core
// and real Web Crypto: inside a host that keeps a device secret, device access
// holds only the wrapped vault key; without one (or in a plain browser) it holds
// the key object as before. The vault is never sealed again for the device key:
// whatever opened it before keeps opening it.

import { IDBFactory } from 'fake-indexeddb';
import { beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';
import type { CoreClient } from '../src/core/client.ts';
import { deviceKeyMessages, deviceKeyNote, isWrappedDeviceAccess, sealerOf } from '../src/vault/deviceKey.ts';
import { openVaultStore, readCurrent, readStoredDeviceAccess } from '../src/vault/storage.ts';
import { messages, VaultWindow, type WindowPlatform } from '../src/vault/vaultWindow.ts';
import { loadTestClient } from './coreModule.ts';

const PASSPHRASE = 'correct horse battery staple';
const SECRET = 'a1'.repeat(32);
const OTHER_SECRET = '5e'.repeat(32);

let core: CoreClient;
beforeAll(async () => {
  core = await loadTestClient();
}, 60_000);

beforeEach(() => {
  globalThis.indexedDB = new IDBFactory();
});

type Host = 'browser' | { secret: string } | { error: string } | { reply: unknown };

interface Started {
  win: VaultWindow;
  asked: string[];
}

function platform(host: Host, asked: string[]): WindowPlatform {
  const invokeHost =
    host === 'browser'
      ? undefined
      : (command: string) => {
          asked.push(command);
          if (command !== 'quarn_device_secret') return Promise.resolve({});
          if ('secret' in host) return Promise.resolve({ secret: host.secret });
          if ('reply' in host) return Promise.resolve(host.reply);
          return Promise.reject(new Error(host.error));
        };
  return {
    now: () => 1_000_000,
    isHidden: () => false,
    reload: () => undefined,
    download: () => undefined,
    invokeHost,
    randomBytes: (length: number) => crypto.getRandomValues(new Uint8Array(length)),
    showTheme: vi.fn(),
  };
}

async function start(host: Host): Promise<Started> {
  const asked: string[] = [];
  const win = new VaultWindow(core.sibling(), platform(host, asked));
  await win.start(new EventTarget(), new EventTarget());
  return { win, asked };
}

async function stored() {
  const db = await openVaultStore('folian');
  return { text: await readCurrent(db), access: await readStoredDeviceAccess(db), db };
}

describe('a new vault on this device', () => {
  const cases: [string, Host, 'wrapped' | 'key', string][] = [
    ['inside a host with a device secret', { secret: SECRET }, 'wrapped', deviceKeyMessages.wrapped],
    [
      'inside a host without a secret service',
      { error: 'No secret service is available' },
      'key',
      deviceKeyMessages.noSecretService,
    ],
    [
      'inside a host whose reply is not a secret',
      { reply: { secret: 'short' } },
      'key',
      deviceKeyMessages.noSecretService,
    ],
    ['in a plain browser', 'browser', 'key', ''],
  ];
  test.each(cases)('%s', async (_name, host, form, note) => {
    const first = await start(host);
    expect(first.win.snapshot()).toMatchObject({ unlocked: true, protected: false, error: '' });
    const { access } = await stored();
    if (form === 'wrapped') {
      expect(isWrappedDeviceAccess(access)).toBe(true);
      expect(access).not.toHaveProperty('key');
    } else {
      expect(access).toHaveProperty('key');
      expect(access && 'key' in access && access.key.extractable).toBe(false);
    }
    expect(access?.salt).toBe(first.win.openVault.key?.salt);
    expect(deviceKeyNote()).toBe(note);
    // The next page opens it by itself on the same device with the same secret.
    const again = await start(host);
    expect(again.win.snapshot()).toMatchObject({ unlocked: true, protected: false, error: '' });
    expect(again.win.openVault.storedText).toBe(first.win.openVault.storedText);
  });
});

describe('a wrapped device key', () => {
  test('opens nothing without the same device secret, and the refusal changes nothing', async () => {
    await start({ secret: SECRET });
    const before = await stored();
    for (const host of [{ secret: OTHER_SECRET }, { error: 'No secret service is available' }, 'browser'] as Host[]) {
      const h = await start(host);
      expect(h.win.snapshot()).toMatchObject({ unlocked: false, exists: true, error: messages.unlock });
      expect(h.win.openVault.key).toBeNull();
    }
    const after = await stored();
    expect(after.text).toBe(before.text);
    expect(after.access).toEqual(before.access);
  });

  test('unwraps only with its secret, its salt and its bytes unchanged', async () => {
    const secretOf = (hex: string) => new Uint8Array(hex.match(/../g)?.map((h) => parseInt(h, 16)) ?? []);
    const sealer = await sealerOf(secretOf(SECRET));
    const raw = crypto.getRandomValues(new Uint8Array(32));
    const wrapped = await sealer.wrap(raw, 'c2FsdA==');
    expect(wrapped.wrappedKey).not.toEqual(raw);
    const key = await sealer.unwrap(wrapped);
    expect(key.extractable).toBe(false);
    expect([...key.usages].sort()).toEqual(['decrypt', 'encrypt']);
    // The same key as the raw bytes: what one seals the other opens.
    const iv = new Uint8Array(12);
    const sealed = await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, new Uint8Array([1, 2, 3]));
    const plain = await crypto.subtle.importKey('raw', raw, 'AES-GCM', false, ['decrypt']);
    expect(new Uint8Array(await crypto.subtle.decrypt({ name: 'AES-GCM', iv }, plain, sealed))).toEqual(
      new Uint8Array([1, 2, 3]),
    );

    const flipped = new Uint8Array(wrapped.wrappedKey);
    flipped[0] = (flipped[0] ?? 0) ^ 1;
    const other = await sealerOf(secretOf(OTHER_SECRET));
    const refusals: [string, Promise<CryptoKey>][] = [
      ['another salt', sealer.unwrap({ ...wrapped, salt: 'c2FsdDI=' })],
      ['another secret', other.unwrap(wrapped)],
      ['changed bytes', sealer.unwrap({ ...wrapped, wrappedKey: flipped })],
      ['another IV', sealer.unwrap({ ...wrapped, iv: new Uint8Array(12) })],
    ];
    for (const [name, unwrapped] of refusals) await expect(unwrapped, name).rejects.toThrow();
  });
});

// A vault whose owner set a passphrase: created, protected with PASSPHRASE,
// then unlocked with it; the window is left open and unlocked.
async function protectedVault(host: Host): Promise<VaultWindow> {
  const first = await start(host);
  const stop = first.win.subscribe(() => {
    if (first.win.snapshot().prompt !== null) {
      stop();
      first.win.submitPrompt(PASSPHRASE);
    }
  });
  await first.win.protectionOn();
  expect((await stored()).access).toBeNull();
  const h = await start(host);
  await unlockWith(h.win, PASSPHRASE);
  return h.win;
}

async function unlockWith(win: VaultWindow, passphrase: string) {
  win.setPassphrase(passphrase);
  await win.unlock('manual');
  expect(win.snapshot()).toMatchObject({ unlocked: true, error: '' });
}

describe('protection off inside the host', () => {
  // The unlock derives the key with its bytes for wrapping; that it opens a vault sealed by
  // the browser's own derivation shows the two give the same key.
  test('stores the same key wrapped, and the passphrase keeps opening the vault', async () => {
    const win = await protectedVault({ secret: SECRET });
    const text = win.openVault.storedText;
    await win.protectionOff();
    const { access } = await stored();
    expect(isWrappedDeviceAccess(access)).toBe(true);
    expect(access?.salt).toBe(win.openVault.key?.salt);
    expect(deviceKeyNote()).toBe(deviceKeyMessages.wrapped);

    const again = await start({ secret: SECRET });
    expect(again.win.snapshot()).toMatchObject({ unlocked: true, protected: false, error: '' });
    expect(again.win.openVault.storedText).toBe(text);
    await unlockWith((await start('browser')).win, PASSPHRASE);
  });

  test('after a keyring reset the passphrase opens once and wraps the key with the new secret', async () => {
    const win = await protectedVault({ secret: SECRET });
    await win.protectionOff();
    const before = await stored();

    const reset = await start({ secret: OTHER_SECRET });
    expect(reset.win.snapshot()).toMatchObject({ unlocked: false, error: messages.unlock });
    await unlockWith(reset.win, PASSPHRASE);
    const after = await stored();
    expect(after.text).toBe(before.text);
    expect(isWrappedDeviceAccess(after.access)).toBe(true);
    expect(after.access).not.toEqual(before.access);

    const again = await start({ secret: OTHER_SECRET });
    expect(again.win.snapshot()).toMatchObject({ unlocked: true, protected: false, error: '' });
  });
});

describe('a plain device key from before', () => {
  // A key object stored by a plain browser stands for one stored by an earlier version.
  test('keeps opening the vault inside the host, unchanged, and the settings say how to wrap it', async () => {
    const old = await start('browser');
    const before = await stored();
    const document = old.win.coreClient.documentBytes();

    const h = await start({ secret: SECRET });
    expect(h.win.snapshot()).toMatchObject({ unlocked: true, protected: false, error: '' });
    expect(h.win.coreClient.documentBytes()).toEqual(document);
    const after = await stored();
    expect(after.text).toBe(before.text);
    expect(after.access).toEqual(before.access);
    expect(deviceKeyNote()).toBe(deviceKeyMessages.unwrapped);
  });

  test('set after a passphrase: the passphrase still opens, and wraps the same key', async () => {
    const win = await protectedVault('browser');
    await win.protectionOff();
    const before = await stored();
    expect(before.access).toHaveProperty('key');

    const h = await start({ secret: SECRET });
    expect(h.win.snapshot()).toMatchObject({ unlocked: true, protected: false, error: '' });
    const manual = await start({ secret: SECRET });
    await unlockWith(manual.win, PASSPHRASE);
    const after = await stored();
    expect(after.text).toBe(before.text);
    expect(isWrappedDeviceAccess(after.access)).toBe(true);
    expect(after.access?.salt).toBe(before.access?.salt);

    const again = await start({ secret: SECRET });
    expect(again.win.snapshot()).toMatchObject({ unlocked: true, protected: false, error: '' });
    await unlockWith((await start({ secret: SECRET })).win, PASSPHRASE);
  });

  test('stays as it is, and opens, where the host has no secret service', async () => {
    await start('browser');
    const before = await stored();
    const h = await start({ error: 'No secret service is available' });
    expect(h.win.snapshot()).toMatchObject({ unlocked: true, protected: false, error: '' });
    const after = await stored();
    expect(after.text).toBe(before.text);
    expect(after.access).toHaveProperty('key');
    expect(deviceKeyNote()).toBe(deviceKeyMessages.noSecretService);
  });
});
