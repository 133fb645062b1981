// The note editor in Debian's Chromium, as a writer uses it, on a page built
// only for these checks (e2e/editor-page/, the editor alone in a document
// pane under the product's content security policy): a note typed with the
// format keys alone, task boxes ticked with the pointer, the floating toolbar
// with its menu and link form, find and heading jumps, the formatting guide,
// and inputs that must neither freeze nor corrupt the text. Screenshots of
// the editor, the toolbar, the link form and the guide in both themes, at
// desktop and phone width, go to a temporary folder.

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { buildTestPage, launchBrowser, Servers, type Browser } from './browser.ts';

const servers = new Servers();
let browser: Browser;
let out: string;
let baseUrl: string;
const shots = mkdtempSync(path.join(tmpdir(), 'folian-editor-'));

beforeAll(async () => {
  out = await buildTestPage('e2e/editor-page');
  baseUrl = await servers.start(out);
  browser = await launchBrowser();
}, 120_000);

afterAll(async () => {
  await browser.close();
  servers.stopAll();
  rmSync(out, { recursive: true, force: true });
  console.info(`editor screenshots in ${shots}`);
});

interface Opened {
  page: Page;
  errors: string[];
}

/** The editor page holding `text`; `query` is the address's search part ("?theme=dark"). */
async function open(text = '', query = '', viewport = { width: 1000, height: 700 }): Promise<Opened> {
  const page = await browser.context.newPage();
  await page.setViewportSize(viewport);
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${baseUrl}${query}#${encodeURIComponent(text)}`);
  await body(page).waitFor();
  return { page, errors };
}

const body = (page: Page) => page.getByRole('textbox', { name: 'Body' });
const toolbar = (page: Page) => page.getByRole('toolbar', { name: 'Text formatting' });
/** The source text as the editor holds it. */
const source = (page: Page) => page.evaluate(() => window.editorHandle?.text() ?? null);
const selection = (page: Page) =>
  page.evaluate(() => {
    const view = window.editorHandle?.view();
    const main = view?.state.selection.main;
    return main === undefined ? null : [main.from, main.to];
  });

/** Dispatches one of the page's requests at the editor's element and answers the detail it filled in. */
function request(page: Page, type: string, detail: unknown) {
  return page.evaluate(
    ({ type, detail }) => {
      const element = document.querySelector('.note-editor');
      if (element === null) throw new Error('no editor on the page');
      const event = new CustomEvent(type, { detail, cancelable: true });
      const handled = !element.dispatchEvent(event);
      return { handled, detail: event.detail as Record<string, unknown> };
    },
    { type, detail },
  );
}

/** Pastes `text` into the focused editor as the system clipboard would. */
function paste(page: Page, text: string) {
  return page.evaluate((text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    document.activeElement?.dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }),
    );
  }, text);
}

describe('writing with the keyboard', () => {
  test('headings, bold, a checklist and a bullet list typed with the format keys give the exact source', async () => {
    const { page, errors } = await open();
    await body(page).click();
    const k = page.keyboard;
    await k.press('Control+Alt+1');
    await k.type('Garden plans');
    await k.press('Enter');
    await k.press('Enter');
    await k.type('Plant ');
    await k.press('Control+b');
    await k.type('tulips');
    await k.press('End');
    await k.type(' in ');
    await k.press('Control+i');
    await k.type('October');
    await k.press('End');
    await k.press('Enter');
    await k.press('Enter');
    await k.press('Control+Alt+2');
    await k.type('Tasks');
    await k.press('Enter');
    await k.press('Enter');
    await k.press('Control+Shift+9');
    await k.type('Order bulbs');
    await k.press('Enter');
    await k.type('Clear the beds');
    await k.press('Enter');
    await k.press('Enter');
    await k.type('Compost');
    await k.press('Control+Shift+8');
    expect(await source(page)).toBe(
      '# Garden plans\n\nPlant **tulips** in *October*\n\n## Tasks\n\n- [ ] Order bulbs\n- [ ] Clear the beds\n- Compost',
    );

    // A format command is one undo step: the bullet goes and the text typed before it stays.
    await k.press('Control+z');
    expect(await source(page)).toMatch(/beds\nCompost$/);
    await k.press('Control+Shift+9');
    expect(await source(page)).toMatch(/beds\n- \[ \] Compost$/);
    expect(errors).toEqual([]);
    await page.close();
  });

  test('marks and heading signs are hidden outside the line being edited and shown on it', async () => {
    const { page } = await open('# Plan\n\nSome **bold** text\n\n> quoted', '?hide-heading');
    const lines = page.locator('.cm-line');
    // Before focus nothing is touched: the repeated title is hidden and marks are gone.
    await expect.poll(() => lines.allTextContents()).toEqual(['Some bold text', '', 'quoted']);
    await lines.filter({ hasText: 'Some' }).click();
    await expect.poll(() => lines.allTextContents()).toEqual(['Some **bold** text', '', 'quoted']);
    await page.keyboard.press('Control+Home');
    await expect.poll(() => lines.first().textContent()).toBe('# Plan');
    await page.close();
  });
});

describe('task boxes', () => {
  test('pressing a box toggles its mark in the source and the box follows', async () => {
    const { page, errors } = await open('- [ ] milk\n- [x] eggs\n1. [ ] bread');
    const open_ = page.getByRole('checkbox', { name: 'Open task' });
    const done = page.getByRole('checkbox', { name: 'Completed task' });
    await expect.poll(() => open_.count()).toBe(2);
    expect(await done.count()).toBe(1);
    await open_.first().click();
    expect(await source(page)).toBe('- [x] milk\n- [x] eggs\n1. [ ] bread');
    await expect.poll(() => done.count()).toBe(2);
    await done.last().click();
    expect(await source(page)).toBe('- [x] milk\n- [ ] eggs\n1. [ ] bread');
    // The press neither moved the caret into the list nor took focus.
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? null)).toBeNull();
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe('the floating toolbar', () => {
  test('formats the selection, shows pressed marks, and its menu and link form keep focus with the text', async () => {
    const { page, errors } = await open('Plant tulips now');
    await body(page).click();
    await page.keyboard.press('Control+Home');
    await page.keyboard.press('Control+ArrowRight');
    await page.keyboard.press('Control+ArrowRight');
    await page.keyboard.press('Control+Shift+ArrowLeft');
    const bold = toolbar(page).getByRole('button', { name: 'Bold', exact: true });
    await bold.waitFor();
    expect(await bold.getAttribute('title')).toBe('Bold · Ctrl/⌘ B');
    expect(await toolbar(page).getByRole('button', { name: 'Heading 3' }).getAttribute('title')).toBe(
      'Heading 3 · Ctrl/⌘ Alt 3',
    );
    expect(await bold.getAttribute('aria-pressed')).toBe('false');
    await bold.click();
    expect(await source(page)).toBe('Plant **tulips** now');
    expect(await bold.getAttribute('aria-pressed')).toBe('true');
    expect(await body(page).evaluate((el) => el.contains(document.activeElement))).toBe(true);

    // The menu takes focus, moves with the arrows and gives focus back on Escape.
    await toolbar(page).getByRole('button', { name: 'More formatting' }).click();
    const menu = page.getByRole('menu', { name: 'More formatting' });
    await expect
      .poll(() => menu.getByRole('menuitem', { name: 'Numbered list' }).evaluate((el) => el === document.activeElement))
      .toBe(true);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('End');
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('TxClear formatting');
    await page.keyboard.press('Escape');
    await expect.poll(() => menu.count()).toBe(0);
    expect(await body(page).evaluate((el) => el.contains(document.activeElement))).toBe(true);
    await toolbar(page).getByRole('button', { name: 'More formatting' }).click();
    await menu.getByRole('menuitem', { name: 'Strikethrough' }).click();
    expect(await source(page)).toBe('Plant **~~tulips~~** now');

    // The link form refuses an address without a scheme, then makes the link.
    await page.keyboard.press('Control+Shift+k');
    const form = page.getByRole('form', { name: 'Add link' });
    const address = form.getByRole('textbox', { name: 'Link address' });
    expect(await address.getAttribute('placeholder')).toBe('https://…');
    await address.fill('example.com');
    await form.getByRole('button', { name: 'Add link' }).click();
    expect(await form.getByRole('alert').textContent()).toBe('Use an https://, http://, mailto: or local #/ address.');
    await address.fill('https://example.com/a b');
    await page.keyboard.press('Enter');
    expect(await source(page)).toBe('Plant **~~[tulips](https://example.com/a%20b)~~** now');
    await expect.poll(() => form.count()).toBe(0);
    expect(await body(page).evaluate((el) => el.contains(document.activeElement))).toBe(true);
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe('find and headings', () => {
  test('note-find selects the first folded match and reports a miss', async () => {
    const { page } = await open('Buy tea\nČaj and čaj again');
    const found = await request(page, 'note-find', { query: 'CAJ' });
    expect(found).toEqual({ handled: true, detail: { query: 'CAJ', found: true } });
    expect(await selection(page)).toEqual([8, 11]);
    // The match is selected with focus in the text, so the toolbar stands over it.
    await toolbar(page).waitFor();
    const missed = await request(page, 'note-find', { query: 'coffee' });
    expect(missed).toEqual({ handled: false, detail: { query: 'coffee', found: false } });
    expect(await selection(page)).toEqual([8, 11]);
    await page.close();
  });

  test('note-heading gives a target that scrolls the second heading of the same name to the top', async () => {
    const filler = Array.from({ length: 80 }, (_, i) => `Paragraph ${String(i)}.`).join('\n\n');
    const text = `# Plan\n\n${filler}\n\n## Plan\n\nThe end.\n\n${filler}`;
    const { page } = await open(text);
    const answer = await page.evaluate(() => {
      const detail: { id: string; target?: { scrollIntoView(where?: string): void } | null } = { id: 'h-plan-2' };
      document.querySelector('.note-editor')?.dispatchEvent(new CustomEvent('note-heading', { detail }));
      detail.target?.scrollIntoView('start');
      return detail.target === null ? 'none' : 'target';
    });
    expect(answer).toBe('target');
    const heading = page.locator('.cm-md-h2');
    await expect.poll(async () => Math.round((await heading.boundingBox())?.y ?? -1)).toBeLessThan(40);
    expect(await request(page, 'note-heading', { id: 'h-nothing' })).toEqual({
      handled: false,
      detail: { id: 'h-nothing', target: null },
    });
    await page.close();
  });
});

describe('the formatting guide', () => {
  test('searches the shortcuts, runs a format entry in the note and closes with Escape', async () => {
    const { page, errors } = await open('Plan');
    await body(page).click();
    const button = page.getByRole('button', { name: 'Formatting and keyboard shortcuts' });
    await button.click();
    const panel = page.getByRole('dialog', { name: 'Formatting & shortcuts' });
    const search = panel.getByRole('searchbox', { name: 'Find a keyboard shortcut' });
    expect(await search.getAttribute('placeholder')).toBe('Find a shortcut…');
    await search.fill('zebra');
    await panel.getByText('No shortcuts match.').waitFor();
    await search.fill('heading 2');
    expect(await panel.getByRole('button').allTextContents()).toEqual(['Heading 2Ctrl + Alt + 2']);
    await panel.getByRole('button', { name: /^Heading 2/ }).click();
    await expect.poll(() => panel.count()).toBe(0);
    expect(await source(page)).toBe('## Plan');

    await button.click();
    await search.waitFor();
    await page.keyboard.press('Escape');
    await expect.poll(() => panel.count()).toBe(0);
    expect(await button.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe('inputs that must neither freeze nor corrupt', () => {
  test('a paste beyond 1 MB is refused whole with the reason, and the text stays', async () => {
    const { page, errors } = await open('Keep me');
    await body(page).click();
    await page.keyboard.press('Control+End');
    await paste(page, 'x'.repeat(5 * 1024 * 1024));
    await page.getByRole('alert').filter({ hasText: 'A page is limited to 1 MB' }).waitFor();
    expect(await source(page)).toBe('Keep me');
    await page.keyboard.type('!');
    expect(await source(page)).toBe('Keep me!');
    expect(errors).toEqual([]);
    await page.close();
  });

  test('a line of 100,000 characters is taken whole and typing after it still lands', async () => {
    const { page, errors } = await open('a');
    await body(page).click();
    await page.keyboard.press('Control+End');
    const line = 'word '.repeat(20_000);
    await paste(page, line);
    await page.keyboard.type('end');
    expect(await source(page)).toBe(`a${line}end`);
    expect(errors).toEqual([]);
    await page.close();
  });

  test('control characters are dropped and lone surrogate halves become replacement characters', async () => {
    const { page, errors } = await open('');
    await body(page).click();
    await paste(page, 'a\u0000b\u0007c\td\ud800e\udc00f😀\r\ng');
    expect(await source(page)).toBe('abc\td\ufffde\ufffdf😀\ng');
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe('screenshots', () => {
  const note =
    '# Garden plans\n\nPlant **tulips** and *crocus* in ~~September~~ October; ask [[Bulb suppliers|the suppliers]] about `pH 6.5`.\n\n' +
    '## This week\n\n- [ ] Order bulbs\n- [x] Clear the beds\n- Buy compost\n\n> Autumn is the time for bulbs.\n\n1. Dig\n2. Plant';
  for (const [width, height, size] of [
    [1000, 700, 'desktop'],
    [390, 760, 'phone'],
  ] as const) {
    for (const theme of ['light', 'dark']) {
      test(`the editor, toolbar, link form and guide, ${theme}, ${size}`, async () => {
        const { page, errors } = await open(note, `?hide-heading&theme=${theme}`, { width, height });
        const shoot = (name: string) => page.screenshot({ path: path.join(shots, `${name}-${size}-${theme}.png`) });
        await page.locator('.cm-md-h2').waitFor();
        await shoot('editor');
        await page.locator('.cm-line', { hasText: 'tulips' }).click();
        await page.keyboard.press('Home');
        await page.keyboard.press('Shift+End');
        await toolbar(page).waitFor();
        await shoot('toolbar');
        await toolbar(page).getByRole('button', { name: 'More formatting' }).click();
        await page.getByRole('menu', { name: 'More formatting' }).waitFor();
        await shoot('toolbar-menu');
        await page.keyboard.press('Escape');
        await page.keyboard.press('Control+Shift+k');
        await page.getByRole('textbox', { name: 'Link address' }).fill('example');
        await page.keyboard.press('Enter');
        await page.getByRole('alert').waitFor();
        await shoot('link-form');
        await page.keyboard.press('Escape');
        await page.getByRole('button', { name: 'Formatting and keyboard shortcuts' }).click();
        await page.getByRole('dialog', { name: 'Formatting & shortcuts' }).waitFor();
        await shoot('guide');
        expect(errors).toEqual([]);
        await page.close();
      });
    }
  }
});
