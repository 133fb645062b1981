// The visual style in Chromium against the built page: the theme switch
// repaints every surface at once without a reload, the phone sizes take over
// at 760 px and not at 761 px, keyboard focus is visible, reduced motion
// stills the motion, and the web faces load from the page's own assets.

import { existsSync } from 'node:fs';
import path from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { launchBrowser, Servers, webRoot, type Browser } from './browser.ts';

const dist = path.join(webRoot, 'dist');
const servers = new Servers();
let browser: Browser;

beforeAll(async () => {
  if (!existsSync(path.join(dist, 'index.html'))) throw new Error(`no build in ${dist}: run \`npm run build\``);
  browser = await launchBrowser({ width: 1000, height: 720 });
});

afterAll(async () => {
  await browser.close();
  servers.stopAll();
});

/** A fresh origin's page with its vault open on the settings page. */
async function settingsPage(): Promise<{ page: Page; requests: string[] }> {
  const url = await servers.start(dist);
  const page = await browser.context.newPage();
  const requests: string[] = [];
  page.on('request', (request) => requests.push(request.url()));
  await page.goto(url);
  // The first start opens the vault by itself; its tools then offer Settings.
  const settings = page.getByRole('button', { name: 'Settings', exact: true }).first();
  await settings.waitFor();
  await settings.click();
  await page.getByRole('region', { name: 'Settings' }).waitFor();
  return { page, requests };
}

const SURFACES = ['body', '.workspace', '.settings', '.settings select', '.settings-section', 'button.tool'];

/** Background, text and border colours of each surface. */
function paint(page: Page) {
  return page.evaluate((selectors) => {
    return selectors.map((selector) => {
      const element = document.querySelector(selector);
      if (element === null) return `${selector}: missing`;
      const style = getComputedStyle(element);
      const bg =
        selector === 'body' ? getComputedStyle(document.documentElement).backgroundColor : style.backgroundColor;
      return `${selector}: ${bg} ${style.color} ${style.borderTopColor}`;
    });
  }, SURFACES);
}

test('choosing Dark repaints every surface at once, without a reload, and Light brings back the same paint', async () => {
  const { page } = await settingsPage();
  await page.evaluate(() => {
    (window as unknown as { marker: number }).marker = 1;
  });
  const light = await paint(page);
  await page.getByRole('combobox', { name: 'Colour theme' }).selectOption('dark');
  expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe('dark');
  const dark = await paint(page);
  dark.forEach((line, i) => {
    expect(line).not.toBe(light[i]);
  });
  expect(await page.evaluate(() => getComputedStyle(document.documentElement).colorScheme)).toBe('dark');
  expect(await page.evaluate(() => (window as unknown as { marker?: number }).marker)).toBe(1);
  await page.getByRole('combobox', { name: 'Colour theme' }).selectOption('light');
  expect(await paint(page)).toEqual(light);
  await page.close();
});

test.each([
  [760, { control: '44px', input: '16px', row: '44px', gutter: '16px', ui: '15px' }],
  [761, { control: '30px', input: '13px', row: '36px', gutter: '24px', ui: '13px' }],
])('a %i px wide window takes its sizes', async (width, expected) => {
  const { page } = await settingsPage();
  await page.setViewportSize({ width, height: 720 });
  const sizes = await page.evaluate(() => {
    const root = getComputedStyle(document.documentElement);
    const button = document.querySelector('.settings-section button');
    const select = document.querySelector('.settings select');
    if (button === null || select === null) throw new Error('settings page incomplete');
    return {
      control: getComputedStyle(button).minHeight,
      input: getComputedStyle(select).fontSize,
      row: root.getPropertyValue('--row').trim(),
      gutter: root.getPropertyValue('--gutter').trim(),
      ui: getComputedStyle(document.querySelector('.setting-label') ?? document.body).fontSize,
    };
  });
  expect(sizes).toEqual(expected);
  await page.close();
});

test('keyboard focus shows a ring in the focus colour; a pointer click does not', async () => {
  const { page } = await settingsPage();
  const back = page.getByRole('button', { name: 'Back to Folian' });
  await back.focus();
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Tab');
  const ring = await back.evaluate((element) => {
    const style = getComputedStyle(element);
    const probe = document.createElement('span');
    probe.style.color = 'var(--focus)';
    document.body.append(probe);
    const focus = getComputedStyle(probe).color;
    probe.remove();
    return {
      focused: document.activeElement === element,
      style: style.outlineStyle,
      width: style.outlineWidth,
      colour: style.outlineColor,
      focus,
    };
  });
  expect(ring).toMatchObject({ focused: true, style: 'solid', width: '2px' });
  expect(ring.colour).toBe(ring.focus);
  const exportButton = page.getByRole('button', { name: 'Export backup' });
  await page.getByRole('combobox', { name: 'Colour theme' }).click();
  await page.keyboard.press('Escape');
  await exportButton.hover();
  await page.mouse.down();
  const clicked = await exportButton.evaluate((element) => getComputedStyle(element).outlineStyle);
  await page.mouse.up();
  expect(clicked).toBe('none');
  await page.close();
});

test('with reduced motion every duration is zero and entrances are neutral', async () => {
  const { page } = await settingsPage();
  await page.emulateMedia({ reducedMotion: 'reduce' });
  const values = await page.evaluate(() => {
    const root = getComputedStyle(document.documentElement);
    return [
      '--duration-fast',
      '--duration',
      '--duration-slow',
      '--duration-sheet',
      '--enter-offset',
      '--enter-scale',
    ].map((name) => root.getPropertyValue(name).trim());
  });
  expect(values).toEqual(['0s', '0s', '0s', '0s', '0px', '1']);
  const transition = () =>
    page.evaluate(
      () => getComputedStyle(document.querySelector('.settings-section button') ?? document.body).transitionDuration,
    );
  expect(await transition()).toBe('0s');
  await page.emulateMedia({ reducedMotion: 'no-preference' });
  expect(await transition()).toBe('0.12s');
  await page.close();
});

test('more contrast darkens the muted text and borders', async () => {
  const { page } = await settingsPage();
  await page.emulateMedia({ contrast: 'more' });
  const root = () =>
    page.evaluate(() =>
      ['--quarn-muted-foreground', '--quarn-border'].map((name) =>
        getComputedStyle(document.documentElement).getPropertyValue(name).trim(),
      ),
    );
  expect(await root()).toEqual(['#555550', '#92928b']);
  await page.getByRole('combobox', { name: 'Colour theme' }).selectOption('dark');
  expect(await root()).toEqual(['#c8c8c2', '#82827a']);
  await page.close();
});

/**
 * Contrast ratios of the controls on the settings page against what they stand
 * on, from computed colours: the switch's track while off, the borders of a
 * select and of a text input, and the ring of the focused control.
 */
function controlContrasts(page: Page) {
  return page.evaluate(() => {
    const canvas = document.createElement('canvas');
    canvas.width = 1;
    canvas.height = 1;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    if (context === null) throw new Error('no canvas');
    /** [r, g, b, a] of any CSS colour, as the browser resolves it. */
    const rgba = (colour: string): number[] => {
      context.clearRect(0, 0, 1, 1);
      context.fillStyle = colour;
      context.fillRect(0, 0, 1, 1);
      const [r = 0, g = 0, b = 0, a = 0] = context.getImageData(0, 0, 1, 1).data;
      return [r, g, b, a / 255];
    };
    const over = (top: number[], below: number[]) =>
      [0, 1, 2].map((i) => (top[i] ?? 0) * (top[3] ?? 1) + (below[i] ?? 0) * (1 - (top[3] ?? 1)));
    /** The opaque colour behind `element`: its ancestors' backgrounds laid over each other. */
    const behind = (element: Element | null): number[] => {
      const layers: number[][] = [];
      for (let at = element; at !== null; at = at.parentElement) {
        const colour = rgba(getComputedStyle(at).backgroundColor);
        if ((colour[3] ?? 0) > 0) layers.push(colour);
        if ((colour[3] ?? 0) === 1) break;
      }
      return layers.reduceRight<number[]>((below, top) => over(top, below), [255, 255, 255]);
    };
    const luminance = (rgb: number[]) => {
      const [r = 0, g = 0, b = 0] = rgb.map((v) => {
        const c = v / 255;
        return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const ratio = (colour: string, element: Element) => {
      const ground = behind(element.parentElement);
      const a = luminance(over(rgba(colour), ground));
      const b = luminance(ground);
      return Math.round(((Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05)) * 100) / 100;
    };
    const find = (selector: string) => {
      const element = document.querySelector(selector);
      if (element === null) throw new Error(`no ${selector}`);
      return element;
    };
    const toggle = find('[role="switch"]:not(:checked)');
    const select = find('.settings select');
    const input = find('.settings-section .input');
    const focused = document.activeElement ?? document.body;
    return {
      switchOff: ratio(getComputedStyle(toggle).backgroundColor, toggle),
      selectBorder: ratio(getComputedStyle(select).borderTopColor, select),
      inputBorder: ratio(getComputedStyle(input).borderTopColor, input),
      focusRing: ratio(getComputedStyle(focused).outlineColor, focused),
    };
  });
}

test('switches, input borders and focus rings keep 3:1 in both themes and with more contrast', async () => {
  const { page } = await settingsPage();
  // A text input as the workspace draws them, among the settings' controls.
  await page.evaluate(() => {
    const input = document.createElement('input');
    input.className = 'input';
    document.querySelector('.settings-section')?.append(input);
  });
  // Keyboard focus on the password switch, so its ring shows.
  const toggle = page.getByRole('switch', { name: 'Password protection' });
  await toggle.focus();
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Tab');
  await expect.poll(() => toggle.evaluate((element) => element.matches(':focus-visible'))).toBe(true);
  const found: Record<string, Record<string, number>> = {};
  for (const contrast of ['no-preference', 'more'] as const) {
    await page.emulateMedia({ contrast });
    for (const theme of ['light', 'dark']) {
      await page.evaluate((name) => {
        document.documentElement.dataset.theme = name;
      }, theme);
      found[`${theme} ${contrast}`] = await controlContrasts(page);
    }
  }
  for (const [mode, ratios] of Object.entries(found)) {
    for (const [control, ratio] of Object.entries(ratios)) {
      expect(ratio, `${control} in ${mode}`).toBeGreaterThanOrEqual(3);
    }
  }
  await page.close();
});

test('the opening screen waits for the interface face, so its text never shows in a fallback face', async () => {
  const url = await servers.start(dist);
  const page = await browser.context.newPage();
  // The core is held back, so the opening screen stays up.
  let release: () => void = () => undefined;
  const held = new Promise<void>((resolve) => {
    release = resolve;
  });
  await page.route('**/*.wasm', async (route) => {
    await held;
    await route.continue();
  });
  await page.goto(url);
  const opening = page.getByRole('status').filter({ hasText: 'Opening document window…' });
  await opening.waitFor();
  expect(await page.evaluate(() => document.fonts.check('400 13px Inter'))).toBe(true);
  release();
  await page.getByRole('main', { name: 'Your space' }).waitFor();
  await page.close();
});

test('Inter is drawn from the page’s own font files', async () => {
  const { page, requests } = await settingsPage();
  const faces = await page.evaluate(async () => {
    await document.fonts.ready;
    return Array.from(document.fonts)
      .filter((face) => face.status === 'loaded')
      .map((face) => `${face.family.replaceAll('"', '')} ${face.weight}`);
  });
  expect(faces).toEqual(expect.arrayContaining(['Inter 400', 'Inter 600']));
  const fonts = requests.filter((url) => url.endsWith('.woff2'));
  expect(fonts.length).toBeGreaterThan(0);
  const origin = new URL(page.url()).origin;
  expect(fonts.every((url) => url.startsWith(`${origin}/assets/`))).toBe(true);
  await page.close();
});
