// Reminders in Chromium with a controlled clock, against a page built with a
// probe that writes through the workspace: a reminder set a minute ahead
// fires a system notification and a banner at its moment; Done and Snooze… act on it and their toasts'
// Undo takes them back. Screenshots of banners in both themes, at desktop and
// phone width, go to a temporary folder.

import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { buildTestPage, launchBrowser, Servers, type Browser } from './browser.ts';
import type {} from './reminders-page/main.tsx';

const servers = new Servers();
const shots = mkdtempSync(path.join(tmpdir(), 'folian-reminders-'));
let browser: Browser;
let url: string;

beforeAll(async () => {
  const [built, launched] = await Promise.all([buildTestPage('e2e/reminders-page'), launchBrowser()]);
  browser = launched;
  url = await servers.start(built);
});

afterAll(async () => {
  await browser.close();
  servers.stopAll();
  console.info(`reminder screenshots in ${shots}`);
});

interface Entry {
  key: string;
  fired?: string;
  handled?: string;
  snoozed?: string;
}

/** The workspace opened at 08:58 in Ljubljana on Thursday 5 March 2026, its clock then held still. */
async function openAtMorning(): Promise<{ page: Page; errors: string[] }> {
  const page = await browser.context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.clock.install({ time: new Date('2026-03-05T07:58:00Z') });
  // The platform's notifications, granted as the desktop host grants them, recorded.
  await page.addInitScript(() => {
    const shown: { title: string; tag: string | undefined }[] = [];
    class Recorder {
      static readonly permission = 'granted';
      onclick: (() => void) | null = null;
      constructor(title: string, options?: NotificationOptions) {
        shown.push({ title, tag: options?.tag });
      }
      close() {
        return undefined;
      }
    }
    Object.assign(window, { Notification: Recorder, shownNotifications: shown });
  });
  await page.goto(url);
  await page.getByRole('main', { name: 'Your space' }).waitFor();
  await page.waitForFunction(() => window.probe !== undefined);
  await page.clock.pauseAt(new Date('2026-03-05T07:59:00Z'));
  return { page, errors };
}

/** Runs an operation through the workspace's write layer; answers the record it changed first. */
async function run(page: Page, op: string, args: Record<string, unknown>): Promise<string> {
  return page.evaluate(
    async ([o, a]) => {
      const result = (await window.probe?.dispatch(o, a)) as { changes: { id: string }[] } | undefined;
      return result?.changes[0]?.id ?? '';
    },
    [op, args] as const,
  );
}

async function entries(page: Page, id: string): Promise<Entry[]> {
  const rec = await page.evaluate((i) => window.probe?.record(i), id);
  return (rec as { reminders?: Entry[] } | null)?.reminders ?? [];
}

const bannerRegion = (page: Page) => page.getByRole('region', { name: 'Reminders' });
const toast = (page: Page, text: string) => page.getByRole('status').filter({ hasText: text });

/** A note with a reminder at `at`, made through the workspace's write layer. */
async function noteWithReminder(page: Page, title: string, key: string, at: string): Promise<string> {
  const id = await run(page, 'page.create', { type: 'note', title });
  expect(id).not.toBe('');
  await run(page, 'reminder.add', { id, key, entry: { at } });
  return id;
}

async function waitForBanner(page: Page, title: string): Promise<Locator> {
  const banner = bannerRegion(page).getByRole('alert').filter({ hasText: title });
  await banner.waitFor();
  return banner;
}

describe('a reminder a minute ahead', () => {
  test('fires a notification and a banner at its moment; Done handles it and Undo takes that back', async () => {
    const { page, errors } = await openAtMorning();
    const id = await noteWithReminder(page, 'Pay rent', 'r1', '2026-03-05T09:00');
    await toast(page, 'Added a reminder · Thu 5. 3. 09:00 · Pay rent').waitFor();
    expect(await page.evaluate(() => window.probe?.now())).toBe('2026-03-05T08:59:00');

    await page.clock.runFor(61_000);
    const banner = await waitForBanner(page, 'Pay rent');
    expect(await banner.locator('.banner-meta').textContent()).toBe('Reminder · 09:00');
    expect((await entries(page, id))[0]?.fired).toMatch(/^2026-03-05T09:00:0\d$/);
    // A new vault keeps reminder texts off the lock screen.
    expect(
      await page.evaluate(() => (window as unknown as { shownNotifications: unknown }).shownNotifications),
    ).toEqual([{ title: 'Reminder · 09:00', tag: `${id}#r1` }]);

    await banner.getByRole('button', { name: 'Done' }).click();
    const done = toast(page, 'Done · Pay rent');
    await done.waitFor();
    expect(await banner.count()).toBe(0);
    expect((await entries(page, id))[0]?.handled).toMatch(/^2026-03-05T09:00/);

    await done.getByRole('button', { name: 'Undo' }).click();
    await expect.poll(async () => (await entries(page, id))[0]?.handled).toBeUndefined();
    expect(errors).toEqual([]);
    await page.close();
  });

  test('on a todo, Done completes the todo and Undo reopens it', async () => {
    const { page, errors } = await openAtMorning();
    const id = await run(page, 'todo.add', { text: 'Water the plants' });
    await run(page, 'reminder.add', { id, key: 'r1', entry: { at: '2026-03-05T09:00' } });
    await page.clock.runFor(61_000);
    const banner = await waitForBanner(page, 'Water the plants');

    await banner.getByRole('button', { name: 'Done' }).click();
    const done = toast(page, 'Done · Water the plants');
    await done.waitFor();
    const task = async () =>
      ((await page.evaluate((i) => window.probe?.record(i), id)) as { task?: { done: string | null } } | null)?.task;
    expect((await task())?.done).toMatch(/^2026-03-05T09:00/);

    await done.getByRole('button', { name: 'Undo' }).click();
    await expect.poll(async () => (await task())?.done).toBeNull();
    expect(errors).toEqual([]);
    await page.close();
  });

  test('Snooze… puts it off by the chosen time and Undo takes that back', async () => {
    const { page, errors } = await openAtMorning();
    const id = await noteWithReminder(page, 'Call the plumber', 'r1', '2026-03-05T09:00');
    await page.clock.runFor(61_000);
    const banner = await waitForBanner(page, 'Call the plumber');

    await banner.getByRole('button', { name: 'Snooze…' }).click();
    const menu = page.getByRole('menu', { name: 'Snooze' });
    await menu.getByRole('menuitem', { name: 'In 1 hour' }).click();
    const snoozed = toast(page, 'Snoozed until Thu 5. 3. 10:00');
    await snoozed.waitFor();
    expect(await banner.count()).toBe(0);
    expect((await entries(page, id))[0]?.snoozed).toMatch(/^2026-03-05T10:00:0\d$/);

    await snoozed.getByRole('button', { name: 'Undo' }).click();
    await expect.poll(async () => (await entries(page, id))[0]?.snoozed).toBeUndefined();
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe('banners', () => {
  test('in both themes, at desktop and phone width', async () => {
    const { page } = await openAtMorning();
    await noteWithReminder(page, 'Renew the car registration #car', 'r1', '2026-03-05T08:57');
    await page.clock.runFor(2_000);
    await waitForBanner(page, 'Renew the car registration');
    await page.evaluate(() => window.probe?.testBanner('Chromium'));
    await waitForBanner(page, 'Test reminder');
    for (const [width, label] of [
      [1200, 'desktop'],
      [390, 'phone'],
    ] as const) {
      await page.setViewportSize({ width, height: 760 });
      for (const theme of ['light', 'dark']) {
        await page.evaluate((t) => {
          document.documentElement.dataset.theme = t;
        }, theme);
        await page.screenshot({ path: path.join(shots, `banners-${label}-${theme}.png`) });
      }
    }
    const box = await bannerRegion(page).boundingBox();
    expect(box?.width).toBeGreaterThan(350);
    await page.close();
  });
});
