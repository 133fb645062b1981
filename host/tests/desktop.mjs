// The real desktop host for a test: a private virtual display with a window manager,
// WebKitWebDriver, and the host started through it in automation mode on a data folder.

import { access } from 'node:fs/promises';
import path from 'node:path';
import { driver, freePort, start, startDisplay, waitFor } from './harness.mjs';

const { wd, run } = driver;

// The environment for the driver and the host: a fresh virtual display with a window manager
// running on it, a home inside `work`, and nothing of the caller's desktop session.
export async function desktopEnv(work) {
  const display = await startDisplay();
  const env = {
    ...process.env,
    DISPLAY: display,
    HOME: path.join(work, 'home'),
    NO_AT_BRIDGE: '1',
    GTK_A11Y: 'none',
  };
  for (const name of ['WAYLAND_DISPLAY', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME']) delete env[name];
  const ready = path.join(work, 'wm-ready');
  start('openbox', ['--startup', `touch ${ready}`], { env });
  await waitFor('the window manager', () => access(ready).then(() => true));
  return env;
}

// Starts a WebKitWebDriver in `env` (the host it starts inherits it) and makes it `driver`'s.
export async function startDriver(env) {
  const port = await freePort();
  start('WebKitWebDriver', [`--port=${port}`], { env });
  driver.base = `http://127.0.0.1:${port}`;
  await waitFor('the driver', async () => (await wd('GET', '/status')).ready);
}

export const titlebarMounted = () =>
  run(`return document.querySelectorAll('[data-quarn-titlebar]').length === 1 &&
              document.readyState === 'complete';`);

// Starts the host on `dataDir` as a new driver session and waits for its main window's page.
export async function openHost(hostBinary, dataDir) {
  const created = await wd('POST', '/session', {
    capabilities: {
      alwaysMatch: {
        'webkitgtk:browserOptions': {
          binary: path.resolve(hostBinary),
          args: ['--automation', `--data-dir=${dataDir}`],
        },
      },
    },
  });
  driver.session = created.sessionId;
  await waitFor('the title bar', titlebarMounted);
}

// Ends the driver session and with it the host.
export async function endSession() {
  if (driver.session) await wd('DELETE', `/session/${driver.session}`).catch(() => null);
  driver.session = '';
}

// Resolves once the page shows the opened vault's workspace.
export const vaultOpened = () =>
  waitFor('the vault to open', () => run(`return document.querySelector('main[aria-label="Your space"]') !== null;`));

// Script text for `runAsync`: `read(key)` resolves with a record of the app's own vault store
// (close `open.result` when done), `openEnvelope(envelope, key)` with the plaintext of a parsed
// vault envelope, by the envelope's own rules; `hex` and `fromBase64` convert bytes.
export const vaultStoreScript = `
  const open = indexedDB.open('quarn-folian-v1');
  const read = (key) => new Promise((resolve, reject) => {
    open.onerror = () => reject(new Error('open failed'));
    const go = () => {
      const get = open.result.transaction('vault').objectStore('vault').get(key);
      get.onsuccess = () => resolve(get.result);
      get.onerror = () => reject(new Error('read failed'));
    };
    if (open.readyState === 'done') go(); else open.onsuccess = go;
  });
  const hex = (bytes) => [...new Uint8Array(bytes)].map((b) => b.toString(16).padStart(2, '0')).join('');
  const fromBase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const openEnvelope = async (envelope, key) => {
    const aad = 'quarn-vault:envelope-1:folian:PBKDF2-SHA256:600000:' + envelope.salt;
    const plain = await crypto.subtle.decrypt(
      { name: 'AES-GCM', iv: fromBase64(envelope.iv), additionalData: new TextEncoder().encode(aad) },
      key, fromBase64(envelope.ciphertext));
    return new TextDecoder().decode(plain);
  };`;
