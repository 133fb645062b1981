// Moving todos on the Todos page in Chromium against the built page: a drag
// onto another day's group, "Move to…" from the keyboard, a reorder within a
// group, a refused drop into Overdue, and Escape mid-drag; each change is
// undone again. Screenshots of a drag in progress (ghost, insertion line,
// tag) in both themes go to a temporary folder.

import path from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { builtPageSuite } from './browser.ts';

const suite = builtPageSuite('todos-drag');
const { openWorkspace, shots } = suite;

/** A todo's draggable line by its text. */
const line = (page: Page, text: string): Locator => page.locator('[data-drag-id]').filter({ hasText: text });
/** The texts of a group's lines, in order, by the group's key. */
const groupTexts = (page: Page, key: string): Promise<string[]> =>
  page.locator(`[data-drag-id][data-drop-group="${key}"] .todo-text`).allTextContents();
const header = (page: Page, label: string): Locator =>
  page.locator('[data-drop-anchor]').filter({ has: page.getByText(label, { exact: true }) });
const tag = (page: Page): Locator => page.locator('.dnd-tag');
const toast = (page: Page, text: string | RegExp): Locator => page.locator('.toast').filter({ hasText: text });

/** Adds todos through the quick-add field of the view at `hash`. */
async function addTodos(page: Page, hash: string, texts: readonly string[]): Promise<void> {
  await page.evaluate((h) => {
    location.hash = h;
  }, hash);
  const field = page.getByRole('textbox', { name: 'Add a todo' });
  for (const text of texts) {
    await field.fill(text);
    await field.press('Enter');
    await expect.poll(() => field.inputValue()).toBe('');
  }
}

/** Presses on `from`'s text and moves the pointer in steps to (x, y), leaving the button down. */
async function dragTo(page: Page, from: Locator, x: number, y: number): Promise<void> {
  const box = await from.boundingBox();
  if (box === null) throw new Error('nothing to drag');
  await page.mouse.move(box.x + 40, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + 44, box.y + box.height / 2 + 6, { steps: 3 });
  await page.mouse.move(x, y, { steps: 8 });
}

/** The point just inside the bottom of `target`'s box. */
async function below(target: Locator): Promise<{ x: number; y: number }> {
  const box = await target.boundingBox();
  if (box === null) throw new Error('no box');
  return { x: box.x + 60, y: box.y + box.height - 4 };
}

/** Today: Water plants, Buy milk; Tomorrow: Call roofer; Overdue: Late report. Shown by day in All. */
async function openDayList(hash = '#/todos?g=day'): Promise<Page> {
  const { page, errors } = await openWorkspace('#/todos/today');
  await addTodos(page, '#/todos/today', ['Water plants', 'Buy milk', 'Late report yesterday']);
  await addTodos(page, '#/todos/upcoming', ['Call roofer']);
  await page.evaluate((h) => {
    location.hash = h;
  }, hash);
  await header(page, 'Tomorrow').waitFor();
  expect(await groupTexts(page, 'today')).toEqual(['Water plants', 'Buy milk']);
  expect(errors).toEqual([]);
  return page;
}

describe('dragging todos in the list', () => {
  test('onto another day’s group plans the todo there; undo takes it back', async () => {
    const page = await openDayList();
    const to = await below(line(page, 'Call roofer'));
    await dragTo(page, line(page, 'Buy milk'), to.x, to.y);
    await expect.poll(() => tag(page).textContent()).toMatch(/^Plan for /);
    await page.locator('.dnd-line').waitFor();
    await page.screenshot({ path: path.join(shots, 'drag-light.png') });
    await page.mouse.up();
    await expect.poll(() => groupTexts(page, 'tomorrow')).toEqual(['Call roofer', 'Buy milk']);
    expect(await groupTexts(page, 'today')).toEqual(['Water plants']);

    await page.keyboard.press('Control+z');
    await expect.poll(() => groupTexts(page, 'today')).toEqual(['Water plants', 'Buy milk']);
    expect(await groupTexts(page, 'tomorrow')).toEqual(['Call roofer']);
  });

  test('within its group reorders it; undo restores the order', async () => {
    const page = await openDayList();
    const first = await line(page, 'Water plants').boundingBox();
    if (first === null) throw new Error('no row');
    await dragTo(page, line(page, 'Buy milk'), first.x + 60, first.y + 4);
    await page.locator('.dnd-line').waitFor();
    await page.mouse.up();
    await expect.poll(() => groupTexts(page, 'today')).toEqual(['Buy milk', 'Water plants']);
    await page.keyboard.press('Control+z');
    await expect.poll(() => groupTexts(page, 'today')).toEqual(['Water plants', 'Buy milk']);
  });

  test('into Overdue from Today is refused and nothing changes', async () => {
    const page = await openDayList();
    const to = await below(line(page, 'Late report'));
    await dragTo(page, line(page, 'Water plants'), to.x, to.y);
    await expect.poll(() => tag(page).textContent()).toBe('⊘ This group takes no drops');
    await page.mouse.up();
    await toast(page, 'This group takes no drops').waitFor();
    expect(await groupTexts(page, 'today')).toEqual(['Water plants', 'Buy milk']);
    expect(await groupTexts(page, 'overdue')).toEqual(['Late report']);
  });

  test('Escape mid-drag cancels it and nothing changes', async () => {
    const page = await openDayList();
    const to = await below(line(page, 'Call roofer'));
    await dragTo(page, line(page, 'Buy milk'), to.x, to.y);
    await expect.poll(() => tag(page).textContent()).toMatch(/^Plan for /);
    await page.keyboard.press('Escape');
    await expect.poll(() => page.locator('[data-dnd-live]').textContent()).toBe('Cancelled, back in place');
    await page.mouse.up();
    await page.locator('[data-dnd-ghost]').waitFor({ state: 'detached' });
    expect(await groupTexts(page, 'today')).toEqual(['Water plants', 'Buy milk']);
    expect(await groupTexts(page, 'tomorrow')).toEqual(['Call roofer']);
  });
});

describe('Move to… from the keyboard', () => {
  test('m on a row lists the targets and moves the todo to the picked day; undo takes it back', async () => {
    const page = await openDayList();
    await line(page, 'Call roofer').locator('[data-todo]').focus();
    await page.keyboard.press('m');
    const menu = page.getByRole('menu', { name: 'Move Call roofer to…' });
    await menu.waitFor();
    expect(await menu.locator('.menu-group').allTextContents()).toEqual(['Projects', 'When']);
    const noProject = menu.getByRole('menuitem', { name: 'No project' });
    expect(await noProject.getAttribute('aria-disabled')).toBe('true');
    expect(await noProject.getAttribute('data-tooltip')).toBe('Already there');
    await page.keyboard.type('Tod');
    await menu.getByRole('menuitem', { name: 'Today' }).click();
    await expect.poll(() => groupTexts(page, 'today')).toEqual(['Water plants', 'Buy milk', 'Call roofer']);
    await page.keyboard.press('Control+z');
    await expect.poll(() => groupTexts(page, 'tomorrow')).toEqual(['Call roofer']);
  });
});

describe('a drag in progress', () => {
  test('in the dark theme shows the ghost, the insertion line and the tag', async () => {
    const page = await openDayList();
    await page.getByRole('button', { name: 'Switch colour theme' }).click();
    await expect.poll(() => page.evaluate(() => document.documentElement.dataset.theme)).toBe('dark');
    const to = await below(line(page, 'Call roofer'));
    await dragTo(page, line(page, 'Buy milk'), to.x, to.y);
    await expect.poll(() => tag(page).textContent()).toMatch(/^Plan for /);
    await page.locator('.dnd-line').waitFor();
    await page.screenshot({ path: path.join(shots, 'drag-dark.png') });
    await page.mouse.up();
    await expect.poll(() => groupTexts(page, 'tomorrow')).toEqual(['Call roofer', 'Buy milk']);
  });
});
