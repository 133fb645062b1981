// Locates the core module built by `make wasm` for tests that run it in Node.

import { existsSync, readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { CoreClient } from '../src/core/client.ts';
import type { WasiOptions } from '../src/core/wasi.ts';

// From the module's own address as text, so it also works where a test's DOM replaces URL.
export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

const CANDIDATES = [
  path.join(repoRoot, 'build/wasm/bin/folian_core.wasm'),
  path.join(repoRoot, 'web/src/core/generated/folian_core.wasm'),
];

/** The newest built core module; throws with the way to build one when there is none. */
export function coreWasmBytes(): Uint8Array<ArrayBuffer> {
  const found = CANDIDATES.filter((file) => existsSync(file));
  const newest = found.sort((a, b) => statSync(b).mtimeMs - statSync(a).mtimeMs)[0];
  if (newest === undefined) {
    throw new Error(`no core module at ${CANDIDATES.join(' or ')}: run \`make wasm\` in ${repoRoot}`);
  }
  return new Uint8Array(readFileSync(newest));
}

export function loadTestClient(options: WasiOptions = {}): Promise<CoreClient> {
  return CoreClient.load(coreWasmBytes(), options);
}
