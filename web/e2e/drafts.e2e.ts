// The note editor's writing and saving in Chromium, as a user meets them:
// completing a wiki link and a mention (a person made from the list), a save
// refused by storage that keeps the text until "Try again" saves it, a text
// over the core's limit kept with its message, and locking mid-typing with the text there after
// unlocking, or kept behind "Return to your draft" when it cannot be saved.
// The keyboard-help dialog (F1) with the note's format entries. Screenshots of
// the title field, the suggestions, both bars and the keyboard help, in both
// themes at desktop and phone width.

import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { builtPageSuite } from './browser.ts';
import { body, caretAtEnd, createDocument, editorText, pane, pasteText, titleField } from './noteEditor.ts';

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

describe('the keyboard-help dialog', () => {
  const help = (page: Page) => page.getByRole('dialog', { name: 'Keyboard shortcuts' });

  test('F1 lists the shortcuts; with a note open its format entries run in the note', async () => {
    const { page, errors } = await openWorkspace('#/notes?library=all');
    await page.keyboard.press('F1');
    await help(page).waitFor();
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.getAttribute('aria-label')))
      .toBe('Find a keyboard shortcut');
    await page.keyboard.type('bold');
    // No note is open: the entry is listed, not offered as a button.
    await help(page).getByText('Bold', { exact: true }).waitFor();
    expect(await help(page).getByRole('button').count()).toBe(0);
    await page.keyboard.press('Escape');
    await expect.poll(() => help(page).count()).toBe(0);

    await createDocument(page, 'Shortcuts');
    await caretAtEnd(page);
    await page.keyboard.type('\nplain words');
    await page.keyboard.press('Control+Shift+ArrowLeft');
    await page.keyboard.press('F1');
    await help(page).waitFor();
    await page.keyboard.type('heading 2');
    expect(await help(page).getByRole('button').allTextContents()).toEqual(['Heading 2Ctrl + Alt + 2']);
    await page.keyboard.press('Control+A');
    await page.keyboard.type('bold');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await expect.poll(() => help(page).count()).toBe(0);
    expect((await editorText(page)).endsWith('\nplain **words**')).toBe(true);
    // The text has focus again: typing goes on in the note.
    await page.keyboard.type('!');
    expect((await editorText(page)).endsWith('\nplain **words**!')).toBe(true);
    expect(errors).toEqual([]);
    await page.close();
  });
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
        const footerButton = await pane(page)
          .getByRole('button', { name: 'Formatting and keyboard shortcuts' })
          .boundingBox();
        expect(footerButton !== null && footerButton.x + footerButton.width <= width - 16).toBe(true);
        await page.keyboard.press('F1');
        await page.getByRole('dialog', { name: 'Keyboard shortcuts' }).waitFor();
        await page.screenshot({ path: path.join(shots, `keyboard-help-${size}-${theme}.png`) });
        await page.keyboard.press('Escape');

        // The first lines selected, with no room above them: the toolbar leaves them uncovered.
        await body(page).focus();
        await page.keyboard.press('Control+Home');
        await page.keyboard.press('Shift+ArrowDown');
        await page.keyboard.press('Shift+ArrowDown');
        const toolbar = pane(page).getByRole('toolbar', { name: 'Text formatting' });
        await toolbar.waitFor();
        const overlaps = await page.evaluate(() => {
          const bar = document.querySelector('.fmt-toolbar')?.getBoundingClientRect();
          if (bar === undefined) return null;
          return [...document.querySelectorAll('.cm-selectionBackground')]
            .map((piece) => piece.getBoundingClientRect())
            .filter(
              (r) =>
                r.width > 0 && r.left < bar.right && r.right > bar.left && r.top < bar.bottom && r.bottom > bar.top,
            ).length;
        });
        expect(overlaps).toBe(0);
        // The selection is painted in the theme's own colour.
        const colours = await page.evaluate(() => {
          const piece = document.querySelector('.cm-selectionBackground');
          const probe = document.createElement('div');
          probe.style.background = 'var(--selection)';
          document.body.append(probe);
          const wanted = getComputedStyle(probe).backgroundColor;
          probe.remove();
          return [piece === null ? null : getComputedStyle(piece).backgroundColor, wanted];
        });
        expect(colours[0]).toBe(colours[1]);
        await page.screenshot({ path: path.join(shots, `toolbar-${size}-${theme}.png`) });
        await page.keyboard.press('ArrowRight');
      }
      expect(errors).toEqual([]);
      await page.close();
    });
  }
});
