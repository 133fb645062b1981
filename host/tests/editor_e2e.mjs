#!/usr/bin/env node
// Writing in a note in the real desktop window, under a private virtual display: the text typed
// just before the window is closed is there when the app starts again.
//
//   node host/tests/editor_e2e.mjs <path to vantu-folian>
//
// The host starts on a throwaway data folder and opens a new vault. A note is made through the
// library's "New document" sheet, and text is typed into its editor as key presses. The window
// is closed with its own Close button at once, well before the editor's own autosave would run,
// so only the window's close path can have saved it. The host is started again on the same
// folder: the stored vault, opened with the device key, holds the text, and the note's editor
// shows it. Every wait is on something the page shows.

import { access, mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { check, driver, finishRun, results, waitFor } from './harness.mjs';
import { desktopEnv, endSession, openHost, startDriver, vaultOpened, vaultStoreScript } from './desktop.mjs';

const { wd, run, runAsync, handles } = driver;

const [hostBinary] = process.argv.slice(2);
if (!hostBinary) {
  console.error('usage: node editor_e2e.mjs <vantu-folian>');
  process.exit(2);
}

const TITLE = 'Field notes';
// Plain words, shown as typed by the live preview, and a second line.
const TYPED = 'Written in the desktop window';
const SECOND = 'and kept through a restart';
// The whole program of a page load on a busy machine: generous, but each wait ends on a signal.
const PAGE_WAIT = 60000;

// WebDriver's key for Enter in "send keys".
const ENTER = '\uE007';

const find = async (css) => {
  const found = await wd('POST', `/session/${driver.session}/element`, { using: 'css selector', value: css });
  return Object.values(found)[0];
};
const typeInto = (element, text) =>
  wd('POST', `/session/${driver.session}/element/${element}/value`, { text, value: [...text] });
const click = (element) => wd('POST', `/session/${driver.session}/element/${element}/click`, {});

const editorSelector = 'main [role=textbox][aria-label="Body"]';

// The note's editor shows its text; the live preview keeps plain words as they are.
const editorText = () =>
  run(`const body = document.querySelector(${JSON.stringify(editorSelector)});
       return body === null ? null : body.textContent;`);

// Makes a note through the library's sheet and waits for its page with the editor ready.
async function createNote() {
  await run(`location.hash = '#/notes?library=all';`);
  const button = await waitFor(
    'the "New document" button',
    () =>
      run(`return [...document.querySelectorAll('main button')].some(
             (b) => b.textContent.trim() === 'New document');`).then((found) => found || null),
    PAGE_WAIT,
  );
  check('the library offers "New document"', button === true);
  await run(
    `[...document.querySelectorAll('main button')].find((b) => b.textContent.trim() === 'New document').click();`,
  );
  await waitFor('the create sheet', () => run(`return document.querySelector('[role=dialog] input') !== null;`));
  await typeInto(await find('[role=dialog] input'), TITLE);
  await waitFor('the create button', () =>
    run(`const b = [...document.querySelectorAll('[role=dialog] button')].find((x) => /^Create document/.test(x.textContent.trim()));
         if (!b || b.disabled) return false;
         b.click();
         return true;`),
  );
  const title = await waitFor(
    'the note page with its editor',
    () =>
      run(`const title = document.querySelector('main [role=textbox][aria-label="Title"], main input[aria-label="Title"]');
           const body = document.querySelector(${JSON.stringify(editorSelector)});
           return title !== null && body !== null ? (title.value ?? title.textContent) : null;`),
    PAGE_WAIT,
  );
  check('the new note opens with its title and editor', title === TITLE, title);
  return run('return location.hash;');
}

// The stored vault's plaintext, opened in the page with the device key.
const storedPlaintext = () =>
  runAsync(`const done = arguments[0]; ${vaultStoreScript}
    (async () => {
      const text = await read('current');
      const access = await read('device-access');
      open.result.close();
      return { plaintext: await openEnvelope(JSON.parse(text), access.key) };
    })().then(done, (error) => done({ error: String(error) }));`);

async function main() {
  await access(hostBinary);
  const work = await mkdtemp(path.join(tmpdir(), 'folian-editor-e2e-'));
  const dataDir = path.join(work, 'data');
  try {
    const env = await desktopEnv(work);
    await startDriver(env);
    await openHost(hostBinary, dataDir);
    await waitFor('the new vault', vaultOpened, PAGE_WAIT);

    const hash = await createNote();
    const body = await find(editorSelector);
    await click(body);
    await typeInto(body, `${ENTER}${TYPED}${ENTER}${SECOND}`);
    const shown = await waitFor('the typed text in the editor', async () => {
      const text = await editorText();
      return text?.includes(SECOND) ? text : null;
    });
    check('the typed text shows in the editor', shown.includes(TYPED), shown);

    // Closed at once: the autosave, half a second after the last key, has not run yet.
    const closeButton = await find('.quarn-window-close');
    await click(closeButton).catch(() => null);
    const ended = await waitFor(
      'the host to end after closing its window',
      async () => ((await handles().catch(() => [])).length === 0 ? true : null),
      PAGE_WAIT,
    ).catch(() => false);
    check('closing the window saves and ends the host', ended === true);
    await endSession();

    await openHost(hostBinary, dataDir);
    await waitFor('the stored vault', vaultOpened, PAGE_WAIT);
    const stored = await storedPlaintext();
    check('the stored vault opens with the device key', stored.plaintext !== undefined, stored);
    const plaintext = stored.plaintext ?? '';
    check(
      'the stored vault holds the text typed before closing',
      plaintext.includes(`${TYPED}\\n${SECOND}`),
      plaintext.length,
    );

    await run(`location.hash = ${JSON.stringify(hash)};`);
    const reopened = await waitFor(
      'the reopened note’s editor',
      async () => {
        const text = await editorText();
        return text?.includes(SECOND) ? text : null;
      },
      PAGE_WAIT,
    ).catch(() => null);
    check('the reopened note’s editor shows the text', reopened?.includes(TYPED) === true, reopened);
  } catch (error) {
    results.failures += 1;
    console.log(`not ok - ${error.message}`);
  } finally {
    await endSession();
  }
  await finishRun(work, results.failures, 'editor');
}

await main();
