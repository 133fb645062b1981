#!/usr/bin/env node
// The device key at rest in the real desktop host, under a private virtual display.
//
//   node host/tests/keyring_e2e.mjs <path to vantu-folian>
//
// First without a secret service: a vault gets a passphrase, then protection is turned off, so
// device access holds the key object itself, as earlier versions stored it. Then with a session
// bus and a keyring the test starts: that vault still opens by itself, unchanged, and its
// passphrase still opens it; a new vault's device key is stored only wrapped, the data folder
// holds the wrapped bytes but never the raw key, and the wrapped key keeps opening the vault
// after a restart.

import { once } from 'node:events';
import { access, mkdir, mkdtemp, readdir, readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { check, driver, finishRun, results, start, waitFor } from './harness.mjs';
import { desktopEnv, endSession, openHost, startDriver, vaultOpened, vaultStoreScript } from './desktop.mjs';

const { wd, run, runAsync } = driver;

const [hostBinary] = process.argv.slice(2);
if (!hostBinary) {
  console.error('usage: node keyring_e2e.mjs <vantu-folian>');
  process.exit(2);
}

const PASSPHRASE = 'correct horse battery staple';

// --- the page's storage, read the way the page reads it ----------------------------------

// The device-access record's form: the key object, or the wrapped bytes (hex) and their salt.
const readDeviceAccess = () =>
  runAsync(`const done = arguments[0]; ${vaultStoreScript}
    read('device-access').then((value) => {
      open.result.close();
      done({
        present: value !== undefined,
        keyObject: value !== undefined && value.key instanceof CryptoKey,
        wrapped: value !== undefined && value.wrappedKey instanceof Uint8Array ? hex(value.wrappedKey) : null,
        salt: value?.salt ?? null,
      });
    }, (error) => done({ error: String(error) }));`);

// Opens the stored vault with a passphrase, by the envelope's own rules, with the page's Web
// Crypto: {opened, salt, text, raw (the key's bytes, hex)} or {error}.
const openWithPassphrase = (passphrase) =>
  runAsync(
    `const [passphrase, done] = arguments; ${vaultStoreScript}
    (async () => {
      const text = await read('current');
      open.result.close();
      const envelope = JSON.parse(text);
      const base = await crypto.subtle.importKey('raw', new TextEncoder().encode(passphrase), 'PBKDF2', false, ['deriveBits']);
      const bits = await crypto.subtle.deriveBits(
        { name: 'PBKDF2', hash: 'SHA-256', salt: fromBase64(envelope.salt), iterations: 600000 }, base, 256);
      const key = await crypto.subtle.importKey('raw', bits, 'AES-GCM', false, ['decrypt']);
      const plain = await openEnvelope(envelope, key);
      const document = JSON.parse(plain);
      return { opened: document.version === 2, salt: envelope.salt, text, raw: hex(bits) };
    })().then(done, (error) => done({ error: String(error) }));`,
    [passphrase],
  );

// Which of the byte strings (hex) occur in any file under `folder`.
async function scanFolder(folder, needles) {
  const patterns = needles.map((hex) => Buffer.from(hex, 'hex'));
  const found = needles.map(() => false);
  const walk = async (dir) => {
    for (const entry of await readdir(dir, { withFileTypes: true })) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) await walk(file);
      else if (entry.isFile()) {
        const bytes = await readFile(file);
        patterns.forEach((pattern, i) => {
          found[i] ||= bytes.includes(pattern);
        });
      }
    }
  };
  await walk(folder);
  return found;
}

// --- the app's own screens, driven like a user -------------------------------------------

async function element(xpath) {
  const found = await waitFor(xpath, () =>
    wd('POST', `/session/${driver.session}/element`, { using: 'xpath', value: xpath }),
  );
  // The reply is an element reference: one entry whose value is the element's identifier.
  const id = Object.values(found)[0];
  if (typeof id !== 'string') throw new Error(`${xpath}: ${JSON.stringify(found)}`);
  return id;
}
const click = async (xpath) => wd('POST', `/session/${driver.session}/element/${await element(xpath)}/click`, {});
const type = async (xpath, text) =>
  wd('POST', `/session/${driver.session}/element/${await element(xpath)}/value`, { text });
const field = (label) => `//label[span[normalize-space()="${label}"]]/input`;
const button = (text) => `//button[normalize-space()="${text}"]`;
const PROTECTION = '//input[@role="switch"]';

// Settings, protection on with `passphrase` (the page locks and reloads), unlock with it,
// then protection off again: device access now comes from a passphrase unlock.
async function givePassphraseThenTurnProtectionOff(passphrase) {
  await click('//button[@aria-label="Settings"]');
  await click(PROTECTION);
  await type(field('New passphrase'), passphrase);
  await type(field('Repeat passphrase'), passphrase);
  await click(button('Continue'));
  await type(field('Passphrase'), passphrase);
  await click(button('Unlock your space'));
  await vaultOpened();
  await click('//button[@aria-label="Settings"]');
  await click(PROTECTION);
  return waitFor('device access', async () => {
    const record = await readDeviceAccess();
    return record.present ? record : null;
  });
}

const privacyText = () =>
  run(`return document.querySelector('[aria-labelledby="settings-privacy"]')?.textContent ?? '';`);

// --- a session bus with a keyring ---------------------------------------------------------

async function startSecretService(busPath, env) {
  start('dbus-daemon', ['--session', '--nofork', '--nopidfile', `--address=unix:path=${busPath}`], { env });
  await waitFor('the session bus', () => access(busPath).then(() => true));
  const keyring = start('gnome-keyring-daemon', ['--foreground', '--unlock', '--components=secrets'], {
    env,
    stdio: ['pipe', 'ignore', 'pipe'],
  });
  keyring.stdin.end('keyring-e2e');
  await waitFor('the secret service', async () => {
    const probe = start(
      'gdbus',
      [
        'call',
        '--session',
        '--dest',
        'org.freedesktop.DBus',
        '--object-path',
        '/',
        '--method',
        'org.freedesktop.DBus.NameHasOwner',
        'org.freedesktop.secrets',
      ],
      { env, stdio: ['ignore', 'pipe', 'pipe'] },
    );
    let out = '';
    probe.stdout.on('data', (chunk) => {
      out += chunk;
    });
    await once(probe, 'exit');
    return out.includes('true');
  });
}

// --- the checks ---------------------------------------------------------------------------

async function checkWithoutSecretService(folder) {
  await openHost(hostBinary, folder);
  await vaultOpened();
  const first = await readDeviceAccess();
  check('without a secret service a new vault stores the key object', first.keyObject && !first.wrapped, first);
  const record = await givePassphraseThenTurnProtectionOff(PASSPHRASE);
  check('protection off without a secret service stores the key object', record.keyObject && !record.wrapped, record);
  const opened = await openWithPassphrase(PASSPHRASE);
  check('the passphrase opens the vault', opened.opened === true, opened);
  await endSession();
  return opened.text;
}

async function checkKeyFromBefore(folder, textBefore) {
  await openHost(hostBinary, folder);
  await vaultOpened();
  const record = await readDeviceAccess();
  check('a key object stored before keeps opening the vault by itself, unchanged', record.keyObject, record);
  const opened = await openWithPassphrase(PASSPHRASE);
  check(
    'the passphrase set before still opens the vault, which was not sealed again',
    opened.opened === true && opened.text === textBefore,
    { opened: opened.opened, error: opened.error, same: opened.text === textBefore },
  );
  await click('//button[@aria-label="Settings"]');
  const privacy = await waitFor('the privacy section', privacyText);
  check('Settings say the key is still in the files', privacy.includes('as an earlier version left it'), privacy);
  await endSession();
}

async function checkWrappedKey(folder) {
  await openHost(hostBinary, folder);
  await vaultOpened();
  const first = await readDeviceAccess();
  check(
    'with a secret service a new vault stores its key only wrapped',
    !first.keyObject && first.wrapped?.length === 96,
    first,
  );
  const record = await givePassphraseThenTurnProtectionOff(PASSPHRASE);
  const opened = await openWithPassphrase(PASSPHRASE);
  check(
    'protection off stores the passphrase’s own key wrapped',
    !record.keyObject && record.wrapped?.length === 96 && record.salt === opened.salt && opened.opened === true,
    { record, opened: opened.opened },
  );
  await click('//button[@aria-label="Settings"]');
  const privacy = await waitFor('the privacy section', privacyText);
  check('Settings say what losing the keyring means', privacy.includes('If that keyring is lost or reset'), privacy);
  await endSession();

  const [wrappedOnDisk, rawOnDisk] = await scanFolder(folder, [record.wrapped, opened.raw]);
  // Finding the wrapped bytes shows that the scan reaches the stored record.
  check('the data folder holds the wrapped key', wrappedOnDisk);
  check('the data folder holds no raw key bytes', wrappedOnDisk && !rawOnDisk, { wrappedOnDisk, rawOnDisk });

  await openHost(hostBinary, folder);
  await vaultOpened();
  const again = await readDeviceAccess();
  check('the wrapped key keeps opening the vault after a restart', again.wrapped === record.wrapped, again);
  await endSession();
}

async function main() {
  await access(hostBinary);
  const work = await mkdtemp(path.join(tmpdir(), 'folian-keyring-e2e-'));
  try {
    const env = await desktopEnv(work);
    env.XDG_RUNTIME_DIR = path.join(work, 'run');
    await mkdir(env.XDG_RUNTIME_DIR, { mode: 0o700 });
    const busPath = path.join(work, 'bus');
    // Nothing answers on this address until the keyring checks start a bus there.
    env.DBUS_SESSION_BUS_ADDRESS = `unix:path=${busPath}`;

    const before = path.join(work, 'before');
    await startDriver(env);
    const textBefore = await checkWithoutSecretService(before);

    await startSecretService(busPath, env);
    await checkKeyFromBefore(before, textBefore);
    await checkWrappedKey(path.join(work, 'fresh'));
  } catch (error) {
    results.failures += 1;
    console.log(`not ok - ${error.message}`);
  } finally {
    await endSession();
  }
  await finishRun(work, results.failures, 'keyring');
}

await main();
