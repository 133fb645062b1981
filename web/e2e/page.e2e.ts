// The built page in Debian's Chromium, served by tools/serve.mjs: it must load
// the core under its content security policy and violate nothing.
//
// FOLIAN_SCREENSHOT_DIR keeps the screenshots (ready.png, failed.png) somewhere other than a fresh temporary folder.

import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { launchBrowser, Servers, webRoot, type Browser } from './browser.ts';

const dist = path.join(webRoot, 'dist');

interface Violation {
  directive: string;
  blocked: string;
}

declare global {
  interface Window {
    folianCspViolations?: Violation[];
  }
}

const servers = new Servers();
let browser: Browser;
let baseUrl: string;
let shots: string;
let context: BrowserContext;
let page: Page;
const consoleErrors: string[] = [];
const pageErrors: string[] = [];

beforeAll(async () => {
  if (!existsSync(path.join(dist, 'index.html'))) throw new Error(`no build in ${dist}: run \`npm run build\``);
  baseUrl = await servers.start(dist);
  shots = process.env.FOLIAN_SCREENSHOT_DIR ?? mkdtempSync(path.join(tmpdir(), 'folian-shots-'));
  mkdirSync(shots, { recursive: true });
  console.log(`screenshots in ${shots}`);
  browser = await launchBrowser({ width: 1000, height: 700 });
  context = browser.context;
  // Registered before any page script runs; reports every blocked load or execution.
  await context.addInitScript(() => {
    window.folianCspViolations = [];
    document.addEventListener('securitypolicyviolation', (event) => {
      window.folianCspViolations?.push({ directive: event.effectiveDirective, blocked: event.blockedURI });
    });
  });
  page = context.pages()[0] ?? (await context.newPage());
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => pageErrors.push(error.message));
});

afterAll(async () => {
  await browser.close();
  servers.stopAll();
});

async function violations(): Promise<Violation[]> {
  return page.evaluate(() => window.folianCspViolations ?? []);
}

test('the built document has no inline script, style or handler', () => {
  const html = readFileSync(path.join(dist, 'index.html'), 'utf8');
  const scripts = [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/gi)];
  expect(scripts.length).toBeGreaterThan(0);
  for (const [, attributes, body] of scripts) {
    expect(attributes).toMatch(/\bsrc="\.?\/assets\/[^"]+\.js"/);
    expect(body).toBe('');
  }
  expect(html).not.toMatch(/<style\b/i);
  expect(html).not.toMatch(/\sstyle=/i);
  expect(html).not.toMatch(/\son[a-z]+=/i);
  expect(html).not.toMatch(/(?:src|href)="(?:data|javascript):/i);
});

test('the page loads the core under its policy and opens a vault', async () => {
  const response = await page.goto(baseUrl);
  const meta = /http-equiv="Content-Security-Policy"\s+content="([^"]+)"/.exec(
    readFileSync(path.join(dist, 'index.html'), 'utf8'),
  )?.[1];
  expect(meta).toBeDefined();
  expect(response?.headers()['content-security-policy']).toBe(meta);

  // A first start opens a new vault, which needs the core, Web Crypto and IndexedDB.
  await page.getByRole('main', { name: 'Your space' }).waitFor();
  expect(await page.getByTestId('vault-count').getAttribute('data-bodies')).toBe('0');
  expect(await page.title()).toBe('Vantu Folian');

  await page.screenshot({ path: path.join(shots, 'ready.png') });

  expect(await violations()).toEqual([]);
  expect(consoleErrors).toEqual([]);
  expect(pageErrors).toEqual([]);
});

test('a violation would have been seen', async () => {
  // An inline script and an inline style, both outside the policy.
  await page.evaluate(() => {
    const script = document.createElement('script');
    script.textContent = 'window.folianInlineRan = true';
    document.body.append(script);
    const style = document.createElement('style');
    style.textContent = 'body { color: red }';
    document.head.append(style);
  });
  // Reported once per policy in force: the header's and the meta element's.
  await expect
    .poll(async () => [...new Set((await violations()).map((v) => v.directive))].sort())
    .toEqual(['script-src-elem', 'style-src-elem']);
  expect(await page.evaluate(() => 'folianInlineRan' in window)).toBe(false);
});

test('a core that cannot be fetched is reported on the page', async () => {
  const broken = mkdtempSync(path.join(tmpdir(), 'folian-dist-'));
  try {
    cpSync(dist, broken, { recursive: true, filter: (source) => !source.endsWith('.wasm') });
    const second = await context.newPage();
    await second.goto(await servers.start(broken));
    const failure = second.getByTestId('core-failure');
    await failure.waitFor();
    expect(await failure.textContent()).toMatch(
      /^The local core could not start: The core module could not be fetched \(HTTP 404\)\.$/,
    );
    await second.screenshot({ path: path.join(shots, 'failed.png') });
    await second.close();
  } finally {
    rmSync(broken, { recursive: true, force: true });
  }
});
