// The Todos page's filter bar in Chromium against the built page, as its
// owner uses it: f opens "Filter by…" and Status › Waiting narrows the list
// and writes the address; a quick filter replaces it; Back restores it; /
// searches with a count, marking the matches; Backspace on a chip removes it; a pasted address
// with a clause the page does not know shows it as such. Screenshots of the
// bar in both themes at desktop and phone width go to a temporary folder.

import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { builtPageSuite } from './browser.ts';

const suite = builtPageSuite('todos-filter');
const { openWorkspace, shots } = suite;

const hashOf = (page: Page) => page.evaluate(() => decodeURIComponent(location.hash));
const quickAdd = (page: Page) => page.getByRole('textbox', { name: 'Add a todo' });
const rows = (page: Page) => page.locator('.todos-page [data-todo]');
const rowTexts = (page: Page) => rows(page).locator('.todo-text').allTextContents();
const bar = (page: Page) => page.getByRole('toolbar', { name: 'Filters' });
const layout = (page: Page, name: 'List' | 'Board') =>
  page.getByRole('radiogroup', { name: 'Layout' }).getByRole('radio', { name });
const chips = (page: Page) => bar(page).locator('[data-chip]').allTextContents();

/** Three todos, one for today and (where there is a board) one waiting. */
async function seed(page: Page, waiting = true): Promise<void> {
  await page.getByText('No open todos.').waitFor();
  for (const text of ['Call roofer', 'Order tiles', 'Buy paint today']) {
    await quickAdd(page).fill(text);
    await quickAdd(page).press('Enter');
    await expect.poll(() => quickAdd(page).inputValue()).toBe('');
  }
  await expect.poll(() => rows(page).count()).toBe(3);
  if (!waiting) return;
  // Waiting, through "Move to…" on the board.
  await layout(page, 'Board').click();
  await page.getByRole('region', { name: 'Waiting' }).waitFor();
  await rows(page).filter({ hasText: 'Order tiles' }).focus();
  await page.keyboard.press('m');
  await page.getByRole('menu').getByText('Waiting', { exact: true }).click();
  await page.getByRole('region', { name: 'Waiting' }).getByText('Order tiles').waitFor();
  await layout(page, 'List').click();
  await page.getByRole('treegrid', { name: 'Todos' }).waitFor();
}

describe('the filter bar', () => {
  test('f and Status › Waiting, a quick filter, Back, / search, Backspace on a chip, an unknown clause', async () => {
    const { page, errors } = await openWorkspace('#/todos');
    await seed(page);
    expect((await rowTexts(page)).sort()).toEqual(['Buy paint', 'Call roofer', 'Order tiles']);

    // f opens "Filter by…"; typing finds the option under its field.
    await page.keyboard.press('f');
    const filterBy = page.getByRole('menu', { name: 'Filter by…' });
    await filterBy.waitFor();
    await page.keyboard.type('waiting');
    await filterBy.getByText('Status › Waiting').waitFor();
    await page.keyboard.press('Enter');
    await expect.poll(() => rowTexts(page)).toEqual(['Order tiles']);
    expect(await hashOf(page)).toBe('#/todos?f=status:waiting');
    // status:waiting is the quick filter "Waiting", shown pressed rather than as a chip.
    await expect
      .poll(() =>
        bar(page)
          .getByRole('button', { name: /^Waiting/ })
          .getAttribute('aria-pressed'),
      )
      .toBe('true');
    expect(await chips(page)).toEqual([]);
    await expect
      .poll(() =>
        bar(page)
          .getByRole('button', { name: /^Filter/ })
          .textContent(),
      )
      .toBe('Filter · 1');

    // A quick filter replaces the one that is on; its count is shown.
    const todayQuick = bar(page).getByRole('button', { name: /^Today/ });
    await expect.poll(() => todayQuick.textContent()).toBe('Today 1');
    await todayQuick.click();
    await expect.poll(() => rowTexts(page)).toEqual(['Buy paint']);
    expect(await hashOf(page)).toBe('#/todos?f=day:today');

    // Back in history brings the previous filter back.
    await page.goBack();
    await expect.poll(() => hashOf(page)).toBe('#/todos?f=status:waiting');
    await expect.poll(() => rowTexts(page)).toEqual(['Order tiles']);

    // / opens the search; the count reads against the filter's rows.
    await bar(page).getByRole('button', { name: 'Clear' }).click();
    await expect.poll(() => rows(page).count()).toBe(3);
    await bar(page)
      .getByRole('button', { name: /^Filter/ })
      .focus();
    await page.keyboard.press('/');
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.getAttribute('aria-label')))
      .toBe('Search in list');
    await page.keyboard.type('PAI');
    await expect.poll(() => rowTexts(page)).toEqual(['Buy paint']);
    await bar(page).getByText('1 of 3').waitFor();
    // The match is marked in the row's title.
    await expect.poll(() => page.evaluate(() => CSS.highlights.get('todos-search')?.size ?? 0)).toBe(1);
    // A search that leaves nothing says so and offers its way out.
    await page.keyboard.type('x');
    await page.getByText('No todos match “PAIx”.').waitFor();
    await page.getByRole('button', { name: 'Clear search' }).click();
    await expect.poll(() => rows(page).count()).toBe(3);

    // Backspace on a chip removes its clause and empties the address.
    await page.evaluate(() => {
      location.hash = '#/todos?f=status:todo,doing';
    });
    await expect.poll(() => chips(page)).toEqual(['Status is To do, Doing']);
    await expect.poll(() => rowTexts(page)).toEqual(expect.arrayContaining(['Call roofer', 'Buy paint']));
    expect(await rows(page).count()).toBe(2);
    await bar(page).locator('[data-chip]').first().focus();
    await page.keyboard.press('Backspace');
    await expect.poll(() => hashOf(page)).toBe('#/todos');
    await expect.poll(() => rows(page).count()).toBe(3);
    expect(await chips(page)).toEqual([]);

    // A pasted address with a clause the page does not know: shown, ignored.
    await page.evaluate(() => {
      location.hash = '#/todos?f=colour:red;status:waiting';
    });
    await expect.poll(() => chips(page)).toEqual(['unknown: colour:red']);
    await expect.poll(() => rowTexts(page)).toEqual(['Order tiles']);

    // "Between…" reads one or two dates; what it cannot read asks again, saying why.
    await bar(page).getByRole('button', { name: 'Clear' }).click();
    await expect.poll(() => rows(page).count()).toBe(3);
    await bar(page)
      .getByRole('button', { name: /^Filter/ })
      .click();
    await page.getByRole('menu', { name: 'Filter by…' }).getByText('When', { exact: true }).click();
    await page.getByRole('menu', { name: 'When' }).getByText('Between…').click();
    const dialog = page.getByRole('alertdialog', { name: 'When between' });
    await dialog.getByRole('textbox', { name: 'From – to' }).fill('soon');
    await dialog.getByRole('button', { name: 'Done' }).click();
    await dialog.getByText('Type one or two dates, like 1. 10. – 31. 10.').waitFor();
    expect(await dialog.getByRole('textbox', { name: 'From – to' }).inputValue()).toBe('soon');
    await dialog.getByRole('textbox', { name: 'From – to' }).fill('today – +7d');
    await dialog.getByRole('button', { name: 'Done' }).click();
    await expect.poll(() => rowTexts(page)).toEqual(['Buy paint']);
    expect(await hashOf(page)).toMatch(/^#\/todos\?f=day:\d{4}-\d\d-\d\d\.\.\d{4}-\d\d-\d\d$/);
    expect(errors).toEqual([]);
  });
});

describe('screenshots', () => {
  for (const [width, height, size] of [
    [1200, 760, 'desktop'],
    [390, 760, 'phone'],
  ] as const) {
    test(`the bar with chips in both themes, ${size}`, async () => {
      const { page, errors } = await openWorkspace('#/todos', { width, height });
      await seed(page, size === 'desktop');
      await page.evaluate(() => {
        location.hash = '#/todos?f=status:todo,doing,waiting;day:this-week..;reminder:no;colour:red';
      });
      await expect.poll(() => chips(page).then((c) => c.length)).toBe(4);
      for (const theme of ['light', 'dark']) {
        if (theme === 'dark') {
          await page.getByRole('button', { name: 'Switch colour theme' }).click();
          await expect.poll(() => page.evaluate(() => document.documentElement.dataset.theme)).toBe('dark');
        }
        await page.screenshot({ path: path.join(shots, `filter-${size}-${theme}.png`) });
      }
      // "Filter by…" while searching: the fields and the options under their field.
      await bar(page)
        .getByRole('button', { name: /^Filter/ })
        .click();
      await page.keyboard.type('wa');
      await page.getByRole('menu', { name: 'Filter by…' }).getByText('Status › Waiting').waitFor();
      await page.screenshot({ path: path.join(shots, `filter-menu-${size}-dark.png`) });
      expect(errors).toEqual([]);
    });
  }
});
