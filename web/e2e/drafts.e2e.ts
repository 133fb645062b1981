// The note editor's writing and saving in Chromium, as a user meets them:
// completing a wiki link and a mention (a person made from the list), a save
// refused by storage that keeps the text until "Try again" saves it, a text
// over the core's limit kept with its message, and locking mid-typing with the text there after
// unlocking, or kept behind "Return to your draft" when it cannot be saved.
// Screenshots of the title field, the suggestions and both bars, in both
// themes at desktop and phone width.

import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { builtPageSuite } from './browser.ts';
import { caretAtEnd, createDocument, editorText, pane, pasteText, titleField } from './noteEditor.ts';

const suite = builtPageSuite('drafts');
const { shots, openWorkspace } = suite;

const hashOf = (page: Page) => page.evaluate(() => location.hash);
const suggestions = (page: Page) => page.getByRole('listbox', { name: 'Suggestions' });
const saveError = (page: Page) => pane(page).locator('.note-save-error');

const STORAGE_FULL = 'Save failed. Check free space and export a backup.';

/** Every storage write fails until `storageWorks`. */
async function storageFull(page: Page): Promise<void> {
  await page.evaluate(() => {
    const proto = IDBObjectStore.prototype;
    const target = window as unknown as { keptPut?: PropertyDescriptor | undefined };
    target.keptPut = Object.getOwnPropertyDescriptor(proto, 'put');
    proto.put = function () {
      throw new DOMException('The disk is full.', 'QuotaExceededError');
    };
  });
}

async function storageWorks(page: Page): Promise<void> {
  await page.evaluate(() => {
    const target = window as unknown as { keptPut?: PropertyDescriptor | undefined };
    if (target.keptPut) Object.defineProperty(IDBObjectStore.prototype, 'put', target.keptPut);
  });
}

describe('completion', () => {
  test('a wiki link and a mention, the person made from the list', async () => {
    const { page, errors } = await openWorkspace('#/notes?library=all');
    await createDocument(page, 'Garden plans');
    await createDocument(page, 'Spring');
    await caretAtEnd(page);

    await page.keyboard.type('See [[Gar');
    await suggestions(page)
      .getByRole('option', { name: /Garden plans/ })
      .waitFor();
    const labels = await suggestions(page).getByRole('option').allTextContents();
    expect(labels.at(-1)).toContain("Create note 'Gar'");
    await page.screenshot({ path: path.join(shots, 'suggestions-link.png') });
    await page.keyboard.press('Enter');
    await expect.poll(() => suggestions(page).count()).toBe(0);

    // No one is called Ana yet: the last entry makes the person, a pointer press takes it.
    await page.keyboard.type(' with @ana');
    const create = suggestions(page).getByRole('option', { name: /Create person 'Ana'/ });
    await create.waitFor();
    await create.click();
    await page.getByRole('status').filter({ hasText: 'Created Ana' }).waitFor();
    // Now she is offered, and Tab takes her.
    await page.keyboard.type('and @an');
    await suggestions(page).getByRole('option', { name: /^Ana/ }).first().waitFor();
    await page.keyboard.press('Tab');
    // The blank after an inserted mention stays when typing goes on.
    await page.keyboard.type('x');
    expect(await editorText(page)).toBe('# Spring\n\nSee [[Garden plans]] with @ana and @ana x');
    expect(errors).toEqual([]);
    await page.close();
  });

  test('Escape closes the list and leaves the caret where it was', async () => {
    const { page } = await openWorkspace('#/notes?library=all');
    await createDocument(page, 'Lists');
    await caretAtEnd(page);
    await page.keyboard.type('[[Li');
    await suggestions(page).waitFor();
    await page.keyboard.press('Escape');
    await expect.poll(() => suggestions(page).count()).toBe(0);
    await page.keyboard.type('st');
    expect(await editorText(page)).toBe('# Lists\n\n[[List');
    await page.close();
  });
});

describe('saving', () => {
  test('a save storage refuses keeps the text, says why, and Try again saves it', async () => {
    const { page, errors } = await openWorkspace('#/notes?library=all');
    await createDocument(page, 'Kept');
    const noteHash = await hashOf(page);
    await caretAtEnd(page);
    await storageFull(page);
    await page.keyboard.type('Words worth keeping');
    await saveError(page).waitFor();
    expect(await saveError(page).locator('p').allInnerTexts()).toEqual([
      'Not saved. Your text is still here. Try again',
      STORAGE_FULL,
    ]);
    expect(await editorText(page)).toBe('# Kept\n\nWords worth keeping');
    await page.screenshot({ path: path.join(shots, 'save-failed.png') });

    await storageWorks(page);
    await saveError(page).getByRole('button', { name: 'Try again' }).click();
    await expect.poll(() => saveError(page).count()).toBe(0);
    await page.reload();
    await page.getByRole('main', { name: 'Your space' }).waitFor();
    expect(await hashOf(page)).toBe(noteHash);
    await expect.poll(() => editorText(page)).toBe('# Kept\n\nWords worth keeping');
    expect(errors).toEqual([]);
    await page.close();
  });

  test('a text over the limit is refused with the core’s message and stays', async () => {
    const { page } = await openWorkspace('#/notes?library=all');
    await createDocument(page, 'Long');
    await caretAtEnd(page);
    await pasteText(page, 'x'.repeat(500_001));
    await saveError(page).waitFor();
    expect(await saveError(page).locator('.note-save-reason').innerText()).toBe(
      'A page is limited to 500,000 characters',
    );
    expect((await editorText(page)).length).toBe('# Long\n\n'.length + 500_001);
    await page.close();
  });
});

describe('locking', () => {
  /** A vault under a passphrase, unlocked, on a new note. */
  async function protectedNote(name: string): Promise<Page> {
    const { page } = await openWorkspace('#/notes?library=all');
    await page.getByRole('button', { name: 'Lock' }).click();
    const dialog = page.getByRole('dialog', { name: 'Turn on password protection' });
    await dialog.getByLabel('New passphrase').fill('correct horse battery');
    await dialog.getByLabel('Repeat passphrase').fill('correct horse battery');
    await dialog.getByRole('button', { name: 'Continue' }).click();
    await unlock(page);
    await createDocument(page, name);
    return page;
  }

  async function unlock(page: Page): Promise<void> {
    await page.getByLabel('Passphrase', { exact: true }).fill('correct horse battery');
    await page.getByRole('button', { name: 'Unlock your space' }).click();
    await page.getByRole('main', { name: 'Your space' }).waitFor();
  }

  test('text typed just before a lock is there after unlocking', async () => {
    const page = await protectedNote('Diary');
    await caretAtEnd(page);
    await page.keyboard.type('Typed before the lock');
    await page.keyboard.press('Control+Shift+L');
    await page.getByRole('button', { name: 'Unlock your space' }).waitFor();
    await unlock(page);
    await expect.poll(() => titleField(page).inputValue()).toBe('Diary');
    await expect.poll(() => editorText(page)).toBe('# Diary\n\nTyped before the lock');
    await page.close();
  }, 180_000);

  test('a lock that cannot save keeps the text behind Return to your draft', async () => {
    const page = await protectedNote('Unsaved');
    await caretAtEnd(page);
    await storageFull(page);
    await page.keyboard.type('Still here');
    await page.keyboard.press('Control+Shift+L');
    const back = page.getByRole('button', { name: 'Return to your draft' });
    await back.waitFor();
    await back.click();
    expect(await editorText(page)).toBe('# Unsaved\n\nStill here');
    await storageWorks(page);
    await saveError(page).getByRole('button', { name: 'Try again' }).click();
    await expect.poll(() => saveError(page).count()).toBe(0);
    await page.close();
  }, 180_000);
});

describe('the note page in both themes', () => {
  for (const [size, width, height] of [
    ['desktop', 1200, 760],
    ['phone', 390, 780],
  ] as const) {
    test(`at ${size} width`, async () => {
      const { page, errors } = await openWorkspace('#/notes?library=all', { width, height });
      for (const theme of ['light', 'dark']) {
        if (theme === 'dark') {
          await page.evaluate(() => {
            location.hash = '#/notes?library=all';
          });
          await page.getByRole('button', { name: 'Switch colour theme' }).click();
          await expect.poll(() => page.evaluate(() => document.documentElement.dataset.theme)).toBe('dark');
        }
        await createDocument(page, `Trip ${theme}`);
        await caretAtEnd(page);
        await pasteText(page, '\n- passport\n- tickets\n\nAsk ');
        await page.keyboard.type('[[Tri');
        await suggestions(page).waitFor();
        await page.screenshot({ path: path.join(shots, `suggestions-${size}-${theme}.png`) });
        await page.keyboard.press('Escape');
        await storageFull(page);
        await page.keyboard.type('p');
        await saveError(page).waitFor();
        await page.screenshot({ path: path.join(shots, `save-failed-${size}-${theme}.png`) });
        await page.keyboard.press('Escape');
        await expect.poll(() => suggestions(page).count()).toBe(0);
        await storageWorks(page);
        await saveError(page).getByRole('button', { name: 'Try again' }).click();
        await expect.poll(() => saveError(page).count()).toBe(0);
        await titleField(page).click();
        await page.screenshot({ path: path.join(shots, `note-${size}-${theme}.png`) });
      }
      expect(errors).toEqual([]);
      await page.close();
    });
  }
});
