// What the Chromium benchmarks share: a page built from its folder into a
// temporary one, served on loopback, opened in a fresh browser with the
// garbage collector offered to it as `window.collectGarbage`, and `measure`
// run once the page says "ready". The page's uncaught errors fail the run.

import { rmSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { buildTestPage, launchBrowser, Servers, type Browser } from '../e2e/browser.ts';

export async function runBenchPage<T>(
  folder: string,
  measure: (page: Page) => Promise<T>,
  viewport?: { width: number; height: number },
): Promise<T> {
  const servers = new Servers();
  const out = await buildTestPage(folder);
  let browser: Browser | null = null;
  try {
    const baseUrl = await servers.start(out);
    browser = await launchBrowser(viewport);
    const page = await browser.context.newPage();
    const pageErrors: string[] = [];
    page.on('pageerror', (error) => pageErrors.push(error.message));
    // Garbage collection between the timed sides, through the browser's debugging protocol.
    const devtools = await browser.context.newCDPSession(page);
    await page.exposeFunction('collectGarbage', async () => {
      await devtools.send('HeapProfiler.collectGarbage');
    });
    await page.goto(baseUrl);
    await page.getByText('ready').waitFor();
    const result = await measure(page);
    if (pageErrors.length > 0) throw new Error(`the page failed: ${pageErrors.join('; ')}`);
    return result;
  } finally {
    await browser?.close();
    servers.stopAll();
    rmSync(out, { recursive: true, force: true });
  }
}
