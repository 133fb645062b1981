// Two windows of one vault in Chromium (same origin, same storage): a note
// window opened from the library's entry menu receives the unlocked vault and
// joins the opener's session; a save in one window is followed by the other;
// a window with unsaved edits meets the other's save with "Updated elsewhere",
// where "Use theirs" and "Show both" both work and no text is lost; and a lock
// in one window saves the other's draft and locks both.
//
// To make a concurrent save happen on cue, the test holds the device's vault
// write lock from a page: saves queue behind it in the order they were asked
// for (the lock manager's queue, read with `navigator.locks.query`), and
// letting go runs them in that order.

import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { builtPageSuite } from './browser.ts';
import { caretAtEnd, createDocument, editorText, pane, titleField } from './noteEditor.ts';

const suite = builtPageSuite('windows');
const { shots, openWorkspace } = suite;

const WRITE_LOCK = 'quarn-folian-vault-write';
const elsewhere = (page: Page) => pane(page).locator('.note-elsewhere');
const saveError = (page: Page) => pane(page).locator('.note-save-error');
const param = (page: Page, name: string) => page.evaluate((n) => new URL(location.href).searchParams.get(n), name);

/** A note in the first page, opened in a note window from the library's entry menu. */
async function twoWindows(title: string, text: string): Promise<{ a: Page; b: Page; errors: string[] }> {
  const { page: a, errors } = await openWorkspace('#/notes?library=all');
  await createDocument(a, title);
  const noteHash = await a.evaluate(() => location.hash);
  await caretAtEnd(a);
  await a.keyboard.type(text);
  await a.evaluate(() => {
    location.hash = '#/notes?library=all';
  });
  await pane(a)
    .getByRole('button', { name: `Actions for ${title}` })
    .click();
  const popup = a.context().waitForEvent('page');
  await a.getByRole('menuitem', { name: 'Open in new window' }).click();
  const b = await popup;
  b.on('pageerror', (error) => errors.push(error.message));
  await expect
    .poll(
      () =>
        titleField(b)
          .inputValue()
          .catch(() => ''),
      { timeout: 30_000 },
    )
    .toBe(title);
  // Back to the note in the opener, which now carries the session in its address.
  await a.evaluate((hash) => {
    location.hash = hash;
  }, noteHash);
  await expect.poll(() => titleField(a).inputValue()).toBe(title);
  return { a, b, errors };
}

/** Holds the device's vault write lock from `page` until `letGo`. */
async function holdWrites(page: Page): Promise<void> {
  await page.evaluate(
    (name) =>
      new Promise<void>((held) => {
        void navigator.locks.request(
          name,
          () =>
            new Promise<void>((release) => {
              (window as unknown as { letGo: () => void }).letGo = release;
              held();
            }),
        );
      }),
    WRITE_LOCK,
  );
}

async function letGo(page: Page): Promise<void> {
  await page.evaluate(() => {
    (window as unknown as { letGo: () => void }).letGo();
  });
}

/** How many writes wait for the device's vault write lock. */
const waitingWrites = (page: Page) => page.evaluate(async () => (await navigator.locks.query()).pending?.length ?? 0);

/**
 * Saves from both windows at once, `first` asked for first: both type at the
 * end of the note while the lock is held, and both saves are queued before
 * it is let go.
 */
async function saveBoth(first: { page: Page; words: string }, second: { page: Page; words: string }): Promise<void> {
  await holdWrites(first.page);
  await caretAtEnd(first.page);
  await first.page.keyboard.type(first.words);
  await expect.poll(() => waitingWrites(first.page)).toBe(1);
  await caretAtEnd(second.page);
  await second.page.keyboard.type(second.words);
  await expect.poll(() => waitingWrites(first.page)).toBe(2);
  await letGo(first.page);
}

describe('two windows of one vault', () => {
  test('a note window joins the opener’s session and each follows the other’s saves', async () => {
    const { a, b, errors } = await twoWindows('Shared', 'Hello');
    const session = await param(a, 'quarn-session');
    expect(session).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/);
    expect(await param(b, 'quarn-session')).toBe(session);
    expect(await param(b, 'quarn-window')).toBeNull();
    expect(await param(b, 'quarn-note')).toMatch(/^note:/);

    // A has the note open and unchanged: it follows B's save.
    await caretAtEnd(b);
    await b.keyboard.type(' from the note window');
    await expect.poll(() => editorText(a)).toBe('# Shared\n\nHello from the note window');
    await a.keyboard.type(' and back');
    await expect.poll(() => editorText(b)).toBe('# Shared\n\nHello from the note window and back');
    await a.screenshot({ path: path.join(shots, 'followed.png') });
    expect(errors).toEqual([]);
    await b.close();
    await a.close();
  }, 180_000);

  test('unsaved edits meet the other window’s save: Use theirs, then Show both, and no text is lost', async () => {
    const { a, b, errors } = await twoWindows('Plans', 'Start');

    // B saves first; A's save then finds the note changed under its edits.
    await saveBoth({ page: b, words: ' B one' }, { page: a, words: ' A one' });
    await elsewhere(a).waitFor();
    expect(await elsewhere(a).innerText()).toBe('Updated elsewhere · Show both · Use theirs');
    expect(await saveError(a).locator('.note-save-reason').innerText()).toBe(
      'This note changed while you were editing. Your draft is still available.',
    );
    expect(await editorText(a)).toBe('# Plans\n\nStart A one');
    await a.screenshot({ path: path.join(shots, 'updated-elsewhere.png') });
    await elsewhere(a).getByRole('button', { name: 'Use theirs' }).click();
    await expect.poll(() => elsewhere(a).count()).toBe(0);
    expect(await editorText(a)).toBe('# Plans\n\nStart B one');

    await saveBoth({ page: b, words: ' B two' }, { page: a, words: ' A two' });
    await elsewhere(a).waitFor();
    await elsewhere(a).getByRole('button', { name: 'Show both' }).click();
    const both = '# Plans\n\nStart B one A two\n\n---\n\n<!-- Updated elsewhere -->\n# Plans\n\nStart B one B two';
    await expect.poll(() => editorText(a)).toBe(both);
    await expect.poll(() => saveError(a).count()).toBe(0);
    // Both texts are saved: B, unchanged since its save, follows A's.
    await expect.poll(() => editorText(b)).toBe(both);
    expect(errors).toEqual([]);
    await b.close();
    await a.close();
  }, 180_000);

  test('a lock in one window saves the other’s draft first and locks both', async () => {
    const { a, b, errors } = await twoWindows('Diary', 'Day one');
    // Password protection on from the opener locks both windows at once.
    await a.getByRole('button', { name: 'Lock' }).click();
    const dialog = a.getByRole('dialog', { name: 'Turn on password protection' });
    await dialog.getByLabel('New passphrase').fill('correct horse battery');
    await dialog.getByLabel('Repeat passphrase').fill('correct horse battery');
    await dialog.getByRole('button', { name: 'Continue' }).click();
    for (const page of [a, b]) {
      await page.getByRole('button', { name: 'Unlock your space' }).waitFor();
      await page.getByLabel('Passphrase', { exact: true }).fill('correct horse battery');
      await page.getByRole('button', { name: 'Unlock your space' }).click();
    }
    await expect.poll(() => titleField(b).inputValue()).toBe('Diary');

    // B's draft cannot be saved while the write lock is held: A's lock waits for it.
    await holdWrites(b);
    await caretAtEnd(b);
    await b.keyboard.type(' and a draft');
    await expect.poll(() => waitingWrites(b)).toBe(1);
    await a.keyboard.press('Control+Shift+L');
    await b.getByText('Saving and locking…').waitFor();
    await a.getByText('Saving and locking…').waitFor();
    await b.screenshot({ path: path.join(shots, 'saving-and-locking.png') });
    await letGo(b);
    for (const page of [a, b]) {
      await page.getByRole('button', { name: 'Unlock your space' }).waitFor();
      await page.getByLabel('Passphrase', { exact: true }).fill('correct horse battery');
      await page.getByRole('button', { name: 'Unlock your space' }).click();
    }
    await expect.poll(() => editorText(b)).toBe('# Diary\n\nDay one and a draft');
    expect(errors).toEqual([]);
    await b.close();
    await a.close();
  }, 180_000);
});
