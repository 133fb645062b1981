// The Todos page in Chromium against the built page, as its owner uses it:
// first with the keyboard only, then with the pointer. A todo typed into the
// quick-add field with its day, time and repeat in words shows them; the list
// and the board switch; a todo moves down its group; a repeating todo ticked
// off is followed by its next one; each step is undone. Screenshots of the
// list and the board in both themes at desktop and phone width go to a
// temporary folder.

import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { builtPageSuite } from './browser.ts';

const suite = builtPageSuite('todos');
const { openWorkspace, shots } = suite;

const hashOf = (page: Page) => page.evaluate(() => location.hash);
const quickAdd = (page: Page) => page.getByRole('textbox', { name: 'Add a todo' });
const rows = (page: Page) => page.locator('.todos-page [data-todo]');
const rowTexts = (page: Page) => rows(page).locator('.todo-text').allTextContents();
const layoutRadio = (page: Page, name: 'List' | 'Board') =>
  page.getByRole('radiogroup', { name: 'Layout' }).getByRole('radio', { name });

/** Today and tomorrow as the page's clock reads them (Europe/Ljubljana wall time). */
async function days(page: Page): Promise<{ today: string; tomorrow: string }> {
  return page.evaluate(() => {
    const fmt = (d: Date) => d.toLocaleDateString('sv-SE', { timeZone: 'Europe/Ljubljana' });
    const now = new Date();
    return { today: fmt(now), tomorrow: fmt(new Date(now.getTime() + 86_400_000)) };
  });
}

/** Adds todos through the quick-add field with the keyboard, waiting for each to show. */
async function addByKeys(page: Page, texts: readonly string[]): Promise<void> {
  for (const text of texts) {
    await page.keyboard.press('n');
    await expect.poll(() => page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Add a todo');
    await page.keyboard.type(text);
    await page.keyboard.press('Enter');
    await expect.poll(() => quickAdd(page).inputValue()).toBe('');
    await page.keyboard.press('Escape');
  }
}

/** The day label of the row with this text ("Tomorrow 09:00"). */
const dayOf = (page: Page, text: string) =>
  rows(page).filter({ hasText: text }).first().locator('.todo-day').textContent();

/** The short date ("24. 12.") of the day a number of days after `day`. */
function shortDateAfter(day: string, days: number): string {
  const at = new Date(`${day}T12:00:00Z`);
  at.setUTCDate(at.getUTCDate() + days);
  return `${String(at.getUTCDate())}. ${String(at.getUTCMonth() + 1)}.`;
}

const focusedText = (page: Page) =>
  page.evaluate(() => document.activeElement?.closest('[data-todo]')?.querySelector('.todo-text')?.textContent ?? null);

describe('the Todos page with the keyboard', () => {
  test('quick add reads day, time and repeat; list and board; move down; a repeating todo goes on; each undone', async () => {
    const { page, errors } = await openWorkspace('#/todos/anytime');
    await page.getByRole('heading', { name: 'Anytime' }).waitFor();
    // The empty state of the view, with its way out.
    await page.getByText('Every todo has a day.').waitFor();

    await page.evaluate(() => {
      location.hash = '#/todos';
    });
    await page.getByText('No open todos.').waitFor();
    const { tomorrow } = await days(page);

    // Quick add reads the day, the time and the repeat from the words.
    await addByKeys(page, ['Call Ana tomorrow 9:00 every week']);
    const ana = rows(page).filter({ hasText: 'Call Ana' });
    await ana.waitFor();
    expect(await ana.locator('.todo-text').textContent()).toBe('Call Ana');
    expect(await ana.locator('.todo-day').textContent()).toBe('Tomorrow 09:00');
    // The weekly repeat shows when the todo is done: its next one comes a week later (below).

    // A new todo goes to the top of its group.
    await addByKeys(page, ['Buy paint', 'Fix gate']);
    await expect.poll(() => rowTexts(page)).toEqual(['Fix gate', 'Buy paint', 'Call Ana']);

    // j focuses the first row; j and k walk the rows.
    await page.keyboard.press('j');
    await expect.poll(() => focusedText(page)).toBe('Fix gate');
    await page.keyboard.press('j');
    await expect.poll(() => focusedText(page)).toBe('Buy paint');
    // w opens the When picker of the focused todo; Escape closes it and the page's keys work again.
    await page.keyboard.press('w');
    await page.getByRole('dialog', { name: 'When: Buy paint' }).waitFor();
    await page.keyboard.press('Escape');
    await expect.poll(() => page.getByRole('dialog', { name: 'When: Buy paint' }).count()).toBe(0);
    await expect.poll(() => focusedText(page)).toBe('Buy paint');

    // 2 shows the board, 1 the list again; the choice is kept for the view.
    await page.keyboard.press('2');
    await page.getByRole('region', { name: 'To do' }).waitFor();
    expect(await layoutRadio(page, 'Board').getAttribute('aria-checked')).toBe('true');
    await page.getByRole('region', { name: 'Doing' }).getByText('Nothing in progress').waitFor();
    await page.keyboard.press('1');
    await page.getByRole('treegrid', { name: 'Todos' }).waitFor();
    expect(await layoutRadio(page, 'List').getAttribute('aria-checked')).toBe('true');

    // Alt+Down moves the focused todo below the next one of its group.
    await page.keyboard.press('j');
    await expect.poll(() => focusedText(page)).toBe('Fix gate');
    await page.keyboard.press('Alt+ArrowDown');
    await expect.poll(() => rowTexts(page)).toEqual(['Buy paint', 'Fix gate', 'Call Ana']);
    await expect.poll(() => focusedText(page)).toBe('Fix gate');
    // Alt+Shift+Down sends it to the bottom of its group.
    await page.keyboard.press('Alt+Shift+ArrowDown');
    await expect.poll(() => rowTexts(page)).toEqual(['Buy paint', 'Call Ana', 'Fix gate']);
    // Undo takes each move back.
    await page.keyboard.press('Control+z');
    await expect.poll(() => rowTexts(page)).toEqual(['Buy paint', 'Fix gate', 'Call Ana']);
    await page.keyboard.press('Control+z');
    await expect.poll(() => rowTexts(page)).toEqual(['Fix gate', 'Buy paint', 'Call Ana']);

    // d completes the repeating todo; its next one takes its place a week on.
    await page.keyboard.press('j');
    await page.keyboard.press('j');
    await page.keyboard.press('j');
    await expect.poll(() => focusedText(page)).toBe('Call Ana');
    await page.keyboard.press('d');
    await expect.poll(() => dayOf(page, 'Call Ana')).not.toBe('Tomorrow 09:00');
    expect(await rows(page).filter({ hasText: 'Call Ana' }).count()).toBe(1);
    const next = (await dayOf(page, 'Call Ana')) ?? '';
    expect(next).toContain(shortDateAfter(tomorrow, 7));
    expect(next).toMatch(/ 09:00$/);
    await page.keyboard.press('Control+z');
    await expect.poll(() => dayOf(page, 'Call Ana')).toBe('Tomorrow 09:00');

    // Undo the three additions, newest first.
    for (const left of [['Buy paint', 'Call Ana'], ['Call Ana'], []]) {
      await page.keyboard.press('Control+z');
      await expect.poll(() => rowTexts(page)).toEqual(left);
    }
    await page.getByText('No open todos.').waitFor();
    expect(errors).toEqual([]);
  });
});

describe('the Todos page with the pointer', () => {
  test('addresses that name nothing show All with their notice; layout and views by pointer', async () => {
    const { page, errors } = await openWorkspace('#/todos/p/attic');
    await page.getByRole('status').filter({ hasText: "There's no project ‘attic’. Showing all todos." }).waitFor();
    await page.getByRole('heading', { name: 'All' }).waitFor();

    await page.evaluate(() => {
      location.hash = '#/todos/nosuchtodo';
    });
    await page.getByRole('status').filter({ hasText: 'That todo no longer exists. Showing all todos.' }).waitFor();
    await expect.poll(() => hashOf(page)).toBe('#/todos');

    // A new project from the navigation opens its view with the field focused.
    await page.getByRole('button', { name: 'New project' }).click();
    await page.getByRole('textbox', { name: 'Project name' }).fill('Roof repair');
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Roof repair' }).waitFor();
    await expect.poll(() => hashOf(page)).toMatch(/^#\/todos\/p\/roof-repair$/);
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.getAttribute('placeholder')))
      .toBe('Add a todo to Roof repair…');
    await page.getByText('No open todos in Roof repair.').waitFor();
    await quickAdd(page).fill('Order tiles');
    await quickAdd(page).press('Enter');
    await rows(page).filter({ hasText: 'Order tiles' }).waitFor();
    await quickAdd(page).fill('Measure roof');
    await quickAdd(page).press('Enter');
    await rows(page).filter({ hasText: 'Measure roof' }).waitFor();
    // Ticked off by pointer, it moves to the project's Done group, which starts collapsed.
    await rows(page).filter({ hasText: 'Measure roof' }).getByRole('checkbox', { name: 'Done' }).click();
    const doneHead = page.locator('[data-group="done"]');
    await doneHead.waitFor();
    expect(await doneHead.locator('.todos-count').textContent()).toBe('1 · last 7 days');
    expect(await rowTexts(page)).toEqual(['Order tiles']);
    await page.getByRole('button', { name: 'Expand Done' }).click();
    await rows(page).filter({ hasText: 'Measure roof' }).getByRole('checkbox', { name: 'Reopen' }).waitFor();

    // The layout control and the group button.
    await layoutRadio(page, 'Board').click();
    await page.getByRole('region', { name: 'To do' }).getByText('Order tiles').waitFor();
    await layoutRadio(page, 'List').click();
    await page.getByRole('treegrid', { name: 'Todos' }).waitFor();
    await page.getByRole('button', { name: 'Group: Status' }).click();
    await page
      .getByRole('menuitemcheckbox', { name: 'None' })
      .or(page.getByRole('menuitem', { name: 'None' }))
      .click();
    await page.getByRole('button', { name: 'Group: None' }).waitFor();
    await expect.poll(() => hashOf(page)).toBe('#/todos/p/roof-repair?g=none');

    // Done is always a list.
    await page.getByRole('navigation', { name: 'Views' }).getByRole('link', { name: 'Done' }).click();
    await page.getByRole('heading', { name: 'Done' }).waitFor();
    expect(await layoutRadio(page, 'Board').isDisabled()).toBe(true);
    await page.getByRole('heading', { name: 'Today', exact: true }).waitFor();
    expect(await rowTexts(page)).toEqual(['Measure roof']);
    expect(await page.locator('.todos-notice.error').count()).toBe(0);
    expect(errors).toEqual([]);
  });
});

describe('screenshots', () => {
  for (const [width, height, size] of [
    [1200, 760, 'desktop'],
    [390, 760, 'phone'],
  ] as const) {
    test(`the list and the board in both themes, ${size}`, async () => {
      const { page, errors } = await openWorkspace('#/todos', { width, height });
      await page.getByText('No open todos.').waitFor();
      for (const text of ['Call Ana tomorrow 9:00 every week', 'Pay rent today', 'Buy paint', 'Fix gate next friday']) {
        await quickAdd(page).fill(text);
        await quickAdd(page).press('Enter');
        await expect.poll(() => quickAdd(page).inputValue()).toBe('');
      }
      await expect.poll(() => rows(page).count()).toBe(4);
      for (const theme of ['light', 'dark']) {
        if (theme === 'dark') {
          await page.getByRole('button', { name: 'Switch colour theme' }).click();
          await expect.poll(() => page.evaluate(() => document.documentElement.dataset.theme)).toBe('dark');
        }
        await page.screenshot({ path: path.join(shots, `list-${size}-${theme}.png`) });
        if (size === 'desktop') {
          await layoutRadio(page, 'Board').click();
          await page.getByRole('region', { name: 'To do' }).waitFor();
          await page.screenshot({ path: path.join(shots, `board-${size}-${theme}.png`) });
          await layoutRadio(page, 'List').click();
        }
      }
      expect(errors).toEqual([]);
    });
  }
});
