// The todo pieces in Chromium with a controlled clock (Thursday 5 March 2026,
// 08:00 in Ljubljana), against a page that shows the quick-add field, every
// todo as a row and as a card: quick add reads a line into chips and stores
// what they show, an emptied row text keeps the old text, a refused entry
// keeps its text with the message. Screenshots of rows, an expanded row and
// cards in both themes, at desktop and phone width, go to a temporary folder.

import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { buildTestPage, launchBrowser, Servers, type Browser } from './browser.ts';
import { runThroughProbe } from './probe.ts';
import type {} from './todo-row-page/main.tsx';

const servers = new Servers();
const shots = mkdtempSync(path.join(tmpdir(), 'folian-todo-rows-'));
let browser: Browser;
let url: string;

beforeAll(async () => {
  const [built, launched] = await Promise.all([buildTestPage('e2e/todo-row-page'), launchBrowser()]);
  browser = launched;
  url = await servers.start(built);
});

afterAll(async () => {
  await browser.close();
  servers.stopAll();
  console.info(`todo row screenshots in ${shots}`);
});

interface StoredTodo {
  title: string;
  task?: { day?: string; repeat?: string; deadline?: string };
  time?: { start: string; end: string };
}

async function open(viewport?: { width: number; height: number }): Promise<{ page: Page; errors: string[] }> {
  const page = await browser.context.newPage();
  if (viewport !== undefined) await page.setViewportSize(viewport);
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.clock.install({ time: new Date('2026-03-05T07:00:00Z') });
  await page.goto(`${url}#/design-system`);
  await page.getByRole('main', { name: 'Your space' }).waitFor();
  await page.waitForFunction(() => window.rowProbe !== undefined);
  await page.getByRole('textbox', { name: 'Add a todo' }).waitFor();
  return { page, errors };
}

/** Runs an operation through the workspace; answers the id of the record it made or changed first. */
function run(page: Page, op: string, args: Record<string, unknown>): Promise<string> {
  return runThroughProbe(page, 'rowProbe', op, args);
}

async function stored(page: Page, id: string): Promise<StoredTodo> {
  return (await page.evaluate((i) => window.rowProbe?.record(i), id)) as StoredTodo;
}

function rows(page: Page) {
  return page.getByRole('region', { name: 'Rows' });
}

describe('quick add', () => {
  test('a typed line shows its chips and stores the day, time and repeat they show', async () => {
    const { page, errors } = await open();
    const field = page.getByRole('textbox', { name: 'Add a todo' });
    await field.fill('Call Ana tomorrow 9:00 every week');
    const chips = page.getByRole('group', { name: 'Will be stored' });
    await expect
      .poll(() => chips.locator('.quick-chip').allTextContents())
      .toEqual(['Fri 6. 3. 09:00', '30 min', 'Every week']);
    // The default day gave way to the named one.
    expect(await chips.getByRole('button', { name: 'Today, the default. Remove it' }).count()).toBe(0);
    await field.press('Enter');
    const row = rows(page).locator('.todo-row', { hasText: 'Call Ana' });
    await row.waitFor();
    await expect.poll(() => field.inputValue()).toBe('');
    const id = await row.getAttribute('data-todo');
    const todo = await stored(page, id ?? '');
    expect(todo.title).toBe('Call Ana');
    expect(todo.task?.repeat).toBe('weekly');
    expect(todo.time).toMatchObject({ start: '2026-03-06T09:00:00', end: '2026-03-06T09:30:00' });
    expect(await row.locator('.todo-day').textContent()).toBe('Tomorrow 09:00');
    expect(errors).toEqual([]);
    await page.close();
  });

  test('removing a recognised day brings the default back and keeps the word in the title', async () => {
    const { page } = await open();
    const field = page.getByRole('textbox', { name: 'Add a todo' });
    await field.fill('Water plants tomorrow');
    const chips = page.getByRole('group', { name: 'Will be stored' });
    await chips.getByRole('button', { name: 'Fri 6. 3.' }).click();
    await expect.poll(() => field.inputValue()).toBe('Water plants "tomorrow"');
    await chips.getByRole('button', { name: 'Today, the default. Remove it' }).waitFor();
    await page.close();
  });

  test('a refused entry keeps its text and shows the message', async () => {
    const { page } = await open();
    const field = page.getByRole('textbox', { name: 'Add a todo' });
    await field.fill('tomorrow 9:00');
    await field.press('Enter');
    await expect.poll(() => page.getByRole('alert').textContent()).toBe("A todo can't be empty");
    expect(await field.inputValue()).toBe('tomorrow 9:00');
    await page.close();
  });
});

/** A place, a person and todos that show every mark of a row. */
async function fixture(page: Page): Promise<void> {
  const home = await run(page, 'page.create', { type: 'place', title: 'Home' });
  const ana = await run(page, 'page.create', { type: 'person', title: 'Ana Novak' });
  await run(page, 'todo.add', { text: 'Water the plants', fields: { day: '2026-03-04' } });
  await run(page, 'todo.add', {
    text: 'Review the **draft** report',
    fields: { status: 'doing', context: home, deadline: '2026-03-09', people: [ana] },
  });
  await run(page, 'todo.add', { text: 'Book tickets tomorrow 10:00 remind 1h' });
  const done = await run(page, 'todo.add', { text: 'Renew the passport' });
  await run(page, 'todo.toggle', { id: done, at: '2026-03-05T07:50:00' });
}

describe('rows', () => {
  test('emptying an expanded row’s text and collapsing it keeps the old text', async () => {
    const { page, errors } = await open();
    const id = await run(page, 'todo.add', { text: 'Pay the rent' });
    const row = rows(page).locator(`[data-todo="${id}"]`);
    await row.locator('.todo-text').click();
    const text = row.getByRole('textbox', { name: 'Todo' });
    await text.fill('');
    await row.getByRole('textbox', { name: 'Notes' }).fill('From the shared account');
    await text.press('Enter');
    // Collapsed again: the text is back in the row and the note was saved.
    await row.locator('.todo-text', { hasText: 'Pay the rent' }).waitFor();
    await expect.poll(async () => (await stored(page, id)) as unknown as { body?: unknown }).toHaveProperty('body');
    expect((await stored(page, id)).title).toBe('Pay the rent');
    expect(await row.getAttribute('data-state')).toBe(null);
    expect(errors).toEqual([]);
    await page.close();
  });

  test('on a phone, a swipe of 80 px to the right completes the todo and its click is swallowed', async () => {
    const { page, errors } = await open({ width: 390, height: 844 });
    const id = await run(page, 'todo.add', { text: 'Swipe me' });
    const row = rows(page).locator(`[data-todo="${id}"]`);
    const box = await row.locator('.todo-text').boundingBox();
    if (box === null) throw new Error('the row has no box');
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x + 10, y);
    await page.mouse.down();
    await page.mouse.move(box.x + 50, y);
    await page.mouse.move(box.x + 90, y);
    await page.mouse.up();
    await expect.poll(() => row.getAttribute('data-state')).toBe('done');
    expect(await row.getByRole('textbox', { name: 'Todo' }).count()).toBe(0);
    expect(errors).toEqual([]);
    await page.close();
  });

  test('the strip’s Reminder stores the choice’s own reminder and checks that choice again', async () => {
    const { page, errors } = await open();
    const id = await run(page, 'todo.add', { text: 'Pack the bags', fields: { day: '2026-03-10' } });
    const row = rows(page).locator(`[data-todo="${id}"]`);
    await row.locator('.todo-text').click();
    const strip = row.getByRole('group', { name: 'Fields' });
    await strip.getByRole('button', { name: 'Reminder' }).click();
    const list = page.getByRole('listbox', { name: 'Reminder' });
    await list.getByRole('option', { name: 'Evening before 18:00' }).click();
    // The button now names the reminder: the evening before the day.
    const button = strip.getByRole('button', { name: /18:00$/ });
    await button.waitFor();
    expect(await button.textContent()).toContain('9. 3.');
    await button.click();
    const checked = list.getByRole('option').filter({ has: page.locator('.menu-check svg') });
    await expect.poll(() => checked.allTextContents()).toEqual(['Evening before 18:00']);
    expect(errors).toEqual([]);
    await page.close();
  });

  test('in both themes, at desktop and phone width', async () => {
    for (const [label, viewport] of [
      ['desktop', { width: 1200, height: 900 }],
      ['phone', { width: 390, height: 844 }],
    ] as const) {
      const { page, errors } = await open(viewport);
      // The browser context keeps the vault between pages: the fixture is made once.
      if (label === 'desktop') await fixture(page);
      await rows(page).locator('.todo-row').nth(3).waitFor();
      for (const theme of ['light', 'dark']) {
        await page.evaluate((t) => {
          document.documentElement.dataset.theme = t;
        }, theme);
        await page.screenshot({ path: path.join(shots, `rows-${label}-${theme}.png`), fullPage: true });
      }
      await rows(page).locator('.todo-text', { hasText: 'Review the' }).click();
      await rows(page).getByRole('group', { name: 'Fields' }).getByRole('button', { name: 'Reminder' }).waitFor();
      for (const theme of ['light', 'dark']) {
        await page.evaluate((t) => {
          document.documentElement.dataset.theme = t;
        }, theme);
        await page.screenshot({ path: path.join(shots, `expanded-${label}-${theme}.png`), fullPage: true });
      }
      expect(errors).toEqual([]);
      await page.close();
    }
  });
});
