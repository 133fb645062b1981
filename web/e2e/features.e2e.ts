// What features plug into the workspace, in Chromium against a page built with
// one extra feature: a registered page writes through the workspace and its
// toast's Undo takes the write back; sheets live in the route (a first sheet
// adds a history entry, a second replaces it, Back closes it, a reload keeps
// it) and Escape closes only the top overlay; a page whose module fails to
// load reloads the page once by itself and then offers to try again.

import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { buildTestPage, launchBrowser, Servers, type Browser } from './browser.ts';

const servers = new Servers();
let browser: Browser;
let url: string;

beforeAll(async () => {
  const [built, launched] = await Promise.all([buildTestPage('e2e/workspace-page'), launchBrowser()]);
  browser = launched;
  url = await servers.start(built);
});

afterAll(async () => {
  await browser.close();
  servers.stopAll();
});

async function openWorkspace(hash: string): Promise<{ page: Page; errors: string[] }> {
  const page = await browser.context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url + hash);
  await page.getByRole('main', { name: 'Your space' }).waitFor();
  return { page, errors };
}

const hashOf = (page: Page) => page.evaluate(() => location.hash);
const recordCount = async (page: Page) => {
  await page.evaluate(() => {
    location.hash = '#/notes';
  });
  const records = await page.getByTestId('vault-count').getAttribute('data-records');
  await page.goBack();
  return Number(records);
};
const focusedText = (page: Page) =>
  page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent);

describe('a registered page', () => {
  test('shows in the rail and the pane, writes through the workspace, and the toast’s Undo takes it back', async () => {
    const { page, errors } = await openWorkspace('#/time');
    const pane = page.getByRole('region', { name: 'First document pane' });
    await pane.getByRole('heading', { name: 'Probe' }).waitFor();
    const rail = page.getByRole('navigation', { name: 'Application tools' });
    expect(await rail.getByRole('link', { name: 'Probe' }).getAttribute('aria-current')).toBe('page');
    const before = await recordCount(page);

    await pane.getByRole('button', { name: 'Propose a payment' }).click();
    const toast = page.getByRole('status').filter({ hasText: 'Proposed: Shop payment' });
    await toast.waitFor();
    await expect.poll(() => recordCount(page)).toBe(before + 1);

    await toast.getByRole('button', { name: 'Undo' }).click();
    await expect.poll(() => recordCount(page)).toBe(before);

    // Ctrl+Z undoes as well.
    await pane.getByRole('button', { name: 'Propose a payment' }).click();
    await expect.poll(() => recordCount(page)).toBe(before + 1);
    await page.keyboard.press('Control+Z');
    await expect.poll(() => recordCount(page)).toBe(before);
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe('navigation with unsaved work', () => {
  test('a draft that cannot be saved keeps the page where it is and says so', async () => {
    const { page, errors } = await openWorkspace('#/time');
    const pane = page.getByRole('region', { name: 'First document pane' });
    await pane.getByRole('button', { name: 'Keep an unsaved draft' }).click();
    await page.getByRole('navigation', { name: 'Application tools' }).getByRole('link', { name: 'Notes' }).click();
    await page.getByRole('status').filter({ hasText: 'An edit could not be saved. Return to your draft.' }).waitFor();
    expect(await hashOf(page)).toBe('#/time');
    await pane.getByRole('button', { name: 'Keep an unsaved draft' }).waitFor();
    // The settings page waits for the same save: once its failure is told
    // in a toast of its own, the page is known to stay closed.
    await page.evaluate(() => {
      for (const toast of document.querySelectorAll('.toast')) toast.setAttribute('data-seen', '');
    });
    await page.keyboard.press('Control+Comma');
    await page
      .locator('.toast:not([data-seen])')
      .filter({ hasText: 'An edit could not be saved. Return to your draft.' })
      .waitFor();
    expect(await page.getByRole('region', { name: 'Settings' }).count()).toBe(0);
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe('sheets', () => {
  test('a sheet adds one history entry, a second replaces it, and Back closes it with focus back', async () => {
    const { page, errors } = await openWorkspace('#/time');
    const opener = page.getByRole('button', { name: 'Open the probe sheet' });
    await opener.click();
    const sheet = page.getByRole('dialog', { name: 'Probe one' });
    await sheet.waitFor();
    expect(await hashOf(page)).toBe('#/time?sheet=probe%2Fone');
    const length = await page.evaluate(() => history.length);
    // Focus moved to the sheet's first field.
    await expect.poll(() => page.evaluate(() => document.activeElement?.tagName)).toBe('INPUT');

    // Escape with the sheet's menu open closes only the menu.
    await sheet.getByRole('button', { name: 'More' }).click();
    const menu = page.getByRole('menu');
    await menu.waitFor();
    // Opened near the right edge, the menu keeps 8 px from it once its entrance has run.
    await menu.evaluate((el) => Promise.all(el.getAnimations({ subtree: true }).map((a) => a.finished)));
    expect(await menu.evaluate((el) => innerWidth - el.getBoundingClientRect().right)).toBeGreaterThanOrEqual(8);
    await page.keyboard.press('Escape');
    await expect.poll(() => menu.count()).toBe(0);
    expect(await sheet.isVisible()).toBe(true);

    // While the sheet is open the workspace's shortcuts wait: still no
    // settings page once the second sheet below has opened.
    await page.keyboard.press('Control+Comma');

    // A second sheet replaces the first without a new entry.
    await sheet.getByRole('button', { name: 'More' }).click();
    await page.getByRole('menuitem', { name: 'Open sheet two' }).click();
    await page.getByRole('dialog', { name: 'Probe two' }).waitFor();
    expect(await page.getByRole('region', { name: 'Settings' }).count()).toBe(0);
    expect(await page.evaluate(() => history.length)).toBe(length);

    await page.goBack();
    await expect.poll(() => hashOf(page)).toBe('#/time');
    await expect.poll(() => page.getByRole('dialog').count()).toBe(0);
    await expect.poll(() => focusedText(page)).toBe('Open the probe sheet');
    expect(errors).toEqual([]);
    await page.close();
  });

  test('a kind nobody registered shows the placeholder; Escape closes it; a reload keeps an open sheet', async () => {
    const { page, errors } = await openWorkspace('#/time');
    await page.getByRole('button', { name: 'Open a sheet nobody registered' }).click();
    const placeholder = page.getByRole('dialog', { name: 'Travel plan' });
    await placeholder.getByText('This sheet arrives with its unit.').waitFor();
    await page.keyboard.press('Escape');
    await expect.poll(() => placeholder.count()).toBe(0);
    expect(await hashOf(page)).toBe('#/time');

    await page.goto(`${url}#/time?sheet=probe/one`);
    await page.getByRole('dialog', { name: 'Probe one' }).waitFor();
    // Closing a sheet the page arrived with drops it in place.
    await page.getByRole('dialog', { name: 'Probe one' }).getByRole('button', { name: 'Close' }).click();
    await expect.poll(() => hashOf(page)).toBe('#/time');
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe('a page module that fails to load', () => {
  test('reloads the page once it is safe, then offers to try again without reloading in a loop', async () => {
    const page = await browser.context.newPage();
    // The page's clock runs as usual until the test holds it.
    await page.clock.install();
    await page.goto(`${url}#/calendar`);
    await page.getByRole('main', { name: 'Your space' }).waitFor();
    const pane = page.getByRole('region', { name: 'First document pane' });
    await pane.getByRole('heading', { name: 'This page couldn’t load' }).waitFor();

    // The page checks that it still answers and reloads itself, marking the entry.
    await page.waitForFunction(() => (history.state as { chunkReload?: boolean } | null)?.chunkReload === true, null, {
      timeout: 10_000,
    });
    await page.getByRole('main', { name: 'Your space' }).waitFor();
    await pane.getByRole('heading', { name: 'This page couldn’t load' }).waitFor();
    await page.evaluate(() => {
      (window as { stayed?: boolean }).stayed = true;
    });
    await pane.getByRole('button', { name: 'Try again' }).click();
    await pane.getByRole('heading', { name: 'Plan arrived' }).waitFor();

    // Every reload is preceded by a probe of the page (a HEAD request) on a
    // check every 2 seconds. Hold the clock, let three checks' worth of time
    // pass, then send a marked probe of our own: once it is seen, any probe
    // those checks sent has been seen before it.
    const probes: string[] = [];
    page.on('request', (request) => {
      if (request.method() === 'HEAD') probes.push(request.url());
    });
    await page.clock.pauseAt(Date.now() + 1000);
    await page.clock.runFor(6000);
    await page.evaluate(() => fetch('?marker', { method: 'HEAD', cache: 'no-store' }).then(() => undefined));
    await expect.poll(() => probes.some((address) => address.endsWith('?marker'))).toBe(true);
    expect(probes.filter((address) => !address.endsWith('?marker'))).toEqual([]);
    expect(await page.evaluate(() => (window as { stayed?: boolean }).stayed)).toBe(true);
    await page.close();
  });
});
