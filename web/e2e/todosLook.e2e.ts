// How the Todos page looks at 1280, 760 and 390 pixels in both themes: the
// list, the board, an expanded row, the When popover and the quick-add field
// with a typed line, with keyboard focus on a row, a card and a navigation
// entry. The screenshots go to web/test-results/todos-look/ (ignored by git)
// for a person to look at; the test asserts only that keyboard focus shows
// its ring in the focus colour and that the floating navigation column stays
// inside the window.

import { mkdirSync } from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { builtPageSuite, webRoot } from './browser.ts';

const suite = builtPageSuite('todos-look', { width: 1280, height: 800 });
const folder = path.join(webRoot, 'test-results', 'todos-look');

const quickAdd = (page: Page) => page.getByRole('textbox', { name: 'Add a todo' });
const rows = (page: Page) => page.locator('.todos-page [data-todo]');

/**
 * What holds keyboard focus ("row", "card", "nav" or "other"), and whether it
 * shows a ring in the focus colour: an outline of at least 2 px or a box
 * shadow, on an element that matches :focus-visible.
 */
async function focusRing(page: Page): Promise<{ kind: string; ring: boolean }> {
  return page.evaluate(() => {
    const el = document.activeElement;
    if (!(el instanceof HTMLElement)) return { kind: 'none', ring: false };
    const kind = el.matches('.todo-row')
      ? 'row'
      : el.matches('.todo-card')
        ? 'card'
        : el.matches('[data-nav-entry]')
          ? 'nav'
          : 'other';
    const probe = document.createElement('span');
    probe.style.color = 'var(--focus)';
    el.append(probe);
    const focus = getComputedStyle(probe).color;
    probe.remove();
    const style = getComputedStyle(el);
    const outline =
      style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2 && style.outlineColor === focus;
    const shadow = style.boxShadow.includes(focus);
    return { kind, ring: el.matches(':focus-visible') && (outline || shadow) };
  });
}

async function add(page: Page, texts: readonly string[]): Promise<void> {
  for (const text of texts) {
    await quickAdd(page).fill(text);
    await quickAdd(page).press('Enter');
    await expect.poll(() => quickAdd(page).inputValue()).toBe('');
  }
}

/** Leaves whatever has focus and puts it on the first row or card with the page's key j. */
async function focusFirst(page: Page): Promise<void> {
  await page.evaluate(() => {
    if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
  });
  await page.keyboard.press('j');
  await expect.poll(() => page.evaluate(() => document.activeElement?.hasAttribute('data-todo') ?? false)).toBe(true);
}

describe('the Todos page at every width', () => {
  test('list, board, expanded row, When popover and quick add in both themes, with focus rings', async () => {
    mkdirSync(folder, { recursive: true });
    const { page, errors } = await suite.openWorkspace('#/todos');
    await page.getByText('No open todos.').waitFor();
    // A project, so rows show a context with its dot.
    await page.getByRole('button', { name: 'New project' }).click();
    await page.getByRole('textbox', { name: 'Project name' }).fill('Garden');
    await page.getByRole('textbox', { name: 'Project name' }).press('Enter');
    await page.getByRole('heading', { name: 'Garden' }).waitFor();
    await add(page, ['Plant the tulips tomorrow 9:00', 'Fix the gate friday']);
    await page.evaluate(() => {
      location.hash = '#/todos';
    });
    await add(page, [
      'Call Ana tomorrow 9:00 every week',
      'Pay rent today',
      'Buy paint',
      'Write the long yearly report for the owners association and send it to every member tomorrow',
    ]);
    await expect.poll(() => rows(page).count()).toBe(6);

    const shot = (name: string) => page.screenshot({ path: path.join(folder, `${name}.png`), animations: 'disabled' });
    // 900 px only for the floating navigation column: up to 760 px the page is laid out for phones.
    for (const [width, height] of [
      [1280, 800],
      [900, 800],
      [760, 800],
      [390, 800],
    ] as const) {
      const phone = width <= 760;
      const all = width !== 900;
      await page.setViewportSize({ width, height });
      for (const theme of ['light', 'dark'] as const) {
        // Through the theme button, as the workspace keeps the theme in its preferences.
        if ((await page.evaluate(() => document.documentElement.dataset.theme ?? 'light')) !== theme) {
          await page.getByRole('button', { name: 'Switch colour theme' }).click();
          await expect.poll(() => page.evaluate(() => document.documentElement.dataset.theme)).toBe(theme);
        }
        const at = `${String(width)}-${theme}`;

        if (all) {
          // The list with keyboard focus on a row.
          await focusFirst(page);
          expect(await focusRing(page)).toEqual({ kind: 'row', ring: true });
          await shot(`list-${at}`);

          // The row expanded with Enter.
          await page.keyboard.press('Enter');
          await page.locator('.todos-page [data-todo][data-state="open"]').waitFor();
          await shot(`expanded-${at}`);
          await page.keyboard.press('Escape');
          await page.locator('.todos-page [data-todo][data-state="open"]').waitFor({ state: 'detached' });

          // The When popover on a focused row.
          await focusFirst(page);
          await page.keyboard.press('w');
          await page.locator('.when-picker').waitFor();
          await shot(`when-${at}`);
          await page.keyboard.press('Escape');
          await page.locator('.when-picker').waitFor({ state: 'detached' });

          // The quick-add field with a typed line and its chips.
          await quickAdd(page).fill('Water the plants tomorrow 18:00 every week');
          await page.getByRole('group', { name: 'Will be stored' }).waitFor();
          await shot(`quick-${at}`);
          await quickAdd(page).fill('');
        }

        // The board with keyboard focus on a card (phones always show the list).
        if (all && !phone) {
          await focusFirst(page);
          await page.keyboard.press('2');
          await page.locator('.todos-page .todo-card').first().waitFor();
          await focusFirst(page);
          expect(await focusRing(page)).toEqual({ kind: 'card', ring: true });
          await shot(`board-${at}`);
          await page.keyboard.press('1');
          await page.locator('.todos-page .todo-row').first().waitFor();
        }

        // A navigation entry with keyboard focus; under 1000 px the column floats over the page.
        if (!phone) {
          const nav = page.getByRole('navigation', { name: 'Views' });
          if (!(await nav.isVisible())) await page.getByRole('button', { name: 'Show views' }).click();
          const entry = nav.locator('[data-nav-entry]').nth(1);
          await entry.focus();
          await page.keyboard.press('ArrowUp');
          await page.keyboard.press('ArrowDown');
          expect(await focusRing(page)).toEqual({ kind: 'nav', ring: true });
          const box = await nav.boundingBox();
          expect(box !== null && box.x >= 0 && box.x + box.width <= width).toBe(true);
          await shot(`nav-${at}`);
          await page.keyboard.press('Escape');
        }
      }
    }
    expect(errors).toEqual([]);
  });
});
