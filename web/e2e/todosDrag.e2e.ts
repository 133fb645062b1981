// Moving todos on the Todos page in Chromium against the built page: a drag
// onto another day's group, "Move to…" from the keyboard, a reorder within a
// group, a refused drop into Overdue, and Escape mid-drag; each change is
// undone again. Screenshots of a drag in progress (ghost, insertion line,
// tag) in both themes go to a temporary folder.

import path from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { builtPageSuite } from './browser.ts';
import { addTodos, groupTexts, header, line, toast } from './todoLines.ts';

const suite = builtPageSuite('todos-drag');
const { openWorkspace, shots } = suite;

const tag = (page: Page): Locator => page.locator('.dnd-tag');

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

/** A day five days before today, as the quick-add field reads it. */
function pastDay(): string {
  return new Date(Date.now() - 5 * 86_400_000).toISOString().slice(0, 10);
}

/** Today: Buy milk, Water plants (the newest first); Tomorrow: Call roofer; Overdue: Late report. Shown by day in All. */
async function openDayList(hash = '#/todos?g=day'): Promise<Page> {
  const { page, errors } = await openWorkspace('#/todos/today');
  await addTodos(page, '#/todos/today', ['Water plants', 'Buy milk', `Late report ${pastDay()}`]);
  await addTodos(page, '#/todos/upcoming', ['Call roofer']);
  await page.evaluate((h) => {
    location.hash = h;
  }, hash);
  await header(page, 'Tomorrow').waitFor();
  expect(await groupTexts(page, 'today')).toEqual(['Buy milk', 'Water plants']);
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
    await expect.poll(() => groupTexts(page, 'today')).toEqual(['Buy milk', 'Water plants']);
    expect(await groupTexts(page, 'tomorrow')).toEqual(['Call roofer']);
  });

  test('within its group reorders it; undo restores the order', async () => {
    const page = await openDayList();
    const first = await line(page, 'Buy milk').boundingBox();
    if (first === null) throw new Error('no row');
    await dragTo(page, line(page, 'Water plants'), first.x + 60, first.y + 4);
    await page.locator('.dnd-line').waitFor();
    await page.mouse.up();
    await expect.poll(() => groupTexts(page, 'today')).toEqual(['Water plants', 'Buy milk']);
    await page.keyboard.press('Control+z');
    await expect.poll(() => groupTexts(page, 'today')).toEqual(['Buy milk', 'Water plants']);
  });

  test('into Overdue from Today is refused and nothing changes', async () => {
    const page = await openDayList();
    const to = await below(line(page, 'Late report'));
    await dragTo(page, line(page, 'Water plants'), to.x, to.y);
    await expect.poll(() => tag(page).textContent()).toBe('⊘ This group takes no drops');
    await page.mouse.up();
    await toast(page, 'This group takes no drops').waitFor();
    expect(await groupTexts(page, 'today')).toEqual(['Buy milk', 'Water plants']);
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
    expect(await groupTexts(page, 'today')).toEqual(['Buy milk', 'Water plants']);
    expect(await groupTexts(page, 'tomorrow')).toEqual(['Call roofer']);
  });
});

describe('dragging onto the board and the navigation', () => {
  test('a card dropped on another column takes its status; undo takes it back', async () => {
    const page = await openDayList();
    await page.getByRole('radio', { name: 'Board' }).click();
    const doing = page.locator('[data-drop="todos.column"][data-drop-key="status:doing"]');
    await doing.waitFor();
    const box = await doing.boundingBox();
    if (box === null) throw new Error('no column');
    await dragTo(page, line(page, 'Buy milk'), box.x + box.width / 2, box.y + 60);
    await expect.poll(() => tag(page).textContent()).toBe('Move to Doing');
    await page.mouse.up();
    // A card's label starts with its text and goes on with its details.
    const named = async (key: string) => (await groupTexts(page, key)).map((label) => label.startsWith('Buy milk'));
    await expect.poll(() => named('doing')).toEqual([true]);
    await page.keyboard.press('Control+z');
    await expect.poll(() => named('todo')).toContain(true);
    expect(await groupTexts(page, 'doing')).toEqual([]);
  });

  test('a row dropped on Anytime loses its date; another view refuses with its reason', async () => {
    const page = await openDayList();
    const upcoming = page.locator('[data-drop-key="nav:upcoming"]');
    const box = await upcoming.boundingBox();
    if (box === null) throw new Error('no entry');
    await dragTo(page, line(page, 'Water plants'), box.x + 40, box.y + box.height / 2);
    await expect.poll(() => tag(page).textContent()).toBe('⊘ Drop on a project, Today or Anytime');
    const anytime = await page.locator('[data-drop-key="nav:anytime"]').boundingBox();
    if (anytime === null) throw new Error('no entry');
    await page.mouse.move(anytime.x + 40, anytime.y + anytime.height / 2, { steps: 4 });
    await expect.poll(() => tag(page).textContent()).toBe('No date');
    await page.mouse.up();
    await expect.poll(() => groupTexts(page, 'nodate')).toEqual(['Water plants']);
    await page.keyboard.press('Control+z');
    await expect.poll(() => groupTexts(page, 'today')).toEqual(['Buy milk', 'Water plants']);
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
    await expect.poll(() => groupTexts(page, 'today')).toContain('Call roofer');
    await page.keyboard.press('Control+z');
    await expect.poll(() => groupTexts(page, 'tomorrow')).toEqual(['Call roofer']);
  });
});

describe('a drag in progress', () => {
  test('at phone width shows the ghost and the tag over the list', async () => {
    const { page } = await openWorkspace('#/todos/today', { width: 390, height: 780 });
    await addTodos(page, '#/todos/today', ['Water plants', 'Buy milk']);
    await addTodos(page, '#/todos/upcoming', ['Call roofer']);
    await page.evaluate(() => {
      location.hash = '#/todos?g=day';
    });
    await header(page, 'Tomorrow').waitFor();
    const to = await below(line(page, 'Call roofer'));
    await dragTo(page, line(page, 'Buy milk'), to.x, to.y);
    await expect.poll(() => tag(page).textContent()).toMatch(/^Plan for /);
    await page.screenshot({ path: path.join(shots, 'drag-phone.png') });
    await page.keyboard.press('Escape');
    await page.mouse.up();
  });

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
