// The "Todos" section of a record's page in Chromium with a controlled clock
// (Thursday 5 March 2026, 08:00 in Ljubljana), on a page that draws a
// record's registered sections as a record page does: five of seven rows
// until "Show all 7", the done one behind "Show done 1", the keys, a todo
// added from the section, the link to the project's Todos view; then the
// Todos page at a todo's address: the row comes expanded, and collapsing it
// puts the view's own address in place of the todo's. Screenshots of the
// section in both themes, at desktop and phone width, go to a temporary folder.

import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { buildTestPage, launchBrowser, Servers, type Browser } from './browser.ts';
import { runThroughProbe } from './probe.ts';
import type {} from './todos-section-page/main.tsx';

const servers = new Servers();
const shots = mkdtempSync(path.join(tmpdir(), 'folian-todos-section-'));
let browser: Browser;
let built: string;

beforeAll(async () => {
  const [page, launched] = await Promise.all([buildTestPage('e2e/todos-section-page'), launchBrowser()]);
  browser = launched;
  built = page;
});

afterAll(async () => {
  await browser.close();
  servers.stopAll();
  console.info(`todos section screenshots in ${shots}`);
});

/** A page on an origin of its own, so that each test starts with a fresh vault. */
async function open(viewport?: { width: number; height: number }): Promise<{ page: Page; errors: string[] }> {
  const url = await servers.start(built);
  const page = await browser.context.newPage();
  if (viewport !== undefined) await page.setViewportSize(viewport);
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.clock.install({ time: new Date('2026-03-05T07:00:00Z') });
  await page.goto(`${url}#/design-system`);
  await page.getByRole('main', { name: 'Your space' }).waitFor();
  await page.waitForFunction(() => window.sectionProbe !== undefined);
  return { page, errors };
}

/** Runs an operation through the workspace; answers the id of the record it made or changed first. */
function run(page: Page, op: string, args: Record<string, unknown>): Promise<string> {
  return runThroughProbe(page, 'sectionProbe', op, args);
}

const TEXTS = [
  'Measure the roof',
  'Call the roofer',
  'Order tiles',
  'Borrow a ladder',
  'Fix the gutter',
  'Buy nails',
  'Sweep the attic',
];

/** A project with seven open todos (one planned for today) and one done; answers its id. */
async function roof(page: Page): Promise<string> {
  const project = await run(page, 'page.create', { type: 'project', title: 'Roof repair' });
  for (const text of TEXTS) await run(page, 'todo.add', { text, defaults: { context: project } });
  await run(page, 'todo.add', { text: 'Pay the deposit', defaults: { context: project }, fields: { status: 'done' } });
  await run(page, 'todo.add', { text: 'Check the flashing', defaults: { context: project, day: '2026-03-05' } });
  return project;
}

const section = (page: Page) => page.getByRole('region', { name: /^Todos/u });
const rowTexts = (page: Page) => section(page).locator('[data-todo] .todo-text').allTextContents();

describe('the Todos section of a project', () => {
  test('five rows until “Show all”, done behind “Show done”, keys, quick add, and the way to the Todos view', async () => {
    const { page, errors } = await open();
    const project = await roof(page);
    await page.evaluate((id) => {
      location.hash = `#/design-system?record=${id}`;
    }, project);
    await section(page).getByRole('heading', { name: 'Todos 8' }).waitFor();
    // The todo with a day first, then the others as the Todos page orders them.
    await expect.poll(async () => (await rowTexts(page)).length).toBe(5);
    expect((await rowTexts(page))[0]).toBe('Check the flashing');
    await section(page).getByRole('button', { name: 'Show all 8' }).click();
    await expect.poll(async () => (await rowTexts(page)).length).toBe(8);
    await section(page).getByRole('button', { name: 'Show done 1' }).click();
    await expect.poll(async () => (await rowTexts(page)).at(-1)).toBe('Pay the deposit');
    await section(page).getByRole('button', { name: 'Hide done' }).click();
    await section(page).getByRole('button', { name: 'Show fewer' }).click();
    await expect.poll(async () => (await rowTexts(page)).length).toBe(5);

    // j walks down, d ticks the focused todo off; the focus stays in the list.
    const first = section(page).locator('[data-todo]').first();
    await first.focus();
    await page.keyboard.press('j');
    const second = (await rowTexts(page))[1] ?? '';
    await expect
      .poll(() => page.evaluate(() => document.activeElement?.querySelector('.todo-text')?.textContent))
      .toBe(second);
    await page.keyboard.press('d');
    await section(page).getByRole('heading', { name: 'Todos 7' }).waitFor();
    expect(await rowTexts(page)).not.toContain(second);
    await section(page).getByRole('button', { name: 'Show done 2' }).waitFor();

    // A todo added here belongs to the project.
    const field = section(page).getByRole('textbox', { name: 'Add todo for Roof repair' });
    await field.fill('Seal the chimney');
    await page.keyboard.press('Enter');
    await section(page).getByRole('heading', { name: 'Todos 8' }).waitFor();
    await expect.poll(() => field.inputValue()).toBe('');

    await section(page).getByRole('link', { name: 'Open in Todos ›' }).click();
    await page.getByRole('heading', { name: 'Roof repair' }).waitFor();
    expect(await page.evaluate(() => location.hash)).toBe('#/todos/p/roof-repair');
    expect(errors).toEqual([]);
  });

  test('in both themes, at desktop and phone width', async () => {
    for (const [label, viewport] of [
      ['desktop', { width: 1200, height: 760 }],
      ['phone', { width: 390, height: 844 }],
    ] as const) {
      const { page, errors } = await open(viewport);
      const project = await roof(page);
      await page.evaluate((id) => {
        location.hash = `#/design-system?record=${id}`;
      }, project);
      await expect.poll(async () => (await rowTexts(page)).length).toBe(5);
      for (const theme of ['light', 'dark']) {
        await page.evaluate((t) => {
          document.documentElement.dataset.theme = t;
        }, theme);
        await section(page).screenshot({ path: path.join(shots, `section-${label}-${theme}.png`) });
      }
      expect(errors).toEqual([]);
      await page.close();
    }
  });
});

describe('the address of a todo', () => {
  test('its row comes expanded; collapsing it replaces the address with the view’s own', async () => {
    const { page, errors } = await open();
    const id = await run(page, 'todo.add', { text: 'Call the roofer' });
    await page.evaluate(
      (slug) => {
        location.hash = '#/todos';
        location.hash = `#/todos/${slug}`;
      },
      id.replace(/^[a-z]+:/u, ''),
    );
    const editor = page.getByRole('textbox', { name: 'Todo', exact: true });
    await editor.waitFor();
    await expect.poll(() => editor.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await editor.inputValue()).toBe('Call the roofer');
    const before = await page.evaluate(() => history.length);
    await page.keyboard.press('Escape');
    await expect.poll(() => page.evaluate(() => location.hash)).toBe('#/todos');
    expect(await page.locator(`.todos-page [data-todo="${id}"]`).getAttribute('data-state')).not.toBe('open');
    expect(await page.evaluate(() => history.length)).toBe(before);
    // Back leads to where the owner was before the todo's address, not to the todo again.
    await page.goBack();
    await expect.poll(() => page.evaluate(() => location.hash)).toBe('#/todos');
    expect(errors).toEqual([]);
  });
});
