// The overlays in Chromium, where real layout and focus matter: a menu placed
// under its anchor or above it near the window's bottom, a bottom sheet on a
// phone-sized window, the date picker's keyboard focus, the confirm dialog
// holding focus, tooltips and toasts. The page under test is built from
// e2e/overlay-page/ into a temporary folder, so it never ships.

import { rmSync } from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { buildTestPage, launchBrowser, Servers, type Browser } from './browser.ts';

const servers = new Servers();
let browser: Browser;
let out: string;
let baseUrl: string;
const shots = process.env.OVERLAY_SHOTS;

beforeAll(async () => {
  out = await buildTestPage('e2e/overlay-page');
  baseUrl = await servers.start(out);
  browser = await launchBrowser({ width: 1000, height: 720 });
}, 120_000);

afterAll(async () => {
  await browser.close();
  servers.stopAll();
  rmSync(out, { recursive: true, force: true });
});

async function open(query = ''): Promise<{ page: Page; errors: string[] }> {
  const page = await browser.context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${baseUrl}${query}`);
  await page.getByRole('button', { name: 'Open menu' }).waitFor();
  return { page, errors };
}

async function shot(page: Page, name: string): Promise<void> {
  if (shots !== undefined) await page.screenshot({ path: path.join(shots, `${name}.png`) });
}

const box = async (page: Page, selector: string) => {
  const rect = await page.locator(selector).first().boundingBox();
  if (rect === null) throw new Error(`${selector} is not shown`);
  return rect;
};

test('a menu sits 4 px under its anchor, or above it near the bottom; Escape closes only it and focus returns', async () => {
  const { page, errors } = await open();
  const anchor = page.getByRole('button', { name: 'Open menu' });
  await anchor.click();
  const menu = page.getByRole('menu', { name: 'Actions' });
  await menu.waitFor();
  const a = await box(page, 'text=Open menu');
  const m = await box(page, '.menu');
  expect(Math.round(m.y)).toBe(Math.round(a.y + a.height + 4));
  expect(Math.round(m.x)).toBe(Math.round(a.x));
  await page.keyboard.type('ren');
  expect(await page.locator('.menu-item').allTextContents()).toEqual(['RenameF2']);
  await shot(page, 'menu-filtered');
  await page.keyboard.press('Escape');
  await expect.poll(() => anchor.evaluate((element) => document.activeElement === element)).toBe(true);
  expect(await menu.count()).toBe(0);

  const low = page.getByRole('button', { name: 'Menu at the bottom' });
  await low.click();
  const l = await box(page, 'text=Menu at the bottom');
  // Placed once its size is known: wait for the placement to settle before measuring.
  await expect
    .poll(async () => {
      const lm = await box(page, '.menu');
      return Math.round(lm.y + lm.height);
    })
    .toBe(Math.round(l.y - 4));
  await page.keyboard.press('Escape');
  expect(errors.join('\n')).toBe('');
  await page.close();
});

test('the date picker takes focus, arrow keys move real focus across months, Enter on a day picks it', async () => {
  const { page, errors } = await open();
  await page.getByRole('button', { name: 'Pick a date' }).click();
  const field = page.getByRole('textbox', { name: 'Due date' });
  await expect.poll(() => field.evaluate((element) => document.activeElement === element)).toBe(true);
  await shot(page, 'date-picker');
  await page.getByRole('gridcell', { name: '2026-03-14' }).focus();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('2026-04-04');
  expect(await page.getByRole('heading', { name: 'April 2026' }).count()).toBe(1);
  await page.keyboard.press('Enter');
  await expect.poll(() => page.getByTestId('picks').textContent()).toBe('2026-04-04');
  expect(await page.getByRole('dialog').count()).toBe(0);
  expect(await page.getByRole('button', { name: 'Pick a date' }).evaluate((e) => document.activeElement === e)).toBe(
    true,
  );
  expect(errors).toEqual([]);
  await page.close();
});

test('the confirm dialog selects its input, cycles Tab inside and answers; toasts and tooltips show', async () => {
  const { page, errors } = await open('?theme=dark');
  await page.getByRole('button', { name: 'Toast' }).click();
  await page.getByRole('button', { name: 'Toast' }).click();
  await page.getByRole('button', { name: 'Open menu' }).hover();
  await page.getByRole('tooltip').waitFor();
  expect(await page.getByRole('tooltip').textContent()).toBe('Document actionsCtrl .');
  const undo = page.getByRole('status').getByRole('button', { name: 'Undo' });
  expect(await undo.evaluateAll((buttons) => buttons.map((b) => (b as HTMLButtonElement).disabled))).toEqual([
    true,
    false,
  ]);
  await page.getByRole('button', { name: 'Ask' }).click();
  const input = page.getByRole('textbox', { name: 'Name' });
  expect(await input.evaluate((e: HTMLInputElement) => [document.activeElement === e, e.selectionEnd])).toEqual([
    true,
    8,
  ]);
  await shot(page, 'confirm-dark');
  for (let i = 0; i < 4; i++) await page.keyboard.press('Tab');
  expect(await input.evaluate((e) => document.activeElement === e)).toBe(true);
  await page.keyboard.type('Bills');
  await page.keyboard.press('Enter');
  await expect.poll(() => page.getByTestId('answer').textContent()).toBe('{"ok":true,"value":"Bills"}');
  expect(errors).toEqual([]);
  await page.close();
});

test('on a phone-sized window a menu is a bottom sheet over a backdrop that closes it; reduced motion shows it at once', async () => {
  const { page } = await open();
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.setViewportSize({ width: 390, height: 720 });
  await page.getByRole('button', { name: 'Open menu' }).click();
  const m = await box(page, '.menu');
  expect([Math.round(m.x), Math.round(m.width), Math.round(m.y + m.height)]).toEqual([0, 390, 720]);
  expect(
    await page
      .locator('.menu-item')
      .first()
      .evaluate((e) => getComputedStyle(e).minHeight),
  ).toBe('44px');
  await shot(page, 'menu-phone');
  await page.getByRole('button', { name: 'Close' }).click({ position: { x: 20, y: 20 } });
  const opener = page.getByRole('button', { name: 'Open menu' });
  await expect.poll(() => opener.evaluate((element) => document.activeElement === element)).toBe(true);
  expect(await page.getByRole('menu').count()).toBe(0);
  await page.getByRole('button', { name: 'Open sheet' }).click();
  await page.getByRole('dialog', { name: 'Import review' }).waitFor();
  await shot(page, 'sheet-phone');
  await page.close();
});
