// The note page and the create sheet in Chromium against the built page, as a
// new user meets them: a document made by name through the create sheet opens
// on its page, its text written in the note editor is saved when editing
// finishes, it is renamed through its page actions (and Ctrl+Z takes the
// rename back), a duplicate name is refused at the field with the draft kept,
// and after a reload the note and its text are still there, also in the
// documents list. Screenshots of
// the note page and the create sheet in both themes, at desktop and phone
// width, go to a temporary folder.

import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { builtPageSuite } from './browser.ts';
import { body, caretAtEnd, editorText, pane, pasteText, titleField } from './noteEditor.ts';

const suite = builtPageSuite('notes');
const { shots } = suite;

const { openWorkspace } = suite;

const hashOf = (page: Page) => page.evaluate(() => location.hash);
const sheet = (page: Page) => page.getByRole('dialog', { name: /^New / });

/** Makes a document by name through the create sheet, from the documents list. */
async function createDocument(page: Page, name: string): Promise<void> {
  await pane(page).getByRole('button', { name: 'New document' }).click();
  await sheet(page).waitFor();
  expect(await sheet(page).getByRole('heading').textContent()).toBe('New document');
  await page.keyboard.type(name);
  await sheet(page)
    .getByRole('button', { name: /^Create document/ })
    .click();
}

describe('a note made through the create sheet', () => {
  test('opens on its page, keeps typed text and a rename, and is still there after a reload', async () => {
    const { page, errors } = await openWorkspace('#/notes?library=all');
    await createDocument(page, 'Garden plans');
    await expect.poll(() => hashOf(page)).toMatch(/^#\/notes\/[^?]+$/);
    const noteHash = await hashOf(page);
    await expect.poll(() => titleField(page).inputValue()).toBe('Garden plans');
    expect(await sheet(page).count()).toBe(0);

    // Written text is saved when editing finishes.
    await caretAtEnd(page);
    await pasteText(page, 'Plant **tulips** in October.');
    await body(page).press('Escape');
    expect(await editorText(page)).toBe('# Garden plans\n\nPlant **tulips** in October.');

    // Rename through the page actions; the toast offers Undo and Ctrl+Z takes it back.
    await pane(page).getByRole('button', { name: 'Page actions' }).click();
    await page.getByRole('menuitem', { name: 'Rename' }).click();
    const dialog = page.getByRole('alertdialog').or(page.getByRole('dialog', { name: 'Rename' }));
    const field = dialog.getByRole('textbox', { name: 'Entry name' });
    expect(await field.inputValue()).toBe('Garden plans');
    await field.fill('Spring garden');
    await dialog.getByRole('button', { name: 'Save name' }).click();
    await expect.poll(() => titleField(page).inputValue()).toBe('Spring garden');
    await page.getByRole('status').filter({ hasText: 'Renamed to Spring garden' }).waitFor();
    // Focus leaves the editor and the title field, whose own Ctrl+Z undoes typing.
    await page.evaluate(() => {
      (document.activeElement as HTMLElement | null)?.blur();
    });
    await page.keyboard.press('Control+Z');
    await expect.poll(() => titleField(page).inputValue()).toBe('Garden plans');
    await page.keyboard.press('Control+Shift+Z');
    await expect.poll(() => titleField(page).inputValue()).toBe('Spring garden');

    await page.reload();
    await page.getByRole('main', { name: 'Your space' }).waitFor();
    expect(await hashOf(page)).toBe(noteHash);
    await expect.poll(() => titleField(page).inputValue()).toBe('Spring garden');
    await expect.poll(() => editorText(page)).toBe('# Spring garden\n\nPlant **tulips** in October.');

    // The documents list finds it too, and leads back to its page.
    await page.evaluate(() => {
      location.hash = '#/notes?library=all';
    });
    await pane(page).getByRole('link', { name: 'Spring garden' }).click();
    await expect.poll(() => hashOf(page)).toBe(noteHash);
    expect(errors).toEqual([]);
    await page.close();
  });

  test('a name already taken is refused at the field with the name that would do, and the typed name stays', async () => {
    const { page, errors } = await openWorkspace('#/notes?library=all');
    await createDocument(page, 'Taxes');
    await expect.poll(() => titleField(page).inputValue()).toBe('Taxes');
    await page.evaluate(() => {
      location.hash = '#/notes?library=all';
    });
    await createDocument(page, 'Taxes');
    const alert = sheet(page).getByRole('alert');
    await alert.waitFor();
    expect(await alert.textContent()).toBe('A note called Taxes exists');
    const name = sheet(page).getByRole('textbox', { name: 'Name' });
    expect(await name.inputValue()).toBe('Taxes');
    expect(await name.getAttribute('aria-invalid')).toBe('true');

    // The name the refusal offers is taken with one press, and then accepted.
    await sheet(page).getByRole('button', { name: 'Use “Taxes · Vault”' }).click();
    expect(await name.inputValue()).toBe('Taxes · Vault');
    await sheet(page)
      .getByRole('button', { name: /^Create document/ })
      .click();
    await expect.poll(() => titleField(page).inputValue()).toBe('Taxes · Vault');
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe('a note’s page actions', () => {
  test('archive, undo, move to another folder, delete and Ctrl+Z bring it back', async () => {
    const { page, errors } = await openWorkspace('#/notes?library=all');
    await pane(page).getByRole('button', { name: 'New folder' }).click();
    await sheet(page).waitFor();
    await page.keyboard.type('Bills');
    await page.keyboard.press('Enter');
    const sidebar = page.getByRole('navigation', { name: 'Folian navigation' });
    await sidebar.getByRole('button', { name: 'Folders' }).click();
    await sidebar.getByRole('link', { name: /^Bills/ }).waitFor();
    await createDocument(page, 'Receipts 2026');
    await expect.poll(() => titleField(page).inputValue()).toBe('Receipts 2026');
    const noteHash = await hashOf(page);
    const act = async (name: string) => {
      await pane(page).getByRole('button', { name: 'Page actions' }).click();
      await page.getByRole('menuitem', { name }).click();
    };

    await act('Archive');
    await pane(page).getByText('This note is archived.').waitFor();
    // The stack holds earlier toasts too: take the one that says so.
    const toast = page.getByRole('status').locator('.toast').filter({ hasText: 'Archived Receipts 2026' });
    await toast.getByRole('button', { name: 'Undo' }).click();
    await expect.poll(() => pane(page).getByText('This note is archived.').count()).toBe(0);

    await act('Move to…');
    await page.getByRole('option', { name: /Bills/ }).click();
    await page.getByRole('status').filter({ hasText: 'Moved Receipts 2026 to Bills' }).waitFor();

    await act('Delete…');
    await page.getByRole('status').filter({ hasText: 'Deleted Receipts 2026' }).waitFor();
    await expect.poll(() => hashOf(page)).not.toBe(noteHash);
    await page.keyboard.press('Control+Z');
    await expect.poll(() => hashOf(page)).toBe(noteHash);
    await expect.poll(() => titleField(page).inputValue()).toBe('Receipts 2026');
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe('screenshots', () => {
  for (const [width, height, size] of [
    [1200, 760, 'desktop'],
    [390, 760, 'phone'],
  ] as const) {
    test(`the note page and the create sheet in both themes, ${size}`, async () => {
      const { page, errors } = await openWorkspace('#/notes?library=all', { width, height });
      for (const theme of ['light', 'dark']) {
        if (theme === 'dark') {
          await page.evaluate(() => {
            location.hash = '#/notes?library=all';
          });
          await page.getByRole('button', { name: 'Switch colour theme' }).click();
          await expect.poll(() => page.evaluate(() => document.documentElement.dataset.theme)).toBe('dark');
        }
        await pane(page).getByRole('button', { name: 'New document' }).click();
        await sheet(page).waitFor();
        await page.keyboard.type(`Trip ${theme}`);
        await page.screenshot({ path: path.join(shots, `create-sheet-${size}-${theme}.png`) });
        await sheet(page)
          .getByRole('button', { name: /^Create document/ })
          .click();
        await expect.poll(() => titleField(page).inputValue()).toBe(`Trip ${theme}`);
        await caretAtEnd(page);
        await pasteText(page, '- passport\n- tickets');
        await body(page).press('Escape');
        await pane(page).getByText('passport').waitFor();
        await page.mouse.move(width - 10, height - 10);
        await page.screenshot({ path: path.join(shots, `note-${size}-${theme}.png`), fullPage: true });
      }
      expect(errors).toEqual([]);
      await page.close();
    });
  }
});
