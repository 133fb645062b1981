#!/usr/bin/env node
// Two app windows of the real desktop host saving one vault at once, under a private virtual
// display.
//
//   node host/tests/windows_e2e.mjs <path to vantu-folian> [--seconds N] [--seeds A,B]
//
// The main window makes a document and opens it in a note window from the library's entry menu
// ("Open in new window"): the note window receives the unlocked vault from the main window and
// both join one window session. Each window then creates folders through the app's own "New
// folder" dialog, one after the other, with random pauses from a seeded generator, for a
// bounded time (20 seconds unless told): the two windows' saves interleave however their
// processes happen to run. A folder counts as acknowledged when its window shows the success
// toast. Windows of one session take turns under the vault-write lock, each first taking in the
// other's save, so no save may be refused ("Another window changed this vault…") or go
// unanswered. At the end the stored vault, opened with the device key, must hold every
// acknowledged folder. Prints the figures (saves tried, acknowledged, refused, unanswered, how
// often the windows took turns) and the seeds, which replay the same pauses.

import { access, mkdtemp } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import {
  check,
  driver,
  finishRun,
  results,
  sleep,
  waitFor,
} from "./harness.mjs";
import {
  desktopEnv,
  endSession,
  openHost,
  startDriver,
  titlebarMounted,
  vaultOpened,
  vaultStoreScript,
} from "./desktop.mjs";

const { wd, run, runAsync, handles } = driver;

const [hostBinary, ...rest] = process.argv.slice(2);
if (!hostBinary) {
  console.error(
    "usage: node windows_e2e.mjs <vantu-folian> [--seconds N] [--seeds A,B]",
  );
  process.exit(2);
}
const option = (name) => {
  const at = rest.indexOf(name);
  return at >= 0 ? rest[at + 1] : undefined;
};
const seconds = Number(option("--seconds") ?? 20);
const seeds = (option("--seeds") ?? `${randomSeed()},${randomSeed()}`)
  .split(",")
  .map(Number);

function randomSeed() {
  return Math.floor(Math.random() * 2 ** 32);
}

const switchTo = (handle) =>
  wd("POST", `/session/${driver.session}/window`, { handle });

// Starts the save loop in the current window's page and returns at once. The loop: a random
// pause (mostly 0–120 ms, a quarter of the time 0.4–2 s), back to the page the window started
// on, the sidebar's folders, "New folder", a unique name, "Create folder", then the outcome:
// the success toast naming the folder, an error toast, or nothing within 15 s. It ends when its
// time is up or at the first refusal. Its record is `window.__saves`.
const startSaving = (name, seed, durationMs) =>
  run(
    `const [name, seed, durationMs] = arguments;
    let s = seed >>> 0;
    const random = () => {
      s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
      return s / 4294967296;
    };
    const state = (window.__saves = { done: false, tried: 0, acked: [], ackedAt: [], refused: [], unanswered: 0 });
    const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const until = async (probe, limitMs) => {
      const end = Date.now() + limitMs;
      for (;;) {
        const value = probe();
        if (value) return value;
        if (Date.now() > end) return null;
        await sleep(10);
      }
    };
    const setValue = (input, value) => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    };
    const home = location.hash;
    (async () => {
      const end = Date.now() + durationMs;
      while (Date.now() < end) {
        // Mostly a short pause, now and then a long one, so either window may save first.
        await sleep(Math.floor(random() < 0.25 ? 400 + random() * 1600 : random() * 120));
        if (location.hash !== home) location.hash = home;
        const add = await until(() => {
          const button = document.querySelector('.sidebar-new');
          if (button !== null) return button;
          const modes = [...document.querySelectorAll('.sidebar-mode')];
          modes.find((mode) => mode.textContent.trim() === 'Folders' && mode.getAttribute('aria-pressed') !== 'true')?.click();
          return null;
        }, 5000);
        if (add === null) throw new Error('no New folder button');
        const title = name + '-' + String(state.tried).padStart(4, '0');
        state.tried += 1;
        const before = new Set(document.querySelectorAll('.toast'));
        add.click();
        const input = await until(() => document.querySelector('[role=alertdialog] input'), 5000);
        if (input === null) throw new Error('no folder name field');
        setValue(input, title);
        const create = await until(() => {
          const button = document.querySelector('[role=alertdialog] button.primary');
          return button !== null && !button.disabled ? button : null;
        }, 5000);
        create.click();
        const outcome = await until(() => {
          for (const toast of document.querySelectorAll('.toast')) {
            if (before.has(toast)) continue;
            if (toast.dataset.tone === 'error') return { refused: toast.textContent };
            if (toast.textContent.includes(title)) return { acked: true };
          }
          return null;
        }, 15000);
        if (outcome === null) state.unanswered += 1;
        else if (outcome.refused !== undefined) {
          state.refused.push({ title, message: outcome.refused });
          return;
        } else {
          state.acked.push(title);
          state.ackedAt.push(Date.now());
        }
      }
    })().then(
      () => { state.done = true; },
      (error) => { state.error = String(error); state.done = true; },
    );
    return true;`,
    [name, seed, durationMs],
  );

// Makes a document through the library's create sheet, then picks "Open in new window" in the
// library's entry menu for it; resolves once the menu entry was clicked, or with the error.
const openNoteWindow = (title) =>
  runAsync(
    `const [title, done] = arguments;
    const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const until = async (probe, what) => {
      const end = Date.now() + 15000;
      for (;;) {
        const value = probe();
        if (value) return value;
        if (Date.now() > end) throw new Error('no ' + what);
        await sleep(20);
      }
    };
    const named = (root, name) =>
      [...root.querySelectorAll('button, [role=menuitem]')].find(
        (b) => b.getAttribute('aria-label') === name || b.textContent.trim().startsWith(name),
      );
    const pane = () => document.querySelector('[aria-label="First document pane"]');
    (async () => {
      location.hash = '#/notes?library=all';
      (await until(() => pane() && named(pane(), 'New document'), 'New document button')).click();
      const sheet = await until(() => document.querySelector('[role=dialog]'), 'create sheet');
      const input = await until(() => sheet.querySelector('input'), 'title field');
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, title);
      input.dispatchEvent(new Event('input', { bubbles: true }));
      (await until(() => named(sheet, 'Create document'), 'Create document button')).click();
      await until(() => location.hash.startsWith('#/notes/'), 'the new document');
      location.hash = '#/notes?library=all';
      (await until(() => pane() && named(pane(), 'Actions for ' + title), 'entry menu button')).click();
      (await until(() => named(document, 'Open in new window'), 'Open in new window')).click();
    })().then(() => done({ ok: true }), (error) => done({ ok: false, error: String(error) }));`,
    [title],
  );

// The stored vault's plaintext, opened in the page with the device key.
const storedPlaintext = () =>
  runAsync(`const done = arguments[0]; ${vaultStoreScript}
    (async () => {
      const text = await read('current');
      const access = await read('device-access');
      open.result.close();
      return { plaintext: await openEnvelope(JSON.parse(text), access.key) };
    })().then(done, (error) => done({ error: String(error) }));`);

// How often consecutive acknowledgements, in time order, came from different windows.
function turns(windows) {
  const all = windows
    .flatMap((w, i) => w.ackedAt.map((at) => ({ at, window: i })))
    .sort((a, b) => a.at - b.at);
  let count = 0;
  for (let i = 1; i < all.length; i++)
    if (all[i].window !== all[i - 1].window) count += 1;
  return count;
}

async function main() {
  await access(hostBinary);
  const work = await mkdtemp(path.join(tmpdir(), "folian-windows-e2e-"));
  try {
    const env = await desktopEnv(work);
    await startDriver(env);
    await openHost(hostBinary, path.join(work, "data"));
    await vaultOpened();

    const [main] = await handles();
    const opened = await openNoteWindow("Shared note");
    check(
      "the main window opens a document in a note window",
      opened.ok === true,
      opened,
    );
    const all = await waitFor("two windows", async () =>
      (await handles()).length === 2 ? handles() : null,
    );
    const second = all.find((handle) => handle !== main);
    await switchTo(second);
    await waitFor("the second window’s page", titlebarMounted, 60000);
    await vaultOpened();
    const address = () => run("return new URL(location.href).search;");
    const noteAddress = await address();
    await switchTo(main);
    const mainAddress = await address();
    const session = /quarn-session=([0-9a-f-]{36})/.exec(mainAddress)?.[1];
    check(
      "both windows share one window session, the note window on its note",
      session !== undefined &&
        noteAddress.includes(`quarn-session=${session}`) &&
        noteAddress.includes("quarn-note=") &&
        !noteAddress.includes("quarn-window="),
      { mainAddress, noteAddress },
    );
    // The main window saves from the notes page, as it does after start.
    await run(`location.hash = '#/notes';`);
    await waitFor("the notes page", () =>
      run(
        `return location.hash === '#/notes' && document.querySelector('.sidebar-mode') !== null;`,
      ),
    );

    const windows = [
      { name: "main", handle: main, seed: seeds[0] },
      { name: "note", handle: second, seed: seeds[1] },
    ].map((w) => ({
      ...w,
      finished: false,
      tried: 0,
      acked: [],
      ackedAt: [],
      refused: [],
      unanswered: 0,
      errors: [],
    }));
    console.log(
      `# ${seconds} s of saves from two windows, seeds ${seeds.join(",")}`,
    );
    const end = Date.now() + seconds * 1000;
    for (const w of windows) {
      await switchTo(w.handle);
      await startSaving(w.name, w.seed, Math.max(0, end - Date.now()));
    }
    const deadline = end + 60000;
    while (!windows.every((w) => w.finished)) {
      if (Date.now() > deadline)
        throw new Error("the windows did not finish their saves");
      for (const w of windows.filter((x) => !x.finished)) {
        await switchTo(w.handle);
        const r = await run(
          "return window.__saves?.done ? window.__saves : null;",
        );
        if (r === null) continue;
        Object.assign(w, {
          tried: r.tried,
          acked: r.acked,
          ackedAt: r.ackedAt,
          refused: r.refused,
        });
        w.unanswered = r.unanswered;
        if (r.error !== undefined) w.errors.push(r.error);
        w.finished = true;
      }
      await sleep(50);
    }
    for (const w of windows) {
      console.log(
        `# ${w.name}: ${w.tried} saves tried, ${w.acked.length} acknowledged, ${w.refused.length} refused, ` +
          `${w.unanswered} unanswered`,
      );
    }
    const acked = windows.flatMap((w) => w.acked);
    const refused = windows.flatMap((w) => w.refused);
    console.log(`# the windows took turns ${turns(windows)} times`);
    check(
      "each window ran its saves to the end",
      windows.every((w) => w.errors.length === 0),
      windows.map((w) => w.errors),
    );
    check(
      "both windows had saves acknowledged",
      windows.every((w) => w.acked.length > 0),
      windows.map((w) => w.acked.length),
    );
    check(
      `no save was refused (${refused.length})`,
      refused.length === 0,
      refused,
    );
    check(
      "every save was answered",
      windows.every((w) => w.unanswered === 0),
      windows.map((w) => w.unanswered),
    );

    const stored = await storedPlaintext();
    const missing =
      stored.plaintext === undefined
        ? acked
        : acked.filter((title) => !stored.plaintext.includes(`"${title}"`));
    check(
      "the stored vault opens with the device key",
      stored.plaintext !== undefined,
      stored,
    );
    check(
      `every acknowledged change (${acked.length}) is in the stored vault`,
      acked.length > 0 && missing.length === 0,
      {
        missing,
      },
    );
  } catch (error) {
    results.failures += 1;
    console.log(`not ok - ${error.message}`);
  } finally {
    await endSession();
  }
  await finishRun(work, results.failures, "two-window");
}

await main();
