// Selecting todos on the Todos page in Chromium against the built page, as
// their owner does it: x and Shift+Down select two todos of Today and the bulk
// bar's "Set day…" plans both for tomorrow as one change; two selected todos
// dragged onto Tomorrow move together; h opens "Snooze" on a row; a card's
// menu deletes its todo. Each change is undone again. Screenshots of the bulk
// bar and the menus in both themes at desktop and phone width go to a
// temporary folder.

import path from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { builtPageSuite } from './browser.ts';
import { addTodos, groupTexts, header, line, toast } from './todoLines.ts';

const suite = builtPageSuite('todos-select');
const { openWorkspace, shots } = suite;

const rows = (page: Page) => page.locator('.todos-page [data-todo]');
const row = (page: Page, text: string): Locator => page.locator(`.todos-page [data-todo][aria-label^="${text}"]`);
const bar = (page: Page): Locator => page.getByRole('toolbar', { name: 'Selection' });
const live = (page: Page) => page.locator('[data-dnd-live]').textContent();
const selectedTexts = (page: Page): Promise<string[]> =>
  page
    .locator('.todos-page [data-todo][data-selected]')
    .evaluateAll((els) => els.map((el) => el.getAttribute('aria-label') ?? ''));
const focusedText = (page: Page) =>
  page.evaluate(() => document.activeElement?.closest('[data-todo]')?.getAttribute('aria-label') ?? null);

/** Today holds Buy milk and Water plants (the newest first), Tomorrow Call roofer; the view at `hash` shows them. */
async function openDays(hash: string, viewport?: { width: number; height: number }): Promise<Page> {
  const { page, errors } = await openWorkspace('#/todos/today', viewport);
  await addTodos(page, '#/todos/today', ['Water plants', 'Buy milk']);
  await addTodos(page, '#/todos/upcoming', ['Call roofer']);
  await page.evaluate((h) => {
    location.hash = h;
  }, hash);
  await row(page, 'Buy milk').waitFor();
  expect(errors).toEqual([]);
  return page;
}

describe('selecting with the keyboard', () => {
  test('x and Shift+Down select two todos; Set day… plans both for tomorrow as one change; undo brings both back', async () => {
    const page = await openDays('#/todos/today');
    await expect.poll(() => rows(page).locator('.todo-text').allTextContents()).toEqual(['Buy milk', 'Water plants']);
    await page.keyboard.press('j');
    await expect.poll(() => focusedText(page)).toBe('Buy milk');
    await page.keyboard.press('x');
    await expect.poll(() => live(page)).toBe('1 selected');
    await page.keyboard.press('Shift+ArrowDown');
    await expect.poll(() => live(page)).toBe('2 selected');
    await expect.poll(() => focusedText(page)).toBe('Water plants');
    expect(await selectedTexts(page)).toEqual(['Buy milk', 'Water plants']);
    await expect.poll(() => bar(page).locator('.bulk-count').textContent()).toBe('2 selected');

    await bar(page).getByRole('button', { name: 'Set day…' }).click();
    const picker = page.getByRole('dialog', { name: 'Set day' });
    await picker.waitFor();
    await page.keyboard.type('tomorrow');
    await page.keyboard.press('Enter');
    await toast(page, 'Planned 2 todos').waitFor();
    await page.getByText('Nothing for today.').waitFor();

    // One undo takes the one change back: both are in Today again.
    await page.keyboard.press('Control+z');
    await expect.poll(() => rows(page).locator('.todo-text').allTextContents()).toEqual(['Buy milk', 'Water plants']);

    // Escape clears the selection and says so.
    await rows(page).first().focus();
    await page.keyboard.press('Escape');
    await expect.poll(() => live(page)).toBe('Selection cleared');
    await bar(page).waitFor({ state: 'detached' });
  });

  test('the menu of a selected row is the selection’s; Mod+A selects every row', async () => {
    const page = await openDays('#/todos?g=day');
    await row(page, 'Buy milk').click({ modifiers: ['ControlOrMeta'] });
    await row(page, 'Call roofer').click({ modifiers: ['ControlOrMeta'] });
    await expect.poll(() => selectedTexts(page)).toEqual(['Buy milk', 'Call roofer']);
    await row(page, 'Buy milk').click({ button: 'right' });
    const menu = page.getByRole('menu', { name: '2 selected' });
    await menu.waitFor();
    expect(await menu.getByRole('menuitem').allTextContents()).toEqual([
      expect.stringContaining('Done'),
      'Set day…',
      'Status',
      'Move to project…',
      expect.stringContaining('Select all 3'),
      expect.stringContaining('Clear selection'),
      'Delete',
    ]);
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
    await row(page, 'Buy milk').focus();
    await page.keyboard.press('ControlOrMeta+a');
    await expect.poll(() => live(page)).toBe('3 selected');
    await expect.poll(() => selectedTexts(page)).toEqual(['Buy milk', 'Water plants', 'Call roofer']);
  });
});

describe('a dangerous action on hidden rows', () => {
  test('Delete asks first when selected rows sit in a collapsed group; one undo brings all back', async () => {
    const page = await openDays('#/todos?g=day');
    await row(page, 'Buy milk').click({ modifiers: ['ControlOrMeta'] });
    await row(page, 'Water plants').click({ modifiers: ['ControlOrMeta'] });
    await page.getByRole('button', { name: 'Collapse Today' }).click();
    await expect.poll(() => bar(page).locator('.bulk-count').textContent()).toBe('2 selected · 2 hidden');
    await bar(page).getByRole('button', { name: 'More actions' }).click();
    await page.getByRole('menu', { name: '2 selected' }).getByRole('menuitem', { name: 'Delete' }).click();
    const dialog = page.getByRole('alertdialog');
    await dialog.getByText('Delete 2 todos, including 2 hidden by the filter?').waitFor();
    await dialog.getByText('Undo brings them back.').waitFor();
    await dialog.getByRole('button', { name: 'Delete 2' }).click();
    await toast(page, 'Deleted 2 todos').waitFor();
    // A dangerous action clears the selection once done.
    await bar(page).waitFor({ state: 'detached' });
    await page.keyboard.press('Control+z');
    await page.getByRole('button', { name: 'Expand Today' }).click();
    await expect.poll(() => groupTexts(page, 'today')).toEqual(['Buy milk', 'Water plants']);
  });
});

describe('dragging a selection', () => {
  test('two selected todos dragged onto Tomorrow move together as one change; undo brings both back', async () => {
    const page = await openDays('#/todos?g=day');
    await header(page, 'Tomorrow').waitFor();
    await row(page, 'Buy milk').click({ modifiers: ['ControlOrMeta'] });
    await row(page, 'Water plants').click({ modifiers: ['Shift'] });
    await expect.poll(() => selectedTexts(page)).toEqual(['Buy milk', 'Water plants']);

    const from = await line(page, 'Water plants').boundingBox();
    const to = await line(page, 'Call roofer').boundingBox();
    if (from === null || to === null) throw new Error('no rows');
    // Pressed on the text: the boxes at the start of a row are controls, which never drag.
    await page.mouse.move(from.x + 120, from.y + from.height / 2);
    await page.mouse.down();
    await page.mouse.move(from.x + 124, from.y + from.height / 2 + 6, { steps: 3 });
    await page.mouse.move(to.x + 60, to.y + to.height - 4, { steps: 8 });
    await expect.poll(() => page.locator('.dnd-badge').textContent()).toBe('2 todos');
    await expect.poll(() => page.locator('.dnd-tag').textContent()).toMatch(/^Plan for /);
    await page.mouse.up();
    await toast(page, /^Planned 2 todos · /).waitFor();
    await expect.poll(() => groupTexts(page, 'tomorrow')).toEqual(['Call roofer', 'Buy milk', 'Water plants']);

    await page.keyboard.press('Control+z');
    await expect.poll(() => groupTexts(page, 'today')).toEqual(['Buy milk', 'Water plants']);
    expect(await groupTexts(page, 'tomorrow')).toEqual(['Call roofer']);
  });
});

describe('the menus of one todo', () => {
  test('h on a row opens Snooze; its Pick… asks for the day; the row menu lists the page’s entries', async () => {
    const page = await openDays('#/todos/today');
    await row(page, 'Buy milk').focus();
    await page.keyboard.press('h');
    const snooze = page.getByRole('menu', { name: 'Snooze' });
    await snooze.waitFor();
    expect(await snooze.getByRole('menuitem').allTextContents()).toEqual(['Tomorrow 09:00', 'Next week', 'Pick…']);
    await snooze.getByRole('menuitem', { name: 'Pick…' }).click();
    await page.getByRole('dialog', { name: 'Snooze until' }).waitFor();
    await page.keyboard.type('tomorrow');
    await page.keyboard.press('Enter');
    await toast(page, 'Snoozed until tomorrow 09:00').waitFor();

    await row(page, 'Water plants').focus();
    await page.keyboard.press('.');
    const menu = page.getByRole('menu', { name: 'Todo' });
    await menu.waitFor();
    const labels = await menu
      .locator('[role="menuitem"], [role="menuitemcheckbox"], [role="menuitemradio"]')
      .allTextContents();
    // Each label followed by its key, where it has one.
    expect(labels).toEqual(
      expect.arrayContaining([
        'When…w',
        'To do',
        'Doing',
        'Waiting',
        'Done',
        'Project…',
        'Snooze…h',
        'Selectx',
        'Move to…m',
      ]),
    );
    await page.keyboard.press('Escape');
  });

  test('Delete from a card’s menu deletes the todo; undo brings it back', async () => {
    const page = await openDays('#/todos/today');
    await page.getByRole('radio', { name: 'Board' }).click();
    const card = page.locator('.todo-card[aria-label^="Buy milk"]');
    await card.waitFor();
    await card.click({ button: 'right' });
    const menu = page.getByRole('menu', { name: 'Card' });
    await menu.waitFor();
    await menu.getByRole('menuitem', { name: /^Delete/ }).click();
    await toast(page, 'Deleted Buy milk').waitFor();
    await card.waitFor({ state: 'detached' });
    await page.keyboard.press('Control+z');
    await card.waitFor();
  });

  test('keys on a card: e renames it in place, x selects it, . opens its menu', async () => {
    const page = await openDays('#/todos/today');
    await page.getByRole('radio', { name: 'Board' }).click();
    const card = page.locator('.todo-card[aria-label^="Buy milk"]');
    await card.focus();
    await page.keyboard.press('e');
    const field = card.getByRole('textbox', { name: 'Todo' });
    await field.waitFor();
    await field.fill('Buy oat milk');
    await page.keyboard.press('Enter');
    const renamed = page.locator('.todo-card[aria-label^="Buy oat milk"]');
    await renamed.waitFor();
    await expect.poll(() => focusedText(page)).toMatch(/^Buy oat milk/);
    await page.keyboard.press('x');
    await expect.poll(() => renamed.getAttribute('data-selected')).toBe('');
    await page.keyboard.press('.');
    // One selected card is not a selection of several: its own menu opens.
    await page.getByRole('menu', { name: 'Card' }).waitFor();
    await page.keyboard.press('Escape');
  });
});

describe('screenshots', () => {
  for (const [width, height, size] of [
    [1200, 760, 'desktop'],
    [390, 760, 'phone'],
  ] as const) {
    test(`the bulk bar and the menus in both themes, ${size}`, async () => {
      const page = await openDays('#/todos?g=day', { width, height });
      await row(page, 'Buy milk').focus();
      await page.keyboard.press('x');
      await page.keyboard.press('Shift+ArrowDown');
      await bar(page).waitFor();
      for (const theme of ['light', 'dark']) {
        if (theme === 'dark') {
          await page.getByRole('button', { name: 'Switch colour theme' }).click();
          await expect.poll(() => page.evaluate(() => document.documentElement.dataset.theme)).toBe('dark');
        }
        await page.screenshot({ path: path.join(shots, `bar-${size}-${theme}.png`) });
        await bar(page).getByRole('button', { name: 'More actions' }).click();
        const more = page.getByRole('menu', { name: '2 selected' });
        await more.waitFor();
        await page.screenshot({ path: path.join(shots, `bulk-menu-${size}-${theme}.png`) });
        await page.keyboard.press('Escape');
        await more.waitFor({ state: 'detached' });
        await row(page, 'Call roofer').click({ button: 'right' });
        const menu = page.getByRole('menu', { name: 'Todo' });
        await menu.waitFor();
        await page.screenshot({ path: path.join(shots, `todo-menu-${size}-${theme}.png`) });
        await page.keyboard.press('Escape');
        await menu.waitFor({ state: 'detached' });
        if (size === 'desktop') {
          await page.getByRole('radio', { name: 'Board' }).click();
          await page.locator('.todo-card[aria-label^="Call roofer"]').click({ button: 'right' });
          const cardMenu = page.getByRole('menu', { name: 'Card' });
          await cardMenu.waitFor();
          await page.screenshot({ path: path.join(shots, `card-menu-${size}-${theme}.png`) });
          await page.keyboard.press('Escape');
          await cardMenu.waitFor({ state: 'detached' });
          await page.getByRole('radio', { name: 'List' }).click();
        }
      }
    });
  }
});
