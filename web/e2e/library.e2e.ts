// The documents library and the folder sidebar in Chromium against the built
// page and the real core, as a new user meets them: make folders and notes,
// find a note by search, move it, archive and restore it, delete it after the
// question,
// take the delete back with Ctrl+Z, and find everything again after a
// reload. Screenshots of the library, the tree and the dialogs in both
// themes, at desktop and phone width, go to a temporary folder.

import path from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { expect, test } from 'vitest';
import { builtPageSuite } from './browser.ts';
import { titleField } from './noteEditor.ts';

const suite = builtPageSuite('library');
const { shots } = suite;

const hashOf = (page: Page) => page.evaluate(() => location.hash);
const sheet = (page: Page) => page.getByRole('dialog', { name: /^New / });
const toast = (page: Page, text: string) => page.getByRole('status').getByText(text, { exact: true });

async function shoot(page: Page, name: string): Promise<void> {
  await page.screenshot({ path: path.join(shots, `${name}.png`) });
}

/** Makes a document by name through the create sheet, in the folder the first pane shows. */
async function createDocument(page: Page, name: string): Promise<void> {
  await page.getByRole('region', { name: 'First document pane' }).getByRole('button', { name: 'New document' }).click();
  await sheet(page).waitFor();
  await page.keyboard.type(name);
  await sheet(page)
    .getByRole('button', { name: /^Create document/ })
    .click();
  await expect.poll(() => titleField(page).inputValue()).toBe(name);
}

async function menuAction(page: Page, button: Locator, item: string): Promise<void> {
  await button.click();
  const menu = page.getByRole('menu');
  await menu.waitFor();
  await menu.getByRole('menuitem', { name: item }).click();
}

test('a new user files a note into folders, finds it, moves, archives, restores and deletes it, and undoes', async () => {
  const { page, errors } = await suite.openWorkspace();
  const pane = page.getByRole('region', { name: 'First document pane' });
  const sidebar = page.getByRole('navigation', { name: 'Folian navigation' });
  await pane.getByText('A safe place for your originals').waitFor();
  expect(await sidebar.getByText('Your documents will appear here.').count()).toBe(1);
  await shoot(page, 'library-empty-light');

  // A folder from the sidebar's "New folder", typed and confirmed from the keyboard.
  await sidebar.getByRole('button', { name: 'Folders' }).click();
  await sidebar.getByRole('button', { name: 'New folder' }).click();
  const dialog = page.getByRole('alertdialog');
  await dialog.getByRole('heading', { name: 'New folder' }).waitFor();
  expect(await dialog.getByRole('button', { name: 'Create folder' }).isDisabled()).toBe(true);
  await page.keyboard.type('Trips');
  await shoot(page, 'dialog-new-folder-light');
  await page.keyboard.press('Enter');
  await toast(page, 'Created folder Trips').waitFor();
  await pane.getByRole('heading', { name: 'Trips' }).waitFor();

  // A second folder from the root's menu, reached by the keyboard.
  const vaultMenu = sidebar.getByRole('button', { name: 'Actions for folder Vault' });
  await vaultMenu.focus();
  await page.keyboard.press('Enter');
  await page.getByRole('menu', { name: 'Actions for Vault' }).waitFor();
  expect(
    await page.getByRole('menuitem', { name: 'Rename' }).getAttribute('aria-disabled'),
    'the root folder cannot be renamed',
  ).toBe('true');
  await page.getByRole('menuitem', { name: 'New folder here' }).click();
  await page.keyboard.type('Ideas');
  await page.keyboard.press('Enter');
  await pane.getByRole('heading', { name: 'Ideas' }).waitFor();

  // Renaming to a taken name asks again with the reason until it is free.
  await menuAction(page, sidebar.getByRole('button', { name: 'Actions for folder Ideas' }), 'Rename');
  await dialog.getByRole('heading', { name: 'Rename' }).waitFor();
  await page.keyboard.type('trips');
  await page.keyboard.press('Enter');
  await dialog.getByText('A folder called Trips exists here.').waitFor();
  expect(await dialog.getByRole('textbox', { name: 'Entry name' }).inputValue()).toBe('trips');
  await shoot(page, 'dialog-rename-light');
  await dialog.getByRole('textbox', { name: 'Entry name' }).fill('Ideas');
  await dialog.getByRole('button', { name: 'Cancel' }).click();

  // Two notes made by name: one in Trips, one in the root that links to the first.
  await sidebar.getByRole('link', { name: /^Trips/ }).click();
  await pane.getByRole('heading', { name: 'Trips' }).waitFor();
  await createDocument(page, 'Packing list');
  await sidebar.getByRole('link', { name: /^Vault/ }).click();
  await pane.getByRole('heading', { name: 'Vault' }).waitFor();
  await createDocument(page, 'Weekend');
  const text = pane.getByRole('textbox', { name: 'Body' });
  await text.fill('# Weekend\n\nCheck the [[Packing list]].');
  await text.press('Tab');
  await expect.poll(() => pane.getByText('Not saved yet').count()).toBe(0);
  const tree = sidebar.getByRole('list', { name: 'Document folders' });
  await expect.poll(() => tree.getByRole('link', { name: /^Trips/ }).textContent()).toBe('Trips1');
  await shoot(page, 'sidebar-tree-light');

  // Found by search in the library.
  await sidebar.getByRole('button', { name: 'All documents' }).click();
  await expect.poll(() => hashOf(page)).toBe('#/notes?library=all');
  await pane.getByRole('searchbox', { name: 'Search documents' }).fill('pack');
  const rows = pane.getByRole('list', { name: 'All documents' });
  await expect.poll(() => rows.getByRole('listitem').allTextContents()).toEqual(['FILEPacking listOther · 0 files']);
  await shoot(page, 'library-search-light');

  // Moved with the folder picker, typed into before its field has focus.
  await menuAction(page, pane.getByRole('button', { name: 'Actions for Packing list' }), 'Move to…');
  const picker = page.getByRole('dialog', { name: 'Move “Packing list” to…' });
  await picker.waitFor();
  await page.keyboard.type('idea');
  await expect.poll(() => picker.getByRole('option').allTextContents()).toEqual(['Vault › Ideas']);
  await shoot(page, 'picker-move-light');
  await page.keyboard.press('Enter');
  await toast(page, 'Moved Packing list to Ideas').waitFor();

  // Archived: the row leaves the list; restored from the note's own menu.
  await menuAction(page, pane.getByRole('button', { name: 'Actions for Packing list' }), 'Archive');
  await toast(page, 'Archived Packing list').waitFor();
  await pane.getByText('No matching documents').waitFor();
  expect(await rows.count()).toBe(0);
  await page.evaluate(() => {
    location.hash = '#/notes/packing-list';
  });
  await pane.getByText('This note is archived.').waitFor();
  await menuAction(page, pane.getByRole('button', { name: 'Page actions' }), 'Restore');
  await toast(page, 'Restored Packing list').waitFor();
  await expect.poll(() => pane.getByText('This note is archived.').count()).toBe(0);

  // Deleted after the question that names the page linking to it.
  await menuAction(page, pane.getByRole('button', { name: 'Page actions' }), 'Delete…');
  await dialog.getByRole('heading', { name: 'Delete Packing list?' }).waitFor();
  expect(await dialog.getByText('1 page links here (Weekend); its link turns into broken links.').count()).toBe(1);
  expect(await dialog.getByRole('button', { name: 'Archive instead' }).count()).toBe(1);
  await shoot(page, 'dialog-delete-light');
  await dialog.getByRole('button', { name: 'Delete', exact: true }).click();
  await toast(page, 'Deleted Packing list').waitFor();
  await expect.poll(() => hashOf(page)).toBe('#/notes');

  // Ctrl+Z brings it back and opens it.
  await page.locator('body').click({ position: { x: 700, y: 600 } });
  await page.keyboard.press('Control+z');
  await expect.poll(() => hashOf(page)).toBe('#/notes/packing-list');
  await expect.poll(() => titleField(page).inputValue()).toBe('Packing list');

  // A folder with contents asks with its plan; cancelled, it stays.
  await sidebar.getByRole('button', { name: 'Folders' }).click();
  await menuAction(page, sidebar.getByRole('button', { name: 'Actions for folder Ideas' }), 'Delete…');
  await dialog.getByRole('heading', { name: 'Delete Ideas?' }).waitFor();
  expect(await dialog.getByText('Its 1 note moves to Vault.').count()).toBe(1);
  expect(await dialog.getByText('Nothing is deleted except the folder.').count()).toBe(1);
  await dialog.getByRole('button', { name: 'Cancel' }).click();

  // After a reload everything is where it was left.
  await page.reload();
  await page.getByRole('main', { name: 'Your space' }).waitFor();
  await expect.poll(() => titleField(page).inputValue()).toBe('Packing list');
  await page.evaluate(() => {
    location.hash = '#/notes?library=all';
  });
  await expect
    .poll(() => pane.getByRole('list', { name: 'All documents' }).getByRole('link').allTextContents())
    .toEqual(expect.arrayContaining(['FILEPacking listOther · 0 files', 'FILEWeekendOther · 0 files']));
  await sidebar.getByRole('button', { name: 'Folders' }).click();
  expect(await tree.getByRole('link').allTextContents()).toEqual(['Vault1', 'Ideas1', 'Trips0']);

  // The dark theme, then a phone-sized window.
  await page.getByRole('button', { name: 'Switch colour theme' }).click();
  await expect.poll(() => page.evaluate(() => document.documentElement.dataset.theme)).toBe('dark');
  await shoot(page, 'library-dark');
  await menuAction(page, sidebar.getByRole('button', { name: 'Actions for folder Ideas' }), 'Rename');
  await shoot(page, 'dialog-rename-dark');
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  await menuAction(page, pane.getByRole('button', { name: 'Actions for Weekend' }), 'Move to…');
  await page.getByRole('dialog', { name: 'Move “Weekend” to…' }).waitFor();
  await shoot(page, 'picker-move-dark');
  await page.keyboard.press('Escape');

  // Narrowed to phone size, the shown sidebar stays open over the pane.
  await page.setViewportSize({ width: 390, height: 760 });
  const toggle = page.getByRole('navigation', { name: 'Application tools' }).getByRole('button', { name: /sidebar$/ });
  await sidebar.getByRole('list', { name: 'Document folders' }).waitFor();
  await shoot(page, 'sidebar-phone-dark');
  await toggle.click();
  await expect.poll(() => sidebar.count()).toBe(0);
  await shoot(page, 'library-phone-dark');
  await page.getByRole('button', { name: 'Switch colour theme' }).click();
  await expect.poll(() => page.evaluate(() => document.documentElement.dataset.theme)).toBe('light');
  await shoot(page, 'library-phone-light');
  await toggle.click();
  await sidebar.getByRole('button', { name: 'Folders' }).click();
  await sidebar.getByRole('list', { name: 'Document folders' }).waitFor();
  await shoot(page, 'sidebar-phone-light');
  // Following a row shows its page: the sidebar over the pane gives way.
  await sidebar.getByRole('link', { name: /^Ideas/ }).click();
  await pane.getByRole('heading', { name: 'Ideas' }).waitFor();
  await expect.poll(() => sidebar.count()).toBe(0);
  await page.setViewportSize({ width: 1200, height: 760 });

  expect(errors).toEqual([]);
  await page.close();
}, 120_000);
