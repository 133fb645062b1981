#!/usr/bin/env node
// Drives the real desktop host through WebKitWebDriver on a private virtual display.
//
//   node host/tests/host_e2e.mjs <path to vantu-folian> [--screenshot FILE]
//
// Starts Xvfb (on a display it picks itself), a window manager, the driver and, through the
// driver, the host in automation mode with a throwaway data folder. Prints one line per check
// and exits non-zero when any check fails. Needs no display of its own.

import { once } from 'node:events';
import { createServer } from 'node:http';
import { access, mkdtemp, readdir, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import {
  check,
  driver,
  finishRun,
  results,
  sleep,
  start,
  storeScript,
  waitFor,
} from './harness.mjs';
import { desktopEnv, openHost, startDriver, titlebarMounted, vaultOpened } from './desktop.mjs';

const { wd, run, runAsync, handles } = driver;

const [hostBinary, ...rest] = process.argv.slice(2);
if (!hostBinary) {
  console.error('usage: node host_e2e.mjs <vantu-folian> [--screenshot FILE]');
  process.exit(2);
}
const screenshotFile = rest[0] === '--screenshot' ? rest[1] : undefined;

const APP_URL = 'quarn://localhost/index.html';
// The page keeps its route in the hash; the document is what the checks compare.
const documentOf = (href) => String(href).split('#')[0];
const CSP =
  "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data:; " +
  "media-src blob:; font-src 'self'; worker-src 'self'; connect-src 'self' blob:; object-src 'none'; " +
  "base-uri 'none'; form-action 'none'; frame-src 'none'";

// --- WebDriver over HTTP ------------------------------------------------------------------



// Calls a host command from the current window's page: {ok, value} or {ok: false, error}.
const invoke = (command, args) =>
  runAsync(
    `const [command, args, done] = arguments;
     window.__QUARN_HOST__.invoke(command, args).then(
       (value) => done({ ok: true, value }),
       (error) => done({ ok: false, error: String(error) }));`,
    [command, args],
  );

const switchTo = (handle) => wd('POST', `/session/${driver.session}/window`, { handle });

// --- the checks ---------------------------------------------------------------------------

// The page itself: a first start opens a new vault in the webview's own storage without a prompt.
async function checkVaultOpens() {
  const opened = await vaultOpened().catch(() => false);
  const alert = await run(`return document.querySelector('[role=alert]')?.textContent ?? '';`).catch(() => '?');
  check('a first start opens a new vault without a prompt', opened === true && alert === '', { opened, alert });
}

async function checkTitlebar() {
  await waitFor('the title bar', titlebarMounted);
  const view = await run(`
    const header = document.querySelector('[data-quarn-titlebar]');
    const first = window.__QUARN_TITLEBAR__;
    const again = mountQuarnTitlebar('Other', () => Promise.resolve({ maximized: true }));
    return {
      same: again === first,
      count: document.querySelectorAll('[data-quarn-titlebar]').length,
      firstChild: document.body.firstElementChild === header,
      label: header.getAttribute('aria-label'),
      desktop: document.documentElement.hasAttribute('data-quarn-desktop'),
      buttons: [...header.querySelectorAll('button')].map((b) => b.getAttribute('aria-label')),
      handles: header.querySelectorAll('.quarn-window-resize').length,
      dragText: header.querySelector('[data-quarn-drag]').textContent,
    };`);
  check('a second mount returns the first controller and builds nothing', view.same && view.count === 1, view);
  check('the title bar is the first element of the body', view.firstChild && view.desktop, view);
  check(
    'the title bar carries its label, buttons and handles',
    view.label === 'Vantu Folian window' &&
      view.dragText === 'Vantu Folian' &&
      view.handles === 8 &&
      JSON.stringify(view.buttons) ===
        JSON.stringify(['Back', 'Forward', 'Minimize window', 'Maximize window', 'Close window']),
    view,
  );

  const frame = await runAsync(`
    const done = arguments[0];
    const frame = document.createElement('iframe');
    document.body.appendChild(frame);
    const inner = frame.contentWindow;
    const channel = inner.webkit && inner.webkit.messageHandlers && inner.webkit.messageHandlers.quarn;
    const result = {
      titlebar: frame.contentDocument.querySelector('[data-quarn-titlebar]') !== null,
      mount: typeof inner.mountQuarnTitlebar,
      bridge: typeof inner.__QUARN_HOST__,
      channel: Boolean(channel),
    };
    const message = JSON.stringify({ command: 'quarn_window', args: { action: 'toggle-maximize' } });
    const raw = channel ? channel.postMessage(message) : Promise.resolve(null);
    raw.then((reply) => { result.raw = reply; frame.remove(); done(result); },
             (error) => { result.raw = String(error); frame.remove(); done(result); });`);
  check(
    'a frame gets no title bar and no bridge',
    !frame.titlebar && frame.mount === 'undefined' && frame.bridge === 'undefined',
    frame,
  );
  // The channel reaches every frame, so the refusal must come from the host itself.
  check(
    'a frame posting on the raw channel is refused',
    frame.channel && frame.raw === '{"ok":false,"error":"Only the top frame of an app window can call the host"}',
    frame,
  );
}

async function checkMaximize() {
  const state = await invoke('quarn_window', { action: 'state' });
  check(
    '"state" answers {"maximized":false}',
    state.ok && JSON.stringify(state.value) === '{"maximized":false}',
    state,
  );
  const toggled = await invoke('quarn_window', { action: 'toggle-maximize' });
  check('"toggle-maximize" maximizes', toggled.ok && toggled.value.maximized === true, toggled);
  const after = await invoke('quarn_window', { action: 'state' });
  check('"state" then answers {"maximized":true}', after.ok && after.value.maximized === true, after);
  // The chrome asks for the state after resizes and reflects it.
  const reflected = await waitFor('the chrome to reflect the maximized window', () =>
    run(`const b = document.querySelectorAll('.quarn-window-controls button')[1];
         return document.documentElement.getAttribute('data-quarn-maximized') === 'true' &&
           b.getAttribute('aria-label') === 'Restore window' &&
           b.querySelector('path').getAttribute('d') === 'M8 8h10v10H8zM6 15H4V4h11v2';`),
  ).catch(() => false);
  check('the title bar shows the restore button once maximized', reflected);
  const back = await invoke('quarn_window', { action: 'toggle-maximize' });
  check('a second "toggle-maximize" restores', back.ok && back.value.maximized === false, back);
  const unknown = await invoke('quarn_window', { action: 'explode' });
  check(
    'an unknown action is refused naming the expected values',
    !unknown.ok && unknown.error.includes('"resize-south-west"'),
    unknown,
  );
}

async function checkCloseRequest(display) {
  // Capturing at the window runs before the page's own close flow, which would save and close.
  await run(`window.__closeRequests = 0;
             window.__countClose = (event) => {
               event.stopImmediatePropagation();
               window.__closeRequests += 1;
             };
             addEventListener('quarn-close-request', window.__countClose, true);`);
  const closer = start('wmctrl', ['-c', 'Vantu Folian'], { env: { ...process.env, DISPLAY: display } });
  await once(closer, 'exit');
  const raised = await waitFor('the close request', () => run('return window.__closeRequests === 1;')).catch(
    () => false,
  );
  check('a system close request raises "quarn-close-request"', raised);
  // The host handles the close request and the page's calls on one thread: once it has answered
  // a call made after the request reached the page, it has done all it does about the request.
  const answered = await invoke('quarn_window', { action: 'state' });
  const stays =
    answered.ok && (await handles()).length === 1 && documentOf(await run('return location.href;')) === APP_URL;
  check('the window stays after a close request', stays);
  const clicked = await run(`
    document.querySelector('.quarn-window-close').click();
    return window.__closeRequests;`);
  check(
    'the Close button raises the same event and does not close',
    clicked === 2 && (await handles()).length === 1,
    clicked,
  );
  await run(`removeEventListener('quarn-close-request', window.__countClose, true);`);
}

async function checkGuard() {
  await run(`window.__marker = 42;
             addEventListener('beforeunload', () => { window.__leaving = true; });`);
  // The navigation starts on a timer of its own; the call to the host is made on a later one, so
  // the host is asked to decide about the navigation first and answers the call after that. A
  // navigation let through would have begun unloading the page by then.
  const opened = await runAsync(`
    const done = arguments[0];
    const before = location.href;
    const popup = window.open('${APP_URL}', '_blank');
    location.href = 'https://example.com/';
    setTimeout(() => {
      const answered = () => done({ popup: popup === null, before });
      window.__QUARN_HOST__.invoke('quarn_window', { action: 'state' }).then(answered, answered);
    }, 0);`);
  const after = await run('return { href: location.href, marker: window.__marker, leaving: window.__leaving };');
  check(
    'navigation to an outside URL leaves the page where it was',
    documentOf(after.href) === APP_URL && after.marker === 42 && !after.leaving,
    after,
  );
  check('window.open is refused', opened.popup && (await handles()).length === 1, opened);
}

async function checkPolicy() {
  const policy = await runAsync(`
    const done = arguments[0];
    fetch('/index.html').then((response) => done(response.headers.get('content-security-policy')),
                              (error) => done('fetch failed: ' + error));`);
  check('the entry document is served with the content security policy header', policy === CSP, policy);
  const inline = await runAsync(`
    const done = arguments[0];
    let violation = null;
    document.addEventListener('securitypolicyviolation', (event) => { violation = event.violatedDirective; }, { once: true });
    const script = document.createElement('script');
    script.textContent = 'window.__inlineRan = true;';
    document.body.appendChild(script);
    setTimeout(() => done({ ran: window.__inlineRan === true, violation }), 200);`);
  check('an inline script is refused', !inline.ran && /^script-src/.test(inline.violation ?? ''), inline);
}

async function checkNoteWindows() {
  const main = (await handles())[0];
  const badToken = await invoke('quarn_new_window', { token: 'not-a-token' });
  check(
    'a bad token gets "Invalid window capability"',
    !badToken.ok && badToken.error === 'Invalid window capability',
    badToken,
  );

  const labels = [];
  for (let i = 0; i < 8; i++) {
    const reply = await run('return crypto.randomUUID();').then((token) => invoke('quarn_new_window', { token }));
    labels.push(reply.ok ? reply.value : reply.error);
  }
  check(
    'eight note windows open as note-1 … note-8',
    JSON.stringify(labels) ===
      JSON.stringify(['note-1', 'note-2', 'note-3', 'note-4', 'note-5', 'note-6', 'note-7', 'note-8']),
    labels,
  );
  const all = await waitFor('nine windows', async () => ((await handles()).length === 9 ? handles() : null));

  const ninth = await invoke('quarn_new_window', { token: '00000000-0000-0000-0000-000000000000' });
  check('the ninth is refused', !ninth.ok && ninth.error === 'Up to eight note windows can be open at once', ninth);

  // A note window serves the entry document with its token and gets its own title bar.
  // Eight windows load the whole front end at once, which on a small machine
  // takes a while, so this wait is longer than the others.
  const note = all.find((handle) => handle !== main);
  await switchTo(note);
  await waitFor('the note window page', titlebarMounted, 60000);
  const noteUrl = await run('return location.href;');
  check(
    'a note window loads the entry document with its token',
    /^quarn:\/\/localhost\/index\.html\?quarn-window=[0-9a-f-]{36}$/.test(noteUrl),
    noteUrl,
  );
  const noteState = await invoke('quarn_window', { action: 'state' });
  check('a note window may control its own frame', noteState.ok && noteState.value.maximized === false, noteState);
  await invoke('quarn_window', { action: 'close' }).catch(() => null);
  const closed = await waitFor('the note window to close', async () =>
    (await handles()).length === 8 ? true : null,
  ).catch(() => false);
  check('"close" destroys the window', closed);

  await switchTo(main);
  const next = await invoke('quarn_new_window', { token: 'ABCDEF01-2345-6789-ABCD-EF0123456789' });
  check('after one closes the next opens with the next number', next.ok && next.value === 'note-9', next);
}

async function checkBlobPage() {
  await run(`
    const url = URL.createObjectURL(new Blob(['<!doctype html><p>blob page</p>'], { type: 'text/html' }));
    location.href = url;`);
  const href = await waitFor('the blob page', async () => {
    const state = await run('return document.readyState === "complete" ? location.href : null;');
    return state && state.startsWith('blob:') ? state : null;
  }).catch(() => null);
  check('a blob URL of the app origin may be loaded', href?.startsWith('blob:quarn://localhost/'), href);
  if (!href) return;
  const view = await run(`return {
    titlebar: document.querySelector('[data-quarn-titlebar]') !== null,
    desktop: document.documentElement.hasAttribute('data-quarn-desktop'),
    bridge: typeof window.__QUARN_HOST__,
    mount: typeof window.mountQuarnTitlebar };`);
  check('a page off the app origin gets no title bar', !view.titlebar && !view.desktop, view);
  // The chrome script ran (it defines its mount function everywhere) but published nothing.
  check('a page off the app origin gets no bridge', view.mount === 'function' && view.bridge === 'undefined', view);
  const raw = await runAsync(`
    const done = arguments[0];
    const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quarn;
    const message = JSON.stringify({ nonce: 'guess', command: 'quarn_new_window', args: { token: crypto.randomUUID() } });
    (channel ? channel.postMessage(message) : Promise.resolve(null)).then(done, (error) => done(String(error)));`);
  // A page without the channel would answer null: the refusal must be the host's own.
  check(
    'a blob page posting on the raw channel is refused',
    raw === '{"ok":false,"error":"Only the top frame of an app window can call the host"}',
    raw,
  );
}

// http://quarn.localhost/ resolves to the loopback address, so a local web server there must
// never be taken for the app: the guard refuses it, whether the page or the driver asks.
async function checkLoopbackPage() {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    response.setHeader('Content-Type', 'text/html');
    response.end('<!doctype html><title>Vantu Folian</title><p>not the app</p>');
  });
  // Port 80 is the one the bare name reaches; without the right to listen there the same
  // page is offered on a port of its own.
  let port = 80;
  try {
    server.listen(80, '127.0.0.1');
    await once(server, 'listening');
  } catch {
    server.listen(0, '127.0.0.1');
    await once(server, 'listening');
    port = server.address().port;
  }
  try {
    const target = port === 80 ? 'http://quarn.localhost/' : `http://quarn.localhost:${port}/`;
    // The server answers for that name: a page there would load if the guard let it.
    const served = await fetch(`http://127.0.0.1:${port}/probe`, { headers: { Host: 'quarn.localhost' } });
    check('the loopback server serves a page', served.ok && requests.join() === '/probe', requests);
    requests.length = 0;

    // The driver's own navigation returns once the load has finished or, refused, has run out
    // of its page-load time; by then the page's earlier request has been decided too.
    await wd('POST', `/session/${driver.session}/timeouts`, { pageLoad: 3000 });
    await run(`window.__marker = 7; location.href = ${JSON.stringify(target)};`);
    const navigation = await wd('POST', `/session/${driver.session}/url`, { url: target }).then(
      () => 'returned',
      (error) => error.message,
    );
    await wd('POST', `/session/${driver.session}/timeouts`, { pageLoad: 300000 });
    const after = await run(`return { href: location.href, marker: window.__marker,
      bridge: typeof window.__QUARN_HOST__,
      titlebar: document.querySelector('[data-quarn-titlebar]') !== null };`);
    check(
      `a page on ${target} is refused by the navigation guard`,
      documentOf(after.href) === APP_URL && after.marker === 7 && after.bridge === 'object' && after.titlebar &&
        requests.length === 0,
      { target, navigation, after, requests },
    );
  } finally {
    server.close();
  }
}

// The title bar's own behaviour, remounted on the main page with a recording stand-in for the
// bridge.
async function checkChromeBehaviour() {
  const seen = await runAsync(`
    const done = arguments[0];
    window.__QUARN_TITLEBAR__.dispose();
    const disposed = !document.querySelector('[data-quarn-titlebar]') &&
      !document.documentElement.hasAttribute('data-quarn-desktop') && !('__QUARN_TITLEBAR__' in window);
    const calls = [];
    let answer = { maximized: true };
    const controller = mountQuarnTitlebar('Vantu Folian', (action) => {
      calls.push(action);
      return answer === 'fail' ? Promise.reject('no') : Promise.resolve(answer);
    });
    const tick = () => new Promise((resolve) => setTimeout(resolve, 0));
    const header = document.querySelector('[data-quarn-titlebar]');
    const drag = header.querySelector('[data-quarn-drag]');
    const [back, forward, , maximize] = header.querySelectorAll('button');
    const status = header.querySelector('.quarn-window-status');
    const north = header.querySelector('.quarn-window-resize-north');
    const press = (target, init) =>
      target.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, ...init }));
    (async () => {
      await tick();
      const result = { disposed, mountedState: calls.join(), maximizedLabel: maximize.getAttribute('aria-label') };
      calls.length = 0;
      press(north, { button: 0 });
      press(drag, { button: 0, detail: 1 });
      press(drag, { button: 0, detail: 2 });
      press(drag, { button: 1, detail: 1 });
      await tick();
      result.whileMaximized = calls.join();
      answer = { maximized: false };
      maximize.click();
      await tick();
      await tick();
      calls.length = 0;
      press(north, { button: 0 });
      result.restored = { calls: calls.join(), label: maximize.getAttribute('aria-label'),
                          attribute: document.documentElement.getAttribute('data-quarn-maximized') };
      let backs = 0;
      result.disabledAtFirst = back.disabled && forward.disabled;
      controller.setNavigation({ canBack: true, canForward: false, back: () => { backs += 1; }, forward() {} });
      back.click();
      result.navigation = { backs, backEnabled: !back.disabled, forwardDisabled: forward.disabled };
      answer = 'fail';
      maximize.click();
      await tick();
      await tick();
      result.status = status.textContent;
      result.keptState = document.documentElement.getAttribute('data-quarn-maximized');
      controller.dispose();
      done(result);
    })();`);
  check('dispose removes the title bar, the root attribute and the controller', seen.disposed, seen);
  check(
    'mounting asks for the state and reflects it',
    seen.mountedState === 'state' && seen.maximizedLabel === 'Restore window',
    seen,
  );
  check(
    'while maximized the handles do nothing; the drag area drags and a double click toggles',
    seen.whileMaximized === 'drag,toggle-maximize',
    seen,
  );
  check(
    'once restored the handles resize',
    seen.restored.calls === 'resize-north' &&
      seen.restored.label === 'Maximize window' &&
      seen.restored.attribute === 'false',
    seen,
  );
  check(
    'navigation buttons follow setNavigation',
    seen.disabledAtFirst &&
      seen.navigation.backs === 1 &&
      seen.navigation.backEnabled &&
      seen.navigation.forwardDisabled,
    seen,
  );
  check(
    'a failed action shows the fallback text and keeps the last state',
    seen.status === 'Window control unavailable. Use the desktop window menu.' && seen.keptState === 'false',
    seen,
  );
}

async function checkPlatform(work) {
  const mode = (await stat(path.join(work, 'data'))).mode & 0o777;
  check('the web storage folder is private', mode === 0o700, mode.toString(8));
  const permission = await run('return Notification.permission;');
  check('notifications from the app origin need no prompt', permission === 'granted', permission);
  // A reminder's notification as the scheduler shows it: the title and the tag of its record and key.
  await run(`
    window.quarnShown = [];
    window.addEventListener('quarn-notification-shown', (event) => window.quarnShown.push(event.detail));
    new Notification('Reminder · 09:00', { tag: 'item:e2e#r1' });`);
  const shown = await waitFor('the notification signal', async () => {
    const list = await run('return window.quarnShown;');
    return list.length > 0 && list;
  }).catch(() => []);
  check(
    'a notification from the page reaches the desktop through the window',
    JSON.stringify(shown) === JSON.stringify([{ title: 'Reminder · 09:00', body: '', tag: 'item:e2e#r1' }]),
    shown,
  );

  const downloads = path.join(work, 'home', 'Downloads');
  // The host reports each finished download to the page that started it.
  await run(`window.__downloadReports = [];
             window.addEventListener('quarn-download', (event) => window.__downloadReports.push(event.detail));`);
  for (let i = 0; i < 2; i++) {
    await run(`
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob(['backup ${i}'], { type: 'application/octet-stream' }));
      link.download = 'vantu-folian-e2e.quarn';
      document.body.appendChild(link);
      link.click();
      link.remove();`);
    await waitFor('the download', async () => (await readdir(downloads)).length === i + 1).catch(() => false);
  }
  const saved = await readdir(downloads).catch(() => []);
  check(
    'downloads go to the download folder and never overwrite',
    JSON.stringify(saved.sort()) === JSON.stringify(['vantu-folian-e2e (2).quarn', 'vantu-folian-e2e.quarn']),
    saved,
  );
  const reports = await waitFor('the download reports', async () => {
    const seen = await run('return window.__downloadReports;');
    return seen.length === 2 ? seen : null;
  }).catch(() => run('return window.__downloadReports;'));
  const reported = reports.map((report) => `${String(report.ok)} ${report.name} ${report.folder}`);
  check(
    'each finished download is reported to the page with its file and folder',
    JSON.stringify(reported) ===
      JSON.stringify([`true vantu-folian-e2e.quarn ${downloads}`, `true vantu-folian-e2e (2).quarn ${downloads}`]),
    reports,
  );
  const toast = await waitFor('the download toast', () =>
    run(`return [...document.querySelectorAll('.toast')].map((t) => t.textContent).join(' | ') || null;`),
  ).catch(() => null);
  check(
    'the workspace shows where the file went',
    typeof toast === 'string' && toast.includes(`Saved vantu-folian-e2e.quarn in ${downloads}`),
    toast,
  );
}

// The main window's size and maximised state are left before a restart and found after it.
const KEPT_SIZE = { width: 900, height: 640 };
const windowRect = () => wd('GET', `/session/${driver.session}/window/rect`);

async function leaveGeometry() {
  await wd('POST', `/session/${driver.session}/window/rect`, KEPT_SIZE).catch(() => null);
  const rect = await waitFor('the new size', async () => {
    const now = await windowRect();
    return now.width === KEPT_SIZE.width && now.height === KEPT_SIZE.height ? now : null;
  }).catch(() => windowRect());
  check('the main window takes the size it is given', rect.width === KEPT_SIZE.width, rect);
  const maximized = await invoke('quarn_window', { action: 'toggle-maximize' });
  check('the main window is maximized before the restart', maximized.ok && maximized.value.maximized, maximized);
}

async function checkGeometryKept() {
  const state = await waitFor('the kept maximized state', async () => {
    const reply = await invoke('quarn_window', { action: 'state' });
    return reply.ok && reply.value.maximized ? reply : null;
  }).catch(() => null);
  check('after a restart the main window is maximized again', state !== null, state);
  await invoke('quarn_window', { action: 'toggle-maximize' });
  const rect = await waitFor('the kept size', async () => {
    const now = await windowRect();
    return now.width === KEPT_SIZE.width && now.height === KEPT_SIZE.height ? now : null;
  }).catch(() => windowRect());
  check(
    'restored, it has the size it was left with, on the screen',
    rect.width === KEPT_SIZE.width && rect.height === KEPT_SIZE.height && rect.x >= 0 && rect.y >= 0,
    rect,
  );
}

const writeStored = (value) =>
  runAsync(storeScript('quarn-e2e', `store.put(value, 'key'); tx.oncomplete = () => { db.close(); done('written'); };`), [value]);
const readStored = () =>
  runAsync(storeScript('quarn-e2e', `const get = store.get('key'); get.onsuccess = () => done(get.result ?? null);`), [null]);

// The page answers a close request itself: it saves, then asks the host to close its window.
async function closeAllWindows() {
  for (const handle of await handles()) {
    await switchTo(handle);
    await run(`window.dispatchEvent(new Event('quarn-close-request'));`).catch(() => null);
  }
  // With its last window gone the process ends and the driver loses its windows.
  return waitFor('the host to end', async () => {
    const left = await handles().catch(() => []);
    return left.length === 0;
  }).catch(() => false);
}

async function checkStartFailure() {
  const env = { ...process.env, GDK_BACKEND: 'x11' };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const host = start(hostBinary, ['--data-dir=' + path.join(tmpdir(), 'folian-host-e2e-nodisplay')], { env });
  const [code] = await once(host, 'exit');
  const firstLine = host.stderrText().split('\n')[0];
  check(
    'without a display the host fails with its message',
    code !== 0 && firstLine === 'Could not start the local application',
    { code, firstLine },
  );
  await rm(path.join(tmpdir(), 'folian-host-e2e-nodisplay'), { recursive: true, force: true });
}

const newSession = (work) => openHost(hostBinary, path.join(work, 'data'));

async function main() {
  await access(hostBinary);
  const work = await mkdtemp(path.join(tmpdir(), 'folian-host-e2e-'));
  try {
    const env = await desktopEnv(work);
    await startDriver(env);

    await newSession(work);
    await checkVaultOpens();
    await checkTitlebar();
    if (screenshotFile) {
      await sleep(1000);
      const png = await wd('GET', `/session/${driver.session}/screenshot`);
      await writeFile(screenshotFile, Buffer.from(png, 'base64'));
    }
    await checkMaximize();
    await checkCloseRequest(env.DISPLAY);
    await checkGuard();
    await checkPolicy();
    await checkChromeBehaviour();
    await checkPlatform(work);
    check('a value is stored in the web storage', (await writeStored('kept')) === 'written');
    await checkNoteWindows();
    await leaveGeometry();
    check('closing every window through its page ends the host', await closeAllWindows());
    await wd('DELETE', `/session/${driver.session}`).catch(() => null);
    driver.session = '';

    await newSession(work);
    const kept = await readStored();
    check('the web storage survives a restart', kept === 'kept', kept);
    await checkGeometryKept();
    // Late in the run: the driver's refused navigation can leave its window bookkeeping behind,
    // which the note-window checks rely on.
    await checkLoopbackPage();
    await checkBlobPage();
    await checkStartFailure();
  } catch (error) {
    results.failures += 1;
    console.log(`not ok - ${error.message}`);
  } finally {
    if (driver.session) await wd('DELETE', `/session/${driver.session}`).catch(() => null);
  }
  await finishRun(work, results.failures, 'host');
}

await main();
