// What the tests of the real desktop host share: child processes that end with the test, a
// private virtual display, and waiting for a condition without fixed sleeps.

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
