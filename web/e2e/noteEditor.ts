// What the browser tests of the note page share: its title field, and the
// note editor's text written and read as a user's clipboard would (a paste,
// and a copy of everything), so the markdown source is exact whatever the
// live preview hides.

import type { Page } from 'playwright-core';
import { expect } from 'vitest';

export const pane = (page: Page) => page.getByRole('region', { name: 'First document pane' });
export const titleField = (page: Page) => pane(page).getByRole('textbox', { name: 'Title' });
export const body = (page: Page) => pane(page).getByRole('textbox', { name: 'Body' });
const sheet = (page: Page) => page.getByRole('dialog', { name: /^New / });

/** Makes a document by name through the create sheet and waits for its page. */
export async function createDocument(page: Page, name: string): Promise<void> {
  await page.evaluate(() => {
    location.hash = '#/notes?library=all';
  });
  await pane(page).getByRole('button', { name: 'New document' }).click();
  await sheet(page).waitFor();
  await page.keyboard.type(name);
  await sheet(page)
    .getByRole('button', { name: /^Create document/ })
    .click();
  await expect.poll(() => titleField(page).inputValue()).toBe(name);
}

/** Pastes text where the caret is in the note editor. */
export async function pasteText(page: Page, text: string): Promise<void> {
  await body(page).evaluate((element, pasted) => {
    const data = new DataTransfer();
    data.setData('text/plain', pasted);
    element.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
}

/** The note editor's whole markdown source, copied after selecting everything; the caret ends at the end. */
export async function editorText(page: Page): Promise<string> {
  await body(page).focus();
  await page.keyboard.press('Control+A');
  const text = await body(page).evaluate((element) => {
    const data = new DataTransfer();
    element.dispatchEvent(new ClipboardEvent('copy', { clipboardData: data, bubbles: true, cancelable: true }));
    return data.getData('text/plain');
  });
  await page.keyboard.press('Control+End');
  return text;
}

/** Puts the caret at the end of the note's text. */
export async function caretAtEnd(page: Page): Promise<void> {
  await body(page).focus();
  await page.keyboard.press('Control+End');
}
