// The vault's screens in Chromium against the built page: the first start,
// protection, lock and unlock, the idle lock, backups and a lock whose save
// fails. Every test serves the page on a port of its own, so each starts on
// an origin with empty storage.

import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import type { Writable } from 'node:stream';
import type { Download, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { launchBrowser, Servers, webRoot, type Browser } from './browser.ts';

const dist = path.join(webRoot, 'dist');
const PASSPHRASE = 'correct horse battery staple';
const BACKUP_PASSPHRASE = 'a backup passphrase of mine';
const UNLOCK_FAILED = 'Could not unlock. Check your passphrase or restore a valid backup.';
const RESTORE_FAILED = 'Restore failed. Check the app, passphrase and backup. Your current vault was kept.';

const servers = new Servers();
const shots = mkdtempSync(path.join(tmpdir(), 'folian-vault-'));
let browser: Browser;

beforeAll(async () => {
  if (!existsSync(path.join(dist, 'index.html'))) throw new Error(`no build in ${dist}: run \`npm run build\``);
  browser = await launchBrowser({ width: 1000, height: 720 });
});

afterAll(async () => {
  await browser.close();
  servers.stopAll();
  console.info(`vault screenshots in ${shots}`);
});

interface Opened {
  page: Page;
  errors: string[];
}

/** A page on a fresh origin; `setup` runs before the page's own scripts. */
async function openFresh(setup?: (page: Page) => Promise<void>): Promise<Opened> {
  const url = await servers.start(dist);
  const page = await browser.context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (setup) await setup(page);
  await page.goto(url);
  return { page, errors };
}

function workspace(page: Page) {
  return page.getByRole('main', { name: 'Your space' });
}

/** Every record of the vault store: texts as they are, objects as their sorted field names. */
async function storedValues(page: Page): Promise<Record<string, unknown>> {
  return page.evaluate(
    () =>
      new Promise<Record<string, unknown>>((resolve, reject) => {
        const open = indexedDB.open('quarn-folian-v1');
        open.onerror = () => {
          reject(new Error('cannot open'));
        };
        open.onsuccess = () => {
          const db = open.result;
          const tx = db.transaction('vault', 'readonly');
          const store = tx.objectStore('vault');
          const keys = store.getAllKeys();
          const values = store.getAll();
          tx.oncomplete = () => {
            const out: Record<string, unknown> = {};
            keys.result.forEach((key, i) => {
              const value: unknown = values.result[i];
              out[key as string] =
                typeof value === 'string' ? value : value instanceof Object ? Object.keys(value).sort() : value;
            });
            db.close();
            resolve(out);
          };
        };
      }),
  );
}

async function answerPrompt(page: Page, title: string, passphrase: string) {
  const dialog = page.getByRole('dialog', { name: title });
  await dialog.getByLabel('New passphrase').fill(passphrase);
  await dialog.getByLabel('Repeat passphrase').fill(passphrase);
  await dialog.getByRole('button', { name: 'Continue' }).click();
}

async function unlockWith(page: Page, passphrase: string) {
  await page.getByLabel('Passphrase', { exact: true }).fill(passphrase);
  await page.getByRole('button', { name: 'Unlock your space' }).click();
}

/** First start, then protection on through the Lock button: ends locked. */
async function protectedVault(setup?: (page: Page) => Promise<void>): Promise<Opened> {
  const opened = await openFresh(setup);
  const { page } = opened;
  await workspace(page).waitFor();
  await page.getByRole('button', { name: 'Lock' }).click();
  await answerPrompt(page, 'Turn on password protection', PASSPHRASE);
  await page.getByRole('button', { name: 'Unlock your space' }).waitFor();
  return opened;
}

async function readDownload(download: Download): Promise<string> {
  return readFileSync(await download.path(), 'utf8');
}

const cli = path.join(webRoot, '../build/bin/folian');

/** `folian backup open` on a file, the passphrase written to its descriptor 3. */
function openWithCli(
  file: string,
  passphrase: string,
): Promise<{ status: number | null; stdout: string; stderr: string }> {
  if (!existsSync(cli)) throw new Error(`no ${cli}: run \`make build\``);
  const child = spawn(cli, ['backup', 'open', '--passphrase-fd', '3', file], {
    stdio: ['ignore', 'pipe', 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  child.stdout?.on('data', (chunk: Buffer) => (stdout += chunk.toString()));
  child.stderr?.on('data', (chunk: Buffer) => (stderr += chunk.toString()));
  const secret = child.stdio[3] as Writable;
  // A tool that exits before reading closes the pipe; its status tells the story.
  secret.on('error', () => undefined);
  secret.end(`${passphrase}\n`);
  return new Promise((resolve) => {
    child.on('close', (status) => {
      resolve({ status, stdout, stderr });
    });
  });
}

async function chooseBackup(page: Page, text: string, passphrase: string) {
  const dialog = page.getByRole('dialog', { name: 'Restore an encrypted backup' });
  await dialog
    .getByLabel('Backup file')
    .setInputFiles({ name: 'backup.quarn', mimeType: 'application/json', buffer: Buffer.from(text) });
  await dialog.getByLabel('Backup passphrase').fill(passphrase);
  await dialog.getByLabel('I understand this replaces the current vault').check();
  return dialog;
}

describe('first start and protection', () => {
  test('a new device opens a vault without a prompt and keeps its key on the device', async () => {
    const { page, errors } = await openFresh();
    await workspace(page).waitFor();
    expect(await page.getByTestId('vault-count').getAttribute('data-bodies')).toBe('0');
    expect(await page.getByLabel('Passphrase', { exact: true }).count()).toBe(0);
    const stored = await storedValues(page);
    expect(Object.keys(stored).sort()).toEqual(['current', 'device-access']);
    expect(stored['device-access']).toEqual(['key', 'salt']);
    expect(JSON.parse(stored.current as string)).toMatchObject({ version: 1, app: 'folian', iterations: 600000 });
    // Opening again on the same device needs no passphrase either.
    await page.reload();
    await workspace(page).waitFor();
    expect(errors).toEqual([]);
    await page.close();
  });

  test('protection on locks the window; the wrong passphrase is refused and the right one opens', async () => {
    const { page, errors } = await protectedVault();
    expect(Object.keys(await storedValues(page))).toEqual(['current']);

    await unlockWith(page, 'not the passphrase at all');
    await expect.poll(() => page.getByRole('alert').textContent()).toBe(UNLOCK_FAILED);

    await unlockWith(page, PASSPHRASE);
    await workspace(page).waitFor();
    expect(await page.getByRole('alert').count()).toBe(0);

    // A theme chosen before the lock comes back with the vault.
    const theme = () => page.evaluate(() => document.documentElement.dataset.theme);
    await page.getByRole('button', { name: 'Switch colour theme' }).click();
    await expect.poll(theme).toBe('dark');
    await page.keyboard.press('Control+Shift+L');
    await page.getByRole('button', { name: 'Unlock your space' }).waitFor();
    await unlockWith(page, PASSPHRASE);
    await workspace(page).waitFor();
    await expect.poll(theme).toBe('dark');
    expect(errors).toEqual([]);
    await page.close();
  });

  test('cancelling the passphrase prompt leaves the vault open and unprotected', async () => {
    const { page } = await openFresh();
    await workspace(page).waitFor();
    const before = await storedValues(page);
    await page.getByRole('button', { name: 'Lock' }).click();
    await page.getByRole('dialog', { name: 'Turn on password protection' }).waitFor();
    await page.keyboard.press('Escape');
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
    expect(await storedValues(page)).toEqual(before);
    // Unprotected, the shortcut does nothing. The window takes the combo
    // before the page sees it when it locks; here the page's own listener
    // must see it, untouched, and the workspace stays.
    await page.evaluate(() => {
      addEventListener('keydown', (event) => {
        if (event.key.toLowerCase() === 'l' && event.ctrlKey) {
          (window as { lockCombo?: boolean }).lockCombo = event.defaultPrevented;
        }
      });
    });
    await page.keyboard.press('Control+Shift+L');
    await expect.poll(() => page.evaluate(() => (window as { lockCombo?: boolean }).lockCombo)).toBe(false);
    expect(await workspace(page).isVisible()).toBe(true);
    await page.close();
  });
});

/** The passphrase field's focus, text and selection on the unlock card. */
function fieldState(page: Page) {
  return page.getByLabel('Passphrase', { exact: true }).evaluate((element) => {
    const input = element as HTMLInputElement;
    return {
      focused: document.activeElement === input,
      value: input.value,
      selected: [input.selectionStart, input.selectionEnd],
    };
  });
}

async function boxOf(page: Page, locator: ReturnType<Page['locator']>) {
  const box = await locator.boundingBox();
  if (box === null) throw new Error(`${locator.toString()} has no box on ${page.url()}`);
  return box;
}

describe('the unlock card', () => {
  test('the passphrase has focus after a lock; a refusal shows under it without moving the card and keeps the text selected', async () => {
    const { page, errors } = await protectedVault();
    // After the lock's reload: typing goes straight into the passphrase.
    await expect.poll(async () => (await fieldState(page)).focused).toBe(true);
    const field = page.getByLabel('Passphrase', { exact: true });
    const submit = page.getByRole('button', { name: 'Unlock your space' });
    const card = page.locator('.card');
    const before = await Promise.all([boxOf(page, field), boxOf(page, submit), boxOf(page, card)]);

    // The app's own message for an empty submit: the browser's own check
    // would have stopped the submit before the app saw it.
    await page.keyboard.press('Enter');
    const message = page.getByRole('alert');
    await expect.poll(() => message.textContent()).toBe('Enter your passphrase.');

    await page.keyboard.type('not the passphrase at all');
    await page.keyboard.press('Enter');
    await expect.poll(() => message.textContent()).toBe(UNLOCK_FAILED);
    await expect
      .poll(() => fieldState(page))
      .toEqual({
        focused: true,
        value: 'not the passphrase at all',
        selected: [0, 'not the passphrase at all'.length],
      });
    const after = await Promise.all([boxOf(page, field), boxOf(page, submit), boxOf(page, card)]);
    expect(after).toEqual(before);
    // The message sits under the field, inside the card.
    const line = await boxOf(page, message);
    expect(line.y).toBeGreaterThanOrEqual(after[0].y + after[0].height);
    expect(line.y + line.height).toBeLessThanOrEqual(after[1].y);
    expect(await page.locator('.app-frame > .error-line, .frame-lines').count()).toBe(0);
    await page.screenshot({ path: path.join(shots, 'unlock-refused-light.png') });

    // Typing again replaces the refused text.
    await page.keyboard.type(PASSPHRASE);
    await page.keyboard.press('Enter');
    await workspace(page).waitFor();
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe('locking', () => {
  test('five minutes without a press lock a protected window; moving the mouse does not count', async () => {
    const { page } = await protectedVault(async (p) => {
      await p.clock.install();
    });
    await unlockWith(page, PASSPHRASE);
    await workspace(page).waitFor();
    await page.clock.fastForward(200_000);
    await page.mouse.move(200, 200);
    await page.mouse.move(300, 260);
    await page.clock.fastForward(90_000);
    expect(await workspace(page).isVisible()).toBe(true);
    await page.clock.fastForward(12_000);
    await page.getByRole('button', { name: 'Unlock your space' }).waitFor();
    await page.close();
  });

  test('a lock whose save fails keeps the workspace behind “Return to your draft”', async () => {
    const { page } = await protectedVault();
    await unlockWith(page, PASSPHRASE);
    await workspace(page).waitFor();
    // The disk is full: every write fails.
    await page.evaluate(() => {
      IDBObjectStore.prototype.put = function () {
        throw new DOMException('The disk is full.', 'QuotaExceededError');
      };
    });
    const full = 'Save failed. Check free space and export a backup.';
    await page.getByRole('button', { name: 'Switch colour theme' }).click();
    await expect.poll(() => page.getByRole('alert').first().textContent()).toBe(full);
    await page.keyboard.press('Control+Shift+L');
    const back = page.getByRole('button', { name: 'Return to your draft' });
    await back.waitFor();
    expect(await page.locator('.curtain').textContent()).toContain(full);
    await back.click();
    await workspace(page).waitFor();
    expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe('dark');
    await page.close();
  });
});

describe('backups', () => {
  test('a protected export is the stored text; restoring it brings the vault back', async () => {
    const { page } = await protectedVault();
    await unlockWith(page, PASSPHRASE);
    await workspace(page).waitFor();
    const current = (await storedValues(page)).current as string;

    await page.getByRole('button', { name: 'Settings' }).click();
    const exported = page.waitForEvent('download');
    await page.getByRole('button', { name: 'Export backup' }).click();
    const download = await exported;
    expect(download.suggestedFilename()).toMatch(/^vantu-folian-\d{4}-\d{2}-\d{2}\.quarn$/);
    const backup = await readDownload(download);
    expect(backup).toBe(current);
    // The command-line tool opens the same file with the same passphrase.
    const opened = await openWithCli(await download.path(), PASSPHRASE);
    expect(opened.status, opened.stderr).toBe(0);
    expect(JSON.parse(opened.stdout)).toMatchObject({ version: 2 });
    await page.getByText('Backup download started. Check that the file was saved.').waitFor();

    // Change the vault: the dark theme is stored in it.
    await page.getByLabel('Colour theme', { exact: true }).selectOption('dark');
    await expect.poll(async () => (await storedValues(page)).current).not.toBe(current);
    const changed = (await storedValues(page)).current;

    // A wrong passphrase changes nothing and downloads nothing.
    let downloads = 0;
    page.on('download', () => downloads++);
    await page.getByRole('button', { name: 'Restore backup' }).click();
    const dialog = await chooseBackup(page, backup, 'not the backup passphrase');
    await dialog.getByRole('button', { name: 'Restore backup' }).click();
    await page.getByText(RESTORE_FAILED).waitFor();
    expect((await storedValues(page)).current).toBe(changed);
    expect(downloads).toBe(0);

    // The right passphrase: the replaced vault downloads first, then the window locks.
    const replaced = page.waitForEvent('download');
    await dialog.getByLabel('Backup passphrase').fill(PASSPHRASE);
    await dialog.getByRole('button', { name: 'Restore backup' }).click();
    expect(await readDownload(await replaced)).toBe(changed);
    await page.getByRole('button', { name: 'Unlock your space' }).waitFor();
    expect((await storedValues(page)).current).toBe(backup);
    await unlockWith(page, PASSPHRASE);
    // The window opens again on the settings page it locked from.
    await page.getByRole('region', { name: 'Settings' }).waitFor();
    expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe('light');
    await page.close();
  });

  test('an unprotected export asks for a passphrase; a backup of another app is refused', async () => {
    const { page } = await openFresh();
    await workspace(page).waitFor();
    const current = (await storedValues(page)).current as string;
    await page.getByRole('button', { name: 'Settings' }).click();
    const exported = page.waitForEvent('download');
    await page.getByRole('button', { name: 'Export backup' }).click();
    await answerPrompt(page, 'Choose a backup passphrase', BACKUP_PASSPHRASE);
    const backup = await readDownload(await exported);
    const saltOf = (text: string) => (JSON.parse(text) as { salt: string }).salt;
    expect(saltOf(backup)).not.toBe(saltOf(current));
    expect((await storedValues(page)).current).toBe(current);

    const foreign = JSON.stringify({ ...JSON.parse(backup), app: 'other' });
    await page.getByRole('button', { name: 'Restore backup' }).click();
    const dialog = await chooseBackup(page, foreign, BACKUP_PASSPHRASE);
    await dialog.getByRole('button', { name: 'Restore backup' }).click();
    await page.getByText(RESTORE_FAILED).waitFor();
    expect((await storedValues(page)).current).toBe(current);
    await page.close();
  });

  test('restoring while unprotected backs up the replaced vault under a new passphrase and keeps device access', async () => {
    // A protected backup made on one origin…
    const first = await protectedVault();
    const backup = (await storedValues(first.page)).current as string;
    await first.page.close();

    // …restored on another, whose own vault opened by itself.
    const { page } = await openFresh();
    await workspace(page).waitFor();
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.getByRole('button', { name: 'Restore backup' }).click();
    const dialog = await chooseBackup(page, backup, PASSPHRASE);
    const restore = dialog.getByRole('button', { name: 'Restore backup' });
    await restore.click();

    // One dialog at a time: the prompt for the replaced vault's backup stands
    // in for the restore dialog and says why it asks.
    const prompt = page.getByRole('dialog', { name: 'Choose a backup passphrase' });
    await prompt.waitFor();
    expect(await page.getByRole('dialog').count()).toBe(1);
    expect(await prompt.textContent()).toContain(
      'Before the restore replaces your current vault, a backup of it downloads. Choose the passphrase that will open that backup.',
    );
    await page.screenshot({ path: path.join(shots, 'restore-prompt-light.png') });

    // Cancelling it ends the restore with the failure inside the restore dialog.
    const main = await boxOf(page, page.locator('[data-region="settings"]'));
    await prompt.getByRole('button', { name: 'Cancel' }).click();
    const failure = dialog.getByRole('alert');
    await expect.poll(() => failure.textContent()).toBe(RESTORE_FAILED);
    expect(await page.getByRole('dialog').count()).toBe(1);
    const inside = await boxOf(page, dialog);
    const line = await boxOf(page, failure);
    expect(line.y).toBeGreaterThan(inside.y);
    expect(line.y + line.height).toBeLessThan(inside.y + inside.height);
    expect(await page.locator('.frame-lines').count()).toBe(0);
    expect(await boxOf(page, page.locator('[data-region="settings"]'))).toEqual(main);
    await page.screenshot({ path: path.join(shots, 'restore-failed-light.png') });

    await dialog.getByLabel('Backup passphrase').fill(PASSPHRASE);
    const before = page.waitForEvent('download');
    const reloaded = page.waitForEvent('load');
    await restore.click();
    await answerPrompt(page, 'Choose a backup passphrase', BACKUP_PASSPHRASE);
    await before;
    // Protection was off, so the restored vault opens by itself after the reload,
    // on the settings page it was restored from (which was on screen before it).
    await reloaded;
    await page.getByRole('region', { name: 'Settings' }).waitFor();
    const stored = await storedValues(page);
    expect(stored.current).toBe(backup);
    expect(Object.keys(stored).sort()).toEqual(['current', 'device-access']);
    await page.close();
  });
});
