// What the Todos page's browser checks share: finding a todo's line and a
// group's todos, reading toasts, and adding todos through the quick-add field.

import type { Locator, Page } from 'playwright-core';
import { expect } from 'vitest';

/** A todo's draggable line by its text. */
export const line = (page: Page, text: string): Locator =>
  page.locator('[data-drag-id]').filter({ has: page.locator(`[data-todo][aria-label^="${text}"]`) });

/** The texts of a group's todos, in order, by the group's key. */
export const groupTexts = (page: Page, key: string): Promise<string[]> =>
  page
    .locator(`[data-drag-id][data-drop-group="${key}"] [data-todo]`)
    .evaluateAll((rows) => rows.map((row) => row.getAttribute('aria-label') ?? ''));

/** A group's header by its label. */
export const header = (page: Page, label: string): Locator =>
  page.locator('[data-drop-anchor]').filter({ has: page.getByText(label, { exact: true }) });

export const toast = (page: Page, text: string | RegExp): Locator => page.locator('.toast').filter({ hasText: text });

/** Adds todos through the quick-add field of the view at `hash`. */
export async function addTodos(page: Page, hash: string, texts: readonly string[]): Promise<void> {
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
