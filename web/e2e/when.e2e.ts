// The When popover and the reminder popovers in Chromium, with the clock held
// at Thursday 5 March 2026, 09:00 in Ljubljana, on a stand-in page: opened
// from the keyboard, a typed "jutri 9:00" plans the todo and Undo takes it
// back; the Add reminder popover adds a reminder the Reminders section then
// lists. Screenshots in both themes, at desktop and phone width, go to a
// temporary folder.

import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { buildTestPage, launchBrowser, Servers, type Browser } from './browser.ts';
import type {} from './when-page/main.tsx';

const servers = new Servers();
const shots = mkdtempSync(path.join(tmpdir(), 'folian-when-'));
let browser: Browser;
let built: string;

beforeAll(async () => {
  [built, browser] = await Promise.all([buildTestPage('e2e/when-page'), launchBrowser()]);
});

afterAll(async () => {
  await browser.close();
  servers.stopAll();
  console.info(`When picker screenshots in ${shots}`);
});

interface Opened {
  page: Page;
  errors: string[];
  todo: string;
  person: string;
}

/** Runs an operation through the workspace's write layer; answers the record it changed first, or throws its refusal. */
async function run(page: Page, op: string, args: Record<string, unknown>): Promise<string> {
  const answer = await page.evaluate(
    async ([o, a]) => {
      let refusal = '';
      const result = (await window.whenProbe?.dispatch(o, a, {
        onError: (error) => {
          refusal = error.message;
        },
      })) as { changes: { id: string }[] } | undefined;
      return { id: result?.changes[0]?.id ?? '', refusal };
    },
    [op, args] as const,
  );
  if (answer.refusal !== '') throw new Error(`${op}: ${answer.refusal}`);
  return answer.id;
}

async function record(page: Page, id: string): Promise<Record<string, unknown>> {
  return (await page.evaluate((i) => window.whenProbe?.record(i), id)) as Record<string, unknown>;
}

/** The stand-in page with a todo "Call Ana" and the person Ana Novak. */
async function open(viewport = { width: 1200, height: 760 }): Promise<Opened> {
  const page = await browser.context.newPage();
  await page.setViewportSize(viewport);
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // Date answers 09:00 in Ljubljana throughout; timers run as usual.
  await page.clock.setFixedTime(new Date('2026-03-05T08:00:00Z'));
  // A server of its own: a fresh origin, so a fresh vault.
  const url = await servers.start(built);
  await page.goto(`${url}#/people`);
  await page.getByRole('main', { name: 'Your space' }).waitFor();
  await page.waitForFunction(() => window.whenProbe !== undefined);
  const todo = await run(page, 'todo.add', { text: 'Call Ana' });
  const person = await run(page, 'page.create', { type: 'person', title: 'Ana Novak' });
  await page.evaluate(([t, p]) => window.whenProbe?.show(t, p), [todo, person] as const);
  await page.getByRole('heading', { name: 'Stand-in page' }).waitFor();
  return { page, errors, todo, person };
}

const toast = (page: Page, text: string) => page.getByRole('status').getByText(text);

async function shoot(page: Page, name: string): Promise<void> {
  // Sheets rise and popovers fade in: shoot them once they have settled.
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished.catch(() => undefined))));
  await page.screenshot({ path: path.join(shots, `${name}.png`) });
}

async function dark(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Switch colour theme' }).click();
  await expect.poll(() => page.evaluate(() => document.documentElement.dataset.theme)).toBe('dark');
}

describe('the When popover', () => {
  test('from the keyboard: jutri 9:00 and Enter plan the todo; Undo takes it back', async () => {
    const { page, errors, todo } = await open();
    const opener = page.getByRole('button', { name: 'When… Call Ana' });
    await opener.focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'When: Call Ana' });
    await dialog.waitFor();
    const field = dialog.getByRole('textbox', { name: 'When' });
    await expect.poll(() => field.evaluate((el) => el === document.activeElement)).toBe(true);
    await page.keyboard.type('jutri 9:00');
    await dialog.getByRole('button', { name: 'Fri 6. 3. · 09:00' }).waitFor();
    await shoot(page, 'when-popover-typed-light');
    await page.keyboard.press('Enter');

    const planned = toast(page, 'Planned Call Ana · tomorrow 09:00');
    await planned.waitFor();
    expect(await dialog.count()).toBe(0);
    expect(await opener.evaluate((el) => el === document.activeElement)).toBe(true);
    const time = async () => (await record(page, todo)).time as { start: string; end: string } | undefined;
    expect(await time()).toMatchObject({ start: '2026-03-06T09:00:00', end: '2026-03-06T09:30:00' });

    await page.locator('.toast').filter({ hasText: 'Planned Call Ana' }).getByRole('button', { name: 'Undo' }).click();
    await expect.poll(time).toBeUndefined();
    expect(errors).toEqual([]);
    await page.close();
  });

  test('Escape closes it without a change; a day picked in the calendar plans the todo', async () => {
    const { page, errors, todo } = await open();
    await page.getByRole('button', { name: 'When… Call Ana' }).click();
    const dialog = page.getByRole('dialog', { name: 'When: Call Ana' });
    await dialog.waitFor();
    await page.keyboard.press('Escape');
    await expect.poll(() => dialog.count()).toBe(0);
    expect((await record(page, todo)).task).not.toHaveProperty('day');

    await page.getByRole('button', { name: 'When… Call Ana' }).click();
    await dialog.getByRole('gridcell', { name: 'Tue 10. 3.' }).click();
    await toast(page, 'Planned Call Ana · Tue 10. 3.').waitFor();
    expect((await record(page, todo)).task).toMatchObject({ day: '2026-03-10' });
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe('reminders on a record', () => {
  test('Add reminder adds “Tomorrow 09:00” with its label; the section lists it and Done handles it', async () => {
    const { page, errors, person } = await open();
    await page.getByRole('button', { name: 'Add reminder…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Add reminder' });
    await dialog.waitFor();
    await page.keyboard.type('Birthday card');
    await shoot(page, 'add-reminder-light');
    await page.keyboard.press('Enter');
    await toast(page, 'Added a reminder · Fri 6. 3. 09:00 · Birthday card').waitFor();
    expect(await dialog.count()).toBe(0);

    const section = page.getByRole('region', { name: /Reminders/ });
    const row = section.getByRole('listitem').filter({ hasText: 'Birthday card' });
    await expect.poll(() => row.locator('.reminder-when').textContent()).toBe('Tomorrow 09:00');
    await shoot(page, 'reminders-section-light');
    await row.getByRole('button', { name: 'Done' }).click();
    await toast(page, 'Done · Birthday card').waitFor();
    const entries = async () => ((await record(page, person)).reminders as { handled?: string }[] | undefined) ?? [];
    expect((await entries())[0]?.handled).toMatch(/^2026-03-05T09:00/);
    await expect.poll(() => row.count()).toBe(0);
    // The focus moves on to the section's "Add reminder".
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Add reminder');
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe('screenshots', () => {
  for (const [size, viewport] of [
    ['desktop', { width: 1200, height: 760 }],
    ['phone', { width: 390, height: 844 }],
  ] as const) {
    test(`the pickers and popovers at ${size} width in both themes`, async () => {
      const { page, errors, person } = await open(viewport);
      await run(page, 'reminder.add', { id: person, key: 'r1', entry: { at: '2026-03-05T08:30' } });
      await run(page, 'reminder.add', { id: person, key: 'r2', entry: { at: '2026-03-09T09:00', label: 'Invoice' } });
      for (const theme of ['light', 'dark']) {
        if (theme === 'dark') await dark(page);
        await shoot(page, `page-${size}-${theme}`);
        await page.getByRole('button', { name: 'When… Call Ana' }).click();
        const dialog = page.getByRole('dialog', { name: 'When: Call Ana' });
        await dialog.waitFor();
        await shoot(page, `when-popover-${size}-${theme}`);
        await page.keyboard.press('Escape');
        await expect.poll(() => dialog.count()).toBe(0);
        await page.getByRole('button', { name: 'Add reminder…' }).click();
        const add = page.getByRole('dialog', { name: 'Add reminder' });
        await add.waitFor();
        await shoot(page, `add-reminder-${size}-${theme}`);
        await page.keyboard.press('Escape');
        await expect.poll(() => add.count()).toBe(0);
      }
      expect(errors).toEqual([]);
      await page.close();
    });
  }
});
