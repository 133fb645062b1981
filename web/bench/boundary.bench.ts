// The cost of one call through the wasm boundary against a plain JavaScript
// function doing comparable work: build a JSON request, parse it, compute,
// build a JSON answer, parse it. Prints per-call times and their ratio; timing
// is never asserted.

import { test } from 'vitest';
import { CoreClient } from '../src/core/client.ts';
import { coreWasmBytes } from '../test/coreModule.ts';

const SLUG_INPUT = 'Ana & Bor — Quarterly Review, Draft 2';

function jsVersionCall(): unknown {
  const request = JSON.parse(JSON.stringify({ cmd: 'version' })) as { cmd: string };
  return JSON.parse(JSON.stringify({ ok: request.cmd === 'version', value: '0.2.0' }));
}

function jsSlugify(text: string, max = 80): string {
  return text
    .normalize('NFKD')
    .replace(/\p{M}+/gu, '')
    .toLowerCase()
    .replace(/[^\p{L}\p{N}]+/gu, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, max);
}

function jsSlugifyCall(text: string): unknown {
  const request = JSON.parse(JSON.stringify({ cmd: 'text.slugify', text })) as { text: string };
  return JSON.parse(JSON.stringify({ ok: true, value: jsSlugify(request.text) }));
}

/** Median nanoseconds per call over `rounds` timed batches after a warm-up, and how many calls answered. */
function measure(fn: () => unknown, rounds = 15, targetBatchMs = 40): { ns: number; answered: number } {
  // Counting answers keeps the engine from discarding the calls as dead code.
  let answered = 0;
  let batch = 1;
  for (;;) {
    const start = performance.now();
    for (let i = 0; i < batch; i++) if (fn() !== undefined) answered++;
    if (performance.now() - start >= targetBatchMs / 4) break;
    batch *= 2;
  }
  batch *= 4;
  const perCall: number[] = [];
  for (let r = 0; r < rounds; r++) {
    const start = performance.now();
    for (let i = 0; i < batch; i++) if (fn() !== undefined) answered++;
    perCall.push(((performance.now() - start) * 1e6) / batch);
  }
  perCall.sort((a, b) => a - b);
  return { ns: perCall[Math.floor(rounds / 2)] ?? NaN, answered };
}

const format = (ns: number) => (ns >= 1000 ? `${(ns / 1000).toFixed(2)} µs` : `${ns.toFixed(0)} ns`);

test('wasm boundary against plain JavaScript', async () => {
  const client = await CoreClient.load(coreWasmBytes());
  const slug = client.textSlugify(SLUG_INPUT);
  if (!slug.ok) throw new Error(`the core refused the slug request: ${slug.error.message}`);

  const pairs: [string, () => unknown, () => unknown][] = [
    ['version', () => client.version(), jsVersionCall],
    ['text.slugify', () => client.textSlugify(SLUG_INPUT), () => jsSlugifyCall(SLUG_INPUT)],
  ];
  const rows = pairs.map(([name, wasm, js]) => ({ name, wasm: measure(wasm), js: measure(js) }));

  const columns = (...cells: string[]) => cells.map((c, i) => (i === 0 ? c.padEnd(14) : c.padStart(12))).join('');
  const lines = [
    '',
    'time of one call (median of 15 batches)',
    columns('command', 'wasm', 'plain JS', 'wasm / JS', 'wasm calls', 'JS calls'),
    ...rows.map(({ name, wasm, js }) =>
      columns(
        name,
        format(wasm.ns),
        format(js.ns),
        `${(wasm.ns / js.ns).toFixed(2)}x`,
        String(wasm.answered),
        String(js.answered),
      ),
    ),
    `slug of "${SLUG_INPUT}": core ${slug.value}, JS ${jsSlugify(SLUG_INPUT)}`,
    '',
  ];
  process.stdout.write(lines.join('\n') + '\n');
});
