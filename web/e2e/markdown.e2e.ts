// Note text rendered in Debian's Chromium under the product's content security
// policy: markup in a note must stay text and run nothing. The page under test
// is built from e2e/markdown-page/ into a temporary folder, so it never ships.

import { rmSync } from 'node:fs';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { buildTestPage, launchBrowser, Servers, type Browser } from './browser.ts';

const servers = new Servers();
let browser: Browser;
let out: string;
let baseUrl: string;
let context: BrowserContext;
let page: Page;
const dialogs: string[] = [];
const pageErrors: string[] = [];

beforeAll(async () => {
  out = await buildTestPage('e2e/markdown-page');
  baseUrl = await servers.start(out);
  browser = await launchBrowser();
  context = browser.context;
  page = context.pages()[0] ?? (await context.newPage());
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    void dialog.dismiss();
  });
  page.on('pageerror', (error) => pageErrors.push(error.message));
}, 120_000);

afterAll(async () => {
  await browser.close();
  servers.stopAll();
  rmSync(out, { recursive: true, force: true });
});

async function renderNote(text: string): Promise<void> {
  // A fresh load each time: a change of the fragment alone would not reload the page.
  await page.goto('about:blank');
  await page.goto(`${baseUrl}#${encodeURIComponent(text)}`);
  await page.getByTestId('rendered').waitFor();
  await page.waitForLoadState('networkidle');
}

test('a dialog opened by the page would be seen', async () => {
  await renderNote('plain');
  await page.evaluate(() => {
    alert('probe');
  });
  expect(dialogs).toEqual(['probe']);
  dialogs.length = 0;
});

test('markup in a note is shown as text and runs nothing', async () => {
  const note = '<img src=x onerror=alert(1)>\n\n<script>alert(2)</script> [x](javascript:alert(3))';
  await renderNote(note);
  const rendered = page.getByTestId('rendered');
  expect(await rendered.locator('p').first().textContent()).toBe('<img src=x onerror=alert(1)>');
  expect(await rendered.locator('p').nth(1).textContent()).toBe('<script>alert(2)</script> [x](javascript:alert(3))');
  expect(await page.getByText('<img src=x onerror=alert(1)>').isVisible()).toBe(true);
  expect(await rendered.locator('img, script, a').count()).toBe(0);
  expect(dialogs).toEqual([]);
  expect(pageErrors).toEqual([]);
});
