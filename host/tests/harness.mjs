// What the tests of the real desktop host share: child processes that end with the test, a
// private virtual display, waiting for a condition without fixed sleeps, the TAP-like check
// lines with their count of failures, and a WebDriver client over HTTP.

import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { rm } from 'node:fs/promises';
import { createServer } from 'node:net';

export const children = [];

export function start(command, args, options = {}) {
  const child = spawn(command, args, { stdio: ['ignore', 'ignore', 'pipe'], ...options });
  let stderr = '';
  child.stderr?.on('data', (chunk) => {
    stderr += chunk;
  });
  child.stderrText = () => stderr;
  children.push(child);
  return child;
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor(what, probe, limitMs = 15000) {
  const deadline = Date.now() + limitMs;
  for (;;) {
    const value = await probe().catch(() => undefined);
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`gave up waiting for ${what}`);
    await sleep(50);
  }
}

export async function freePort() {
  const server = createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  server.close();
  return port;
}

export async function startDisplay() {
  const xvfb = start('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x900x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let text = '';
  const display = await Promise.race([
    new Promise((resolve) => {
      xvfb.stdio[3].on('data', (chunk) => {
        text += chunk;
        if (text.includes('\n')) resolve(`:${text.trim()}`);
      });
    }),
    once(xvfb, 'exit').then(() => {
      throw new Error(`Xvfb did not start: ${xvfb.stderrText()}`);
    }),
  ]);
  return display;
}

// Ends every child still running, newest first.
export async function stopChildren() {
  for (const child of children.splice(0).reverse()) {
    if (child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      await Promise.race([once(child, 'exit'), sleep(2000)]);
    }
  }
}

// Ends a run: every child, then the work folder (the webview's helper processes may still flush
// storage for a moment after the host ends), then the summary line and the exit status.
export async function finishRun(work, failures, what) {
  await stopChildren();
  for (let attempt = 0; attempt < 3; attempt++) {
    await rm(work, { recursive: true, force: true }).catch(() => null);
    await sleep(300);
  }
  console.log(failures === 0 ? `all ${what} checks passed` : `${failures} ${what} check(s) failed`);
  process.exit(failures === 0 ? 0 : 1);
}

// The run's checks: each prints "ok - …" or "not ok - …"; `results.failures` counts the misses.
export const results = { failures: 0 };
export function check(name, condition, detail) {
  if (condition) {
    console.log(`ok - ${name}`);
  } else {
    results.failures += 1;
    console.log(`not ok - ${name}${detail === undefined ? '' : `: ${JSON.stringify(detail)}`}`);
  }
}

// One WebDriver server (`base`) and its current session, spoken to over plain HTTP.
export const driver = {
  base: '',
  session: '',
  async wd(method, route, body) {
    const response = await fetch(driver.base + route, {
      method,
      headers: body ? { 'Content-Type': 'application/json' } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    const json = await response.json();
    if (!response.ok) throw new Error(`${method} ${route}: ${JSON.stringify(json.value)}`);
    return json.value;
  },
  run: (script, args = []) => driver.wd('POST', `/session/${driver.session}/execute/sync`, { script, args }),
  runAsync: (script, args = []) => driver.wd('POST', `/session/${driver.session}/execute/async`, { script, args }),
  handles: () => driver.wd('GET', `/session/${driver.session}/window/handles`),
};

// A script for `runAsync` that opens the test's own IndexedDB `database` and runs `operation`
// with `store` (object store "kv" in a strict read-write transaction), `value` and `done`.
export const storeScript = (database, operation) => `
  const [value, done] = arguments;
  const request = indexedDB.open(${JSON.stringify(database)}, 1);
  request.onupgradeneeded = () => request.result.createObjectStore('kv');
  request.onerror = () => done('open failed');
  request.onsuccess = () => {
    const db = request.result;
    const tx = db.transaction('kv', 'readwrite', { durability: 'strict' });
    const store = tx.objectStore('kv');
    ${operation}
  };`;
