#!/usr/bin/env node
// Serves a built web folder on the loopback interface, for `make run` and the
// browser tests. No dependencies.
//
//   node tools/serve.mjs [--root web/dist] [--port N]
//
// Binds 127.0.0.1 only; port 0 or none picks a free port. Prints
// "Serving <root> at http://127.0.0.1:<port>/" once listening. Only GET and
// HEAD; any path that is not a file inside the root answers 404. HTML answers
// carry the page's content security policy as a header too.

import { createReadStream } from 'node:fs';
import { realpath, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const CONTENT_SECURITY_POLICY =
  "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' data:; " +
  "media-src blob:; font-src 'self'; worker-src 'self'; connect-src 'self' blob:; object-src 'none'; " +
  "base-uri 'none'; form-action 'none'; frame-src 'none'";

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.map': 'application/json; charset=utf-8',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.gif': 'image/gif',
  '.webp': 'image/webp',
  '.avif': 'image/avif',
  '.ico': 'image/x-icon',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.ttf': 'font/ttf',
  '.otf': 'font/otf',
};

const USAGE = 'usage: node tools/serve.mjs [--root DIR] [--port N]';
const DEFAULT_ROOT = fileURLToPath(new URL('../web/dist', import.meta.url));

function parseArgs(argv) {
  const options = { root: DEFAULT_ROOT, port: 0 };
  for (let i = 0; i < argv.length; i++) {
    const [flag, inline] = argv[i].split(/=(.*)/s, 2);
    if (flag !== '--root' && flag !== '--port') throw new Error(`unknown option ${flag}`);
    const value = inline ?? argv[++i];
    if (value === undefined) throw new Error(`${flag} needs a value`);
    if (flag === '--root') {
      options.root = path.resolve(value);
    } else {
      if (!/^\d+$/.test(value) || Number(value) > 65535) throw new Error(`not a port: ${value}`);
      options.port = Number(value);
    }
  }
  return options;
}

/**
 * The file under `root` that a request target names, or null when it names
 * nothing servable: a target that is not an origin-form path, that does not
 * decode, holds NUL or a backslash, has a ".." segment, or begins with "//".
 * The query and fragment are dropped; "/" and directories mean index.html.
 */
function resolveTarget(root, target) {
  const rawPath = target.split(/[?#]/, 1)[0];
  if (!rawPath.startsWith('/')) return null;
  let decoded;
  try {
    decoded = decodeURIComponent(rawPath);
  } catch {
    return null;
  }
  if (decoded.includes('\0') || decoded.includes('\\') || decoded.startsWith('//')) return null;
  if (decoded.split('/').some((segment) => segment === '..')) return null;
  const file = path.join(root, decoded.endsWith('/') ? `${decoded}index.html` : decoded);
  return file === root || file.startsWith(root + path.sep) ? file : null;
}

/** The real path of an existing regular file inside `realRoot`, following symlinks and index.html of directories. */
async function servableFile(realRoot, file) {
  try {
    let real = await realpath(file);
    let info = await stat(real);
    if (info.isDirectory()) {
      real = await realpath(path.join(real, 'index.html'));
      info = await stat(real);
    }
    if (!info.isFile() || !real.startsWith(realRoot + path.sep)) return null;
    return { real, size: info.size };
  } catch {
    return null;
  }
}

function notFound(res) {
  res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8', 'X-Content-Type-Options': 'nosniff' });
  res.end('Not found\n');
}

function createStaticServer(root, realRoot) {
  return createServer(async (req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD', 'Content-Type': 'text/plain; charset=utf-8' });
      res.end('Method not allowed\n');
      return;
    }
    const file = resolveTarget(root, req.url ?? '');
    const found = file === null ? null : await servableFile(realRoot, file);
    if (found === null) return notFound(res);
    const type = CONTENT_TYPES[path.extname(found.real).toLowerCase()] ?? 'application/octet-stream';
    const headers = {
      'Content-Type': type,
      'Content-Length': found.size,
      'Cache-Control': 'no-cache',
      'X-Content-Type-Options': 'nosniff',
      'Referrer-Policy': 'no-referrer',
    };
    if (type.startsWith('text/html')) headers['Content-Security-Policy'] = CONTENT_SECURITY_POLICY;
    res.writeHead(200, headers);
    if (req.method === 'HEAD') return res.end();
    createReadStream(found.real)
      .on('error', () => res.destroy())
      .pipe(res);
  });
}

async function main() {
  let options;
  try {
    options = parseArgs(process.argv.slice(2));
  } catch (error) {
    console.error(`${error.message}\n${USAGE}`);
    process.exit(2);
  }
  let realRoot;
  try {
    realRoot = await realpath(options.root);
    if (!(await stat(realRoot)).isDirectory()) throw new Error('not a directory');
  } catch {
    console.error(`cannot serve ${options.root}: no such directory (build it first)`);
    process.exit(1);
  }
  const server = createStaticServer(options.root, realRoot);
  server.on('error', (error) => {
    console.error(`cannot listen on 127.0.0.1:${options.port}: ${error.message}`);
    process.exit(1);
  });
  server.listen(options.port, '127.0.0.1', () => {
    console.log(`Serving ${options.root} at http://127.0.0.1:${server.address().port}/`);
  });
  for (const signal of ['SIGINT', 'SIGTERM']) {
    process.on(signal, () => {
      server.close();
      server.closeAllConnections();
      process.exit(0);
    });
  }
}

await main();
