// tools/serve.mjs, run as a process on a scratch folder.

import { spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { repoRoot } from './coreModule.ts';

const script = path.join(repoRoot, 'tools/serve.mjs');
const indexHtml = readFileSync(path.join(repoRoot, 'web/index.html'), 'utf8');
const metaPolicy = /http-equiv="Content-Security-Policy"\s+content="([^"]+)"/.exec(indexHtml)?.[1];

interface Answer {
  status: number;
  headers: Record<string, string | string[] | undefined>;
  body: string;
}

/** A raw request: the target goes on the wire exactly as given, unnormalised. */
function get(port: number, target: string, method = 'GET'): Promise<Answer> {
  return new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port, path: target, method }, (res) => {
      const chunks: Buffer[] = [];
      res.on('data', (chunk: Buffer) => chunks.push(chunk));
      res.on('end', () => {
        resolve({ status: res.statusCode ?? 0, headers: res.headers, body: Buffer.concat(chunks).toString('utf8') });
      });
    });
    req.on('error', reject);
    req.end();
  });
}

/** Starts the server; resolves with its process, the line it printed and its port. */
function startServer(args: string[]): Promise<{ child: ChildProcess; line: string; port: number }> {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [script, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (chunk: Buffer) => {
      out += chunk.toString();
      const line = out.split('\n')[0] ?? '';
      const match = /^Serving .+ at http:\/\/127\.0\.0\.1:(\d+)\/$/.exec(line);
      if (out.includes('\n')) {
        if (match?.[1] !== undefined) resolve({ child, line, port: Number(match[1]) });
        else reject(new Error(`unexpected first line: ${line}`));
      }
    });
    child.stderr.on('data', (chunk: Buffer) => (err += chunk.toString()));
    child.on('exit', (code) => {
      reject(new Error(`server exited with ${String(code)}: ${err}`));
    });
  });
}

function runToExit(args: string[]): Promise<{ code: number | null; stderr: string }> {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [script, ...args], { stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk: Buffer) => (stderr += chunk.toString()));
    child.on('exit', (code) => {
      resolve({ code, stderr });
    });
  });
}

let scratch: string;
let root: string;
let server: { child: ChildProcess; line: string; port: number };

beforeAll(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'folian-serve-'));
  root = path.join(scratch, 'site');
  mkdirSync(path.join(root, 'assets'), { recursive: true });
  mkdirSync(path.join(root, 'docs'));
  writeFileSync(path.join(scratch, 'secret.txt'), 'outside the root');
  writeFileSync(path.join(root, 'index.html'), '<!doctype html><title>home</title>');
  writeFileSync(path.join(root, 'docs/index.html'), '<!doctype html><title>docs</title>');
  writeFileSync(path.join(root, 'assets/app.js'), 'export {};');
  writeFileSync(path.join(root, 'assets/app.css'), 'body{}');
  writeFileSync(path.join(root, 'assets/core.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
  writeFileSync(path.join(root, 'assets/face.woff2'), 'w2');
  writeFileSync(path.join(root, 'assets/icon.svg'), '<svg/>');
  writeFileSync(path.join(root, 'assets/data.bin'), 'bin');
  writeFileSync(path.join(root, 'a b.txt'), 'spaced');
  symlinkSync(path.join(scratch, 'secret.txt'), path.join(root, 'escape.txt'));
  server = await startServer(['--root', root, '--port', '0']);
});

afterAll(() => {
  server.child.kill('SIGTERM');
  rmSync(scratch, { recursive: true, force: true });
});

test('announces the root and a loopback address', () => {
  expect(server.line).toBe(`Serving ${root} at http://127.0.0.1:${String(server.port)}/`);
  expect(server.port).toBeGreaterThan(0);
});

describe('files inside the root', () => {
  test.each([
    ['/', 'text/html; charset=utf-8', '<!doctype html><title>home</title>'],
    ['/index.html?v=3#top', 'text/html; charset=utf-8', '<!doctype html><title>home</title>'],
    ['/docs/', 'text/html; charset=utf-8', '<!doctype html><title>docs</title>'],
    ['/docs', 'text/html; charset=utf-8', '<!doctype html><title>docs</title>'],
    ['/assets/app.js', 'text/javascript; charset=utf-8', 'export {};'],
    ['/assets/app.css', 'text/css; charset=utf-8', 'body{}'],
    ['/assets/core.wasm', 'application/wasm', '\0asm'],
    ['/assets/face.woff2', 'font/woff2', 'w2'],
    ['/assets/icon.svg', 'image/svg+xml', '<svg/>'],
    ['/assets/data.bin', 'application/octet-stream', 'bin'],
    ['/a%20b.txt', 'text/plain; charset=utf-8', 'spaced'],
    ['/./assets/app.js', 'text/javascript; charset=utf-8', 'export {};'],
  ])('%s is served as %s', async (target, type, body) => {
    const answer = await get(server.port, target);
    expect(answer.status).toBe(200);
    expect(answer.headers['content-type']).toBe(type);
    expect(answer.body).toBe(body);
    expect(answer.headers['x-content-type-options']).toBe('nosniff');
  });

  test('HTML answers carry the page policy as a header; other files do not', async () => {
    expect(metaPolicy).toBeDefined();
    expect((await get(server.port, '/')).headers['content-security-policy']).toBe(metaPolicy);
    expect((await get(server.port, '/assets/app.js')).headers['content-security-policy']).toBeUndefined();
  });

  test('HEAD answers with the headers and no body', async () => {
    const answer = await get(server.port, '/assets/app.js', 'HEAD');
    expect(answer.status).toBe(200);
    expect(answer.headers['content-length']).toBe('10');
    expect(answer.body).toBe('');
  });

  test('other methods are refused', async () => {
    expect((await get(server.port, '/', 'POST')).status).toBe(405);
  });
});

describe('targets that leave the root or name nothing', () => {
  test.each([
    '/missing.js',
    '/assets/',
    '/../secret.txt',
    '/assets/../../secret.txt',
    '/%2e%2e/secret.txt',
    '/%2E%2E%2Fsecret.txt',
    '/assets/..%2f..%2fsecret.txt',
    '/..%5csecret.txt',
    '//secret.txt',
    '//etc/passwd',
    '/%2Fetc/passwd',
    'http://127.0.0.1/index.html',
    '/index.html%00.js',
    '/%00',
    '/%E0%A4%A',
    '/escape.txt',
  ])('%s is 404', async (target) => {
    const answer = await get(server.port, target);
    expect(answer.status).toBe(404);
    expect(answer.body).not.toContain('outside the root');
  });
});

describe('the command line', () => {
  test.each([
    [['--port', 'eighty'], 2, /not a port/],
    [['--port', '70000'], 2, /not a port/],
    [['--verbose'], 2, /unknown option/],
    [['--root'], 2, /needs a value/],
    [['--root', '/nonexistent/folian'], 1, /cannot serve/],
  ])('%j is refused', async (args, code, message) => {
    const result = await runToExit(args);
    expect(result.code).toBe(code);
    expect(result.stderr).toMatch(message);
  });
});
