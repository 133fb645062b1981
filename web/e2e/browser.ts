// What the browser tests share: the built page served by tools/serve.mjs on
// loopback, and Debian's Chromium with a fresh profile.
//
// CHROMIUM overrides the browser binary.

import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { build, type Plugin } from 'vite';
import { afterAll, beforeAll } from 'vitest';

export const webRoot = fileURLToPath(new URL('..', import.meta.url));
const serveScript = path.join(webRoot, '../tools/serve.mjs');
const chromiumPath = process.env.CHROMIUM ?? '/usr/bin/chromium';

const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-quic',
];

/** Static servers started by a test file; `stopAll` ends every one. */
export class Servers {
  private readonly running: ChildProcess[] = [];

  /** Serves `root` on a free loopback port; resolves with its address. */
  start(root: string): Promise<string> {
    return new Promise((resolve, reject) => {
      const child = spawn(process.execPath, [serveScript, '--root', root, '--port', '0'], {
        stdio: ['ignore', 'pipe', 'inherit'],
      });
      this.running.push(child);
      let text = '';
      child.stdout.on('data', (chunk: Buffer) => {
        text += chunk.toString();
        const match = /at (http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
        if (match?.[1] !== undefined) resolve(match[1]);
      });
      child.on('exit', (code) => {
        reject(new Error(`tools/serve.mjs exited with ${String(code)}`));
      });
    });
  }

  stopAll(): void {
    for (const child of this.running) child.kill('SIGTERM');
    this.running.length = 0;
  }
}

export interface Browser {
  context: BrowserContext;
  /** Closes the browser and removes its profile. */
  close(): Promise<void>;
}

/** Chromium on a fresh temporary profile. */
export async function launchBrowser(viewport?: { width: number; height: number }): Promise<Browser> {
  const profile = mkdtempSync(path.join(tmpdir(), 'folian-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    args: CHROMIUM_ARGS,
    ...(viewport === undefined ? {} : { viewport }),
  });
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * What a page made only for a test or a benchmark says about itself, in
 * `page.json` beside its `main.ts` or `main.tsx`: its title, whether it takes
 * the product's style sheet (a `page.css` beside it is always linked), and
 * the ids of its body's elements, in order (`status` is a paragraph that
 * says "loading", any other a div).
 */
interface PageInfo {
  title: string;
  appStyles: boolean;
  body: string[];
}

/** The product's content security policy, read from its index.html, so that test pages run under it. */
function productPolicy(): string {
  const html = readFileSync(path.join(webRoot, 'index.html'), 'utf8');
  const policy = /http-equiv="Content-Security-Policy"\s+content="([^"]+)"/.exec(html)?.[1];
  if (policy === undefined) throw new Error('index.html carries no content security policy');
  return policy;
}

/** The index.html of the test page in `folder` (an absolute path). */
export function testPageHtml(folder: string): string {
  const info = JSON.parse(readFileSync(path.join(folder, 'page.json'), 'utf8')) as PageInfo;
  const entry = existsSync(path.join(folder, 'main.tsx')) ? './main.tsx' : './main.ts';
  const styles = [
    ...(info.appStyles ? ['../../src/styles.css'] : []),
    ...(existsSync(path.join(folder, 'page.css')) ? ['./page.css'] : []),
  ];
  const body = info.body.map((id) => (id === 'status' ? `<p id="status">loading</p>` : `<div id="${id}"></div>`));
  return [
    '<!doctype html>',
    '<html lang="en">',
    '  <head>',
    '    <meta charset="UTF-8" />',
    `    <meta http-equiv="Content-Security-Policy" content="${productPolicy()}" />`,
    '    <meta name="viewport" content="width=device-width, initial-scale=1.0" />',
    `    <title>${info.title}</title>`,
    ...styles.map((href) => `    <link rel="stylesheet" href="${href}" />`),
    `    <script type="module" src="${entry}"></script>`,
    '  </head>',
    '  <body>',
    ...body.map((element) => `    ${element}`),
    '  </body>',
    '</html>',
    '',
  ].join('\n');
}

/** Serves the generated index.html of the page in `folder` to the build. */
function generatedIndex(folder: string): Plugin {
  const file = path.join(folder, 'index.html');
  return {
    name: 'folian-test-page',
    enforce: 'pre',
    resolveId: (id) => (id === file ? id : null),
    load: (id) => (id === file ? testPageHtml(folder) : null),
  };
}

/**
 * Builds a page made only for a test (a folder under web/ with its
 * `page.json` and main module) into a fresh temporary folder and answers
 * that folder; the caller removes it.
 */
export async function buildTestPage(folder: string): Promise<string> {
  const out = mkdtempSync(path.join(tmpdir(), `folian-${path.basename(folder)}-`));
  const root = path.join(webRoot, folder);
  await build({
    configFile: false,
    root,
    base: './',
    logLevel: 'warn',
    plugins: [generatedIndex(root)],
    build: {
      outDir: out,
      emptyOutDir: true,
      target: 'es2022',
      assetsInlineLimit: 0,
      rolldownOptions: { input: path.join(root, 'index.html') },
    },
  });
  return out;
}

/** A test file's built page, its servers, its browser and its screenshot folder. */
export interface BuiltPageSuite {
  readonly dist: string;
  readonly servers: Servers;
  readonly shots: string;
  /** Set before the file's first test runs. */
  browser: Browser;
  /**
   * A fresh origin's page, opened at `hash` with its vault open; `errors`
   * collects the page's uncaught errors.
   */
  openWorkspace: (hash?: string, viewport?: { width: number; height: number }) => Promise<OpenedPage>;
}

export interface OpenedPage {
  page: Page;
  errors: string[];
}

/**
 * Starts a browser before the file's tests and stops it and every server after
 * them; refuses to run without a build of the front end in `web/dist`.
 */
export function builtPageSuite(name: string, viewport = { width: 1200, height: 760 }): BuiltPageSuite {
  const suite: { -readonly [K in keyof BuiltPageSuite]: BuiltPageSuite[K] } = {
    dist: path.join(webRoot, 'dist'),
    servers: new Servers(),
    shots: mkdtempSync(path.join(tmpdir(), `folian-${name}-`)),
    browser: undefined as unknown as Browser,
    openWorkspace: async (hash = '', viewport) => {
      const url = await suite.servers.start(suite.dist);
      const page = await suite.browser.context.newPage();
      if (viewport !== undefined) await page.setViewportSize(viewport);
      const errors: string[] = [];
      page.on('pageerror', (error) => errors.push(error.message));
      await page.goto(url + hash);
      await page.getByRole('main', { name: 'Your space' }).waitFor();
      return { page, errors };
    },
  };
  beforeAll(async () => {
    if (!existsSync(path.join(suite.dist, 'index.html')))
      throw new Error(`no build in ${suite.dist}: run \`npm run build\``);
    suite.browser = await launchBrowser(viewport);
  });
  afterAll(async () => {
    await suite.browser.close();
    suite.servers.stopAll();
    console.info(`${name} screenshots in ${suite.shots}`);
  });
  return suite;
}
