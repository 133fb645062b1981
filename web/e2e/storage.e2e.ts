// The vault's local storage on Chromium's own IndexedDB, Web Crypto and Web
// Locks: the device-access key survives as a key object and still opens the
// vault, nothing readable is stored, and two pages of one origin save one
// vault in turn. The page under test is built from e2e/storage-page/ into a
// temporary folder, so it never ships.

import { rmSync } from 'node:fs';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { buildTestPage, launchBrowser, Servers, type Browser } from './browser.ts';
import type { VaultTestApi } from './storage-page/main.ts';

const PASSPHRASE = 'a passphrase nobody types twice';
const PHRASE = 'Passport renewal at the Vrhnika office';
const LOCK = 'quarn-folian-vault-write';

const servers = new Servers();
let browser: Browser;
let out: string;
let baseUrl: string;
let context: BrowserContext;
const pageErrors: string[] = [];

beforeAll(async () => {
  out = await buildTestPage('e2e/storage-page');
  baseUrl = await servers.start(out);
  browser = await launchBrowser();
  context = browser.context;
}, 120_000);

afterAll(async () => {
  await browser.close();
  servers.stopAll();
  rmSync(out, { recursive: true, force: true });
});

async function newPage(): Promise<Page> {
  const page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(baseUrl);
  await page.getByText('ready').waitFor();
  return page;
}

/** Calls the page's test API by name; arguments and answer cross as JSON. */
function call<K extends keyof VaultTestApi>(
  page: Page,
  name: K,
  ...args: Parameters<VaultTestApi[K]>
): Promise<Awaited<ReturnType<VaultTestApi[K]>>> {
  return page.evaluate(([method, values]) => (window.vaultTest[method] as (...a: unknown[]) => unknown)(...values), [
    name,
    args,
  ] as const) as Promise<Awaited<ReturnType<VaultTestApi[K]>>>;
}

function base64(hex: string, url = false): string {
  const text = Buffer.from(hex, 'hex').toString(url ? 'base64url' : 'base64');
  return url ? text : text.replace(/=+$/, '');
}

describe('device access', () => {
  test('the stored key object survives a reload and opens the vault; nothing readable is stored', async () => {
    const page = await newPage();
    await call(page, 'create', 'device', PASSPHRASE, 'proposal:secret', PHRASE);
    await page.reload();
    await page.getByText('ready').waitFor();
    await call(page, 'open', 'device', false);
    expect(await call(page, 'summaryOf', 'proposal:secret')).toBe(PHRASE);

    const scan = await call(page, 'scan', 'device', PASSPHRASE);
    expect(scan.records.map(([key]) => key).sort()).toEqual(['current', 'device-access']);
    const access = scan.records.find(([key]) => key === 'device-access')?.[1];
    expect(access).toEqual({
      key: {
        cryptoKey: {
          type: 'secret',
          extractable: false,
          algorithm: { name: 'AES-GCM', length: 256 },
          usages: ['decrypt', 'encrypt'],
        },
      },
      salt: expect.any(String) as string,
    });
    expect(scan.exportRefused).toBe(true);
    // The bytes derived here really are the vault key, so not finding them means something.
    expect(scan.rawKeyMatches).toBe(true);

    const stored = JSON.stringify(scan.records);
    expect(stored).not.toContain('"bytes"');
    const forbidden = [
      PHRASE,
      'Vrhnika',
      PASSPHRASE,
      'proposal:secret',
      scan.rawKey,
      scan.rawKey.toUpperCase(),
      base64(scan.rawKey),
      base64(scan.rawKey, true),
    ];
    for (const text of forbidden) expect(stored).not.toContain(text);
    await page.close();
  });
});

describe('two pages saving one vault in turn', () => {
  test('under the write lock the later page takes in the earlier save, and both changes stay', async () => {
    const first = await newPage();
    const second = await newPage();
    await call(first, 'create', 'shared', PASSPHRASE, 'proposal:start', PHRASE);
    await call(first, 'open', 'shared', true);
    await call(second, 'open', 'shared', true);

    await call(first, 'begin', 'proposal:first');
    const secondWrite = call(second, 'write', 'proposal:second');
    // The second page waits for the lock the first one holds.
    await expect.poll(() => call(first, 'pendingLocks')).toEqual([`${LOCK} exclusive`]);
    expect(await call(second, 'summaryOf', 'proposal:first')).toBeNull();
    expect(await call(first, 'proceed')).toBe('');
    expect(await secondWrite).toBe('');
    expect(await call(second, 'summaryOf', 'proposal:first')).toBe('change proposal:first');

    const reader = await newPage();
    await call(reader, 'open', 'shared', false);
    expect(await call(reader, 'summaryOf', 'proposal:first')).toBe('change proposal:first');
    expect(await call(reader, 'summaryOf', 'proposal:second')).toBe('change proposal:second');
    await Promise.all([first.close(), second.close(), reader.close()]);
  });

  test('without it the later page’s save is refused and the earlier one stays', async () => {
    const first = await newPage();
    const second = await newPage();
    await call(first, 'create', 'alone', PASSPHRASE, 'proposal:start', PHRASE);
    await call(first, 'open', 'alone', false);
    await call(second, 'open', 'alone', false);

    expect(await call(first, 'write', 'proposal:first')).toBe('');
    expect(await call(second, 'write', 'proposal:second')).toBe(
      'Another window changed this vault. Lock and unlock to reload it.',
    );

    const reader = await newPage();
    await call(reader, 'open', 'alone', false);
    expect(await call(reader, 'summaryOf', 'proposal:first')).toBe('change proposal:first');
    expect(await call(reader, 'summaryOf', 'proposal:second')).toBeNull();
    await Promise.all([first.close(), second.close(), reader.close()]);
  });
});

test('no page failed', () => {
  expect(pageErrors).toEqual([]);
});
