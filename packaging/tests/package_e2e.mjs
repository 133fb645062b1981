#!/usr/bin/env node
// Builds the Debian package from an existing build tree, inspects it, installs it into a
// throwaway root (a dpkg database of its own, beside a copy of this system's package list so
// that the dependencies must resolve), and starts the installed host on a private virtual
// display and session bus: the page loads and a vault opens; a second start on the same
// storage brings the window forward instead of opening another; an upgrade keeps the vault;
// removal and purge leave it and say where it is.
//
//   node packaging/tests/package_e2e.mjs <build dir> <version>
//
// Prints one line per check and exits non-zero when any check fails.

import { execFile as execFileCb } from 'node:child_process';
import { once } from 'node:events';
import { access, copyFile, mkdir, mkdtemp, readdir, readFile, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import {
  check,
  driver,
  finishRun,
  freePort,
  results,
  start,
  startDisplay,
  storeScript,
  waitFor,
} from '../../host/tests/harness.mjs';

const { wd, run, runAsync, handles } = driver;

const execFile = promisify(execFileCb);
const [buildDir, version] = process.argv.slice(2);
if (!buildDir || !version) {
  console.error('usage: node package_e2e.mjs <build dir> <version>');
  process.exit(2);
}

// Runs a program to its end: {code, stdout, stderr}, never throwing on a failure status.
async function runProgram(file, args, options = {}) {
  try {
    const { stdout, stderr } = await execFile(file, args, { maxBuffer: 64 << 20, ...options });
    return { code: 0, stdout, stderr };
  } catch (error) {
    if (typeof error.code !== 'number') throw error;
    return { code: error.code, stdout: error.stdout ?? '', stderr: error.stderr ?? '' };
  }
}

const EXPECTED_FILES = [
  'usr/bin/folian',
  'usr/bin/vantu-folian',
  'usr/share/applications/com.quarn.folian.desktop',
  'usr/share/doc/vantu-folian/changelog.gz',
  'usr/share/doc/vantu-folian/copyright',
  ...[16, 24, 32, 48, 64, 128, 256, 512].map((s) => `usr/share/icons/hicolor/${s}x${s}/apps/com.quarn.folian.png`),
  'usr/share/icons/hicolor/scalable/apps/com.quarn.folian.svg',
  'usr/share/man/man1/folian.1.gz',
  'usr/share/man/man1/vantu-folian.1.gz',
  'usr/share/metainfo/com.quarn.folian.metainfo.xml',
].sort();

async function buildAndInspect(work) {
  const out = path.join(work, 'out');
  const built = await runProgram('cpack', ['--config', path.join(buildDir, 'CPackConfig.cmake'), '-B', out]);
  const deb = path.join(out, `vantu-folian_${version}_${(await runProgram('dpkg', ['--print-architecture'])).stdout.trim()}.deb`);
  const made = await access(deb).then(() => true, () => false);
  check('cpack builds the package from the build tree', built.code === 0 && made, built.stderr.slice(-400));
  if (!made) throw new Error('no package to inspect');

  const listing = await runProgram('dpkg-deb', ['--contents', deb]);
  const entries = listing.stdout.split('\n').filter(Boolean).map((line) => {
    const parts = line.split(/\s+/);
    return { mode: parts[0], owner: parts[1], name: parts.slice(5).join(' ').replace(/^\.\//, '') };
  });
  const files = entries.filter((e) => e.mode.startsWith('-')).map((e) => e.name).sort();
  check('the package holds exactly the programs and their desktop files', JSON.stringify(files) === JSON.stringify(EXPECTED_FILES), files);
  const wrong = entries.filter((e) => e.owner !== 'root/root' || (e.mode.startsWith('d') && e.mode !== 'drwxr-xr-x'));
  check('every entry belongs to root, folders are 0755', entries.length > 0 && wrong.length === 0, wrong);

  const fields = {};
  for (const name of ['Package', 'Version', 'Depends', 'Recommends']) {
    fields[name] = (await runProgram('dpkg-deb', ['--field', deb, name])).stdout.trim();
  }
  check('the package is vantu-folian at the project version', fields.Package === 'vantu-folian' && fields.Version === version, fields);
  check(
    'its dependencies are computed from the binaries',
    /(^|, )libwebkit2gtk-4\.1-0( |,|$)/.test(fields.Depends) && /(^|, )libssl3( |,|$)/.test(fields.Depends) && /libc6 \(>= /.test(fields.Depends),
    fields.Depends,
  );

  const lint = await runProgram('lintian', ['--fail-on', 'error', '--no-tag-display-limit', deb]);
  const errors = lint.stdout.split('\n').filter((line) => line.startsWith('E: '));
  check('lintian reports no error', lint.code === 0 && errors.length === 0, { code: lint.code, errors, stderr: lint.stderr.slice(-400) });
  return deb;
}

// An older release of the same package: the same files under a lower version.
async function olderPackage(deb, work) {
  const tree = path.join(work, 'older');
  await runProgram('dpkg-deb', ['--raw-extract', deb, tree]);
  const control = path.join(tree, 'DEBIAN', 'control');
  const text = await readFile(control, 'utf8');
  await writeFile(control, text.replace(/^Version: .*$/m, `Version: ${version}~older`));
  const older = path.join(work, `vantu-folian_${version}~older.deb`);
  const packed = await runProgram('dpkg-deb', ['-Znone', '--root-owner-group', '--build', tree, older]);
  if (packed.code !== 0) throw new Error(`could not pack the older release: ${packed.stderr}`);
  return older;
}

// A root of its own for dpkg, whose package list starts as this system's, so that installing
// without forcing anything proves the dependencies resolve here.
async function throwawayRoot(work) {
  const root = path.join(work, 'root');
  const admin = path.join(root, 'var/lib/dpkg');
  await mkdir(path.join(admin, 'info'), { recursive: true });
  await mkdir(path.join(admin, 'updates'), { recursive: true });
  await copyFile('/var/lib/dpkg/status', path.join(admin, 'status'));
  await writeFile(path.join(admin, 'available'), '');
  return root;
}

const dpkg = (root, ...args) => runProgram('dpkg', [`--root=${root}`, '--force-script-chrootless', ...args]);

// --- the installed host under a virtual display -------------------------------------------------


const vaultOpen = () => run(`return document.querySelector('main[aria-label="Your space"]') !== null;`);

async function openSession(binary, dataDir) {
  const created = await wd('POST', '/session', {
    capabilities: {
      alwaysMatch: {
        'webkitgtk:browserOptions': { binary, args: ['--automation', `--data-dir=${dataDir}`] },
      },
    },
  });
  driver.session = created.sessionId;
  return waitFor('the vault to open', vaultOpen, 30000).catch(() => false);
}

async function closeSession() {
  // The page saves and closes its window when asked to; the host ends with its last window.
  await run(`window.dispatchEvent(new Event('quarn-close-request'));`).catch(() => null);
  const ended = await waitFor('the host to end', async () => (await handles().catch(() => [])).length === 0).catch(() => false);
  await wd('DELETE', `/session/${driver.session}`).catch(() => null);
  driver.session = '';
  return ended;
}

async function checkSecondStart(binary, dataDir, env) {
  // Minimized first, so that coming forward shows as the page becoming visible again.
  await runAsync(`const done = arguments[0];
    window.__QUARN_HOST__.invoke('quarn_window', { action: 'minimize' }).then(() => done(true), () => done(false));`);
  const hidden = await waitFor('the window to be minimized', () => run('return document.hidden;')).catch(() => false);
  check('the running window is minimized before the second start', hidden === true);

  const second = start(binary, [`--data-dir=${dataDir}`], { env });
  const [code] = await once(second, 'exit');
  check('a second start on the same storage hands over and ends with status 0', code === 0, { code, stderr: second.stderrText() });
  const shown = await waitFor('the window to come forward', async () => (await run('return document.hidden;')) === false).catch(() => false);
  check('the running window comes forward', shown === true);
  const windows = await handles();
  check('no second window opens on the same storage', windows.length === 1, windows);

  // A start that cannot reach the running host (no shared session bus) must not open the
  // storage a second time.
  const stranger = start(binary, [`--data-dir=${dataDir}`], {
    env: { ...env, DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(path.dirname(dataDir), 'no-bus')}` },
  });
  const [strangerCode] = await once(stranger, 'exit');
  const lines = stranger.stderrText().split('\n').filter(Boolean);
  const storage = dataDir;
  check(
    'a start that cannot reach the running host fails and names the storage',
    strangerCode === 1 &&
      JSON.stringify(lines) ===
        JSON.stringify([
          'Could not start the local application',
          `vantu-folian: Vantu Folian is already open on ${storage} where this start cannot reach it`,
        ]),
    { strangerCode, lines },
  );
  check('it opens no window either', (await handles()).length === 1);
}

async function checkInstalledPrograms(root) {
  const cases = [
    ['usr/bin/folian', ['--version'], 0, `folian ${version}\n`],
    ['usr/bin/vantu-folian', ['--version'], 0, `vantu-folian (Vantu Folian) ${version}\n`],
  ];
  for (const [program, args, status, stdout] of cases) {
    const result = await runProgram(path.join(root, program), args);
    check(`installed ${program} ${args.join(' ')}`, result.code === status && result.stdout === stdout, result);
  }
  const help = await runProgram(path.join(root, 'usr/bin/vantu-folian'), ['--help']);
  const page = await runProgram('zcat', [path.join(root, 'usr/share/man/man1/vantu-folian.1.gz')]);
  check(
    'the manual page carries the options --help prints',
    help.code === 0 && help.stdout.startsWith('Usage: vantu-folian [OPTION]...') && page.stdout.includes('.SH OPTIONS') &&
      page.stdout.includes('\\fB\\-\\-data\\-dir\\fR=\\fI\\,DIR\\/\\fR') && page.stdout.includes(`"Vantu Folian ${version}"`),
    page.stdout.slice(0, 400),
  );
}

async function main() {
  const work = await mkdtemp(path.join(tmpdir(), 'folian-package-e2e-'));
  try {
    const deb = await buildAndInspect(work);
    const older = await olderPackage(deb, work);
    const root = await throwawayRoot(work);
    const installed = await dpkg(root, '--install', older);
    check('the older release installs into the throwaway root', installed.code === 0, installed.stderr);
    await checkInstalledPrograms(root);

    const display = await startDisplay();
    const home = path.join(work, 'home');
    await mkdir(home, { recursive: true });
    const env = { ...process.env, DISPLAY: display, HOME: home, NO_AT_BRIDGE: '1', GTK_A11Y: 'none' };
    for (const name of ['WAYLAND_DISPLAY', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME']) delete env[name];
    const bus = start('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address=1'], {
      stdio: ['ignore', 'pipe', 'pipe'],
      env,
    });
    let address = '';
    bus.stdout.on('data', (chunk) => {
      address += chunk;
    });
    env.DBUS_SESSION_BUS_ADDRESS = await waitFor('the session bus', async () => address.includes('\n') && address.trim());
    const ready = path.join(work, 'wm-ready');
    start('openbox', ['--startup', `touch ${ready}`], { env });
    await waitFor('the window manager', () => access(ready).then(() => true));
    const port = await freePort();
    start('WebKitWebDriver', [`--port=${port}`], { env, cwd: work });
    driver.base = `http://127.0.0.1:${port}`;
    await waitFor('the driver', async () => (await wd('GET', '/status')).ready);

    // The default storage folder of the throwaway user, as a desktop start would use it.
    const binary = path.join(root, 'usr/bin/vantu-folian');
    const dataDir = path.join(home, '.local/share/com.quarn.folian');
    check('the installed host loads its page and opens a new vault', await openSession(binary, dataDir));
    const stored = await runAsync(storeScript('quarn-package-e2e', `store.put(value, 'key'); tx.oncomplete = () => { db.close(); done('written'); };`), ['kept']);
    check('a value is stored in the vault’s web storage', stored === 'written', stored);
    await checkSecondStart(binary, dataDir, env);
    check('closing the window ends the installed host', await closeSession());

    const upgraded = await dpkg(root, '--install', deb);
    const status = await runProgram('dpkg-query', [`--admindir=${path.join(root, 'var/lib/dpkg')}`, '-W', '-f=${Version} ${Status}', 'vantu-folian']);
    check('the release installs over the older one', upgraded.code === 0 && status.stdout === `${version} install ok installed`, {
      stderr: upgraded.stderr,
      status: status.stdout,
    });
    check('after the upgrade the vault opens again', await openSession(binary, dataDir));
    const kept = await runAsync(storeScript('quarn-package-e2e', `const get = store.get('key'); get.onsuccess = () => done(get.result ?? null);`), [null]);
    check('the stored value survives the upgrade', kept === 'kept', kept);
    check('closing the window ends the upgraded host', await closeSession());

    const before = (await readdir(dataDir)).sort();
    const removed = await dpkg(root, '--remove', 'vantu-folian');
    const gone = await access(binary).then(() => false, () => true);
    check('removal takes the programs away', removed.code === 0 && gone, removed.stderr);
    const purged = await dpkg(root, '--purge', 'vantu-folian');
    check(
      'purge says where the vault is kept',
      purged.code === 0 && purged.stdout.includes('each user’s vault is kept, not removed, in') &&
        purged.stdout.includes('~/.local/share/com.quarn.folian'),
      purged.stdout,
    );
    const after = (await readdir(dataDir)).sort();
    check('removal and purge leave the vault in place', before.length > 0 && JSON.stringify(after) === JSON.stringify(before), { before, after });
  } catch (error) {
    results.failures += 1;
    console.log(`not ok - ${error.message}`);
  } finally {
    if (driver.session) await wd('DELETE', `/session/${driver.session}`).catch(() => null);
  }
  await finishRun(work, results.failures, 'package');
}

await main();
