// The core through wasm in Node against the native core, on the same request
// files (core/bench/requests/mix.json): per kind of request and for the whole
// mix, the CPU time of one pass over each file, with the ratio and its goal.
// The native side is build/bin/folian_request_mix, run as a child process;
// the two sides alternate, and each time is the median of the alternations.
//
// The wasm side crosses the boundary through the typed client's own round
// trip (`CoreClient.answerView`): request bytes put into module memory, the
// call, and the answer's bytes in place. Neither side parses the answer, so
// the ratio is the module's and its boundary's, not JSON.parse's.
//
// WASM_BENCH_ROUNDS sets the number of alternations (3 by default).
// WASM_BENCH_MODULES=label=file,label=file adds builds of the module to
// compare (another optimisation level, say): each gets a column and a ratio
// to native, without goals. They go through the same client, so they need
// the exports it needs (a module from before `folian_input` does not load).

import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { test } from 'vitest';
import { CoreClient } from '../src/core/client.ts';
import { compileCore, instantiateCore } from '../src/core/module.ts';
import { coreWasmBytes, repoRoot } from '../test/coreModule.ts';
import { checkGoal, cpu, formatMicros, median, optimiseWasmUpFront } from './support.ts';
import { generateVaultText } from './vaultDocument.ts';

const ROUNDS = Number(process.env.WASM_BENCH_ROUNDS ?? 3);
const MIN_BATCH_MS = 30;
const PASSES_PER_BATCH_ROUND = 5;
const MIX = path.join(repoRoot, 'core/bench/requests/mix.json');
const NATIVE = path.join(repoRoot, 'build/bin/folian_request_mix');

interface Kind {
  name: string;
  requests: string;
  vault: { records: number; bodies: number } | null;
}

interface Manifest {
  goals: { kind: number; mix: number };
  kinds: Kind[];
}

interface Timing {
  kind: string;
  requests: number;
  passNs: number;
  answerBytes: number;
}

const encoder = new TextEncoder();

function nativeRun(): Timing[] {
  if (!existsSync(NATIVE)) throw new Error(`no native runner at ${NATIVE}: run \`make build\` in ${repoRoot}`);
  const run = spawnSync(NATIVE, [MIX, String(MIN_BATCH_MS), String(PASSES_PER_BATCH_ROUND)], {
    encoding: 'utf8',
    maxBuffer: 1 << 20,
  });
  if (run.status !== 0) throw new Error(`the native runner failed (${String(run.status)}): ${run.stderr}`);
  return run.stdout
    .split('\n')
    .filter((line) => line !== '')
    .map((line) => JSON.parse(line) as Timing);
}

/** A client on a fresh instance, its session holding the kind's vault. */
function openSession(module: WebAssembly.Module, kind: Kind): CoreClient {
  const client = new CoreClient(() => instantiateCore(module));
  if (kind.vault !== null) {
    const loaded = client.loadDocumentBytes(encoder.encode(generateVaultText(kind.vault.records, kind.vault.bodies)));
    if (!loaded.ok) throw new Error(`${kind.name}: the vault did not load: ${loaded.error.message}`);
  }
  return client;
}

const OK = encoder.encode('{"ok":true');
const startsOk = (bytes: Uint8Array | null) => bytes !== null && OK.every((byte, i) => bytes[i] === byte);

/**
 * A full collection now, so that the garbage of earlier kinds (instances
 * holding a 20,000-record vault, its generated text) is not collected on the
 * engine's threads while a later kind is timed: the process's CPU time would
 * charge it to that kind. The native side frees its memory as it goes.
 */
const collectGarbage: () => void = (() => {
  setFlagsFromString('--expose-gc');
  return runInNewContext('gc') as () => void;
})();

function wasmRun(module: WebAssembly.Module, manifest: Manifest): Timing[] {
  const folder = path.dirname(MIX);
  return manifest.kinds.map((kind) => {
    const requests = readFileSync(path.join(folder, kind.requests), 'utf8')
      .split('\n')
      .filter((line) => line !== '')
      .map((line) => encoder.encode(line));
    const client = openSession(module, kind);

    let answerBytes = 0;
    for (const request of requests) {
      const answer = client.answerView(request);
      if (answer === null || !startsOk(answer)) {
        throw new Error(`${kind.name}: refused ${new TextDecoder().decode(request).slice(0, 200)}`);
      }
      answerBytes += answer.length;
    }
    collectGarbage();
    let sink = 0;
    const pass = () => {
      for (const request of requests) sink += client.answerView(request)?.length ?? 0;
    };
    let batch = 1;
    for (;;) {
      const start = cpu();
      for (let i = 0; i < batch; i++) pass();
      if (cpu() - start >= (MIN_BATCH_MS * 1000) / 4 || batch >= 1 << 20) break;
      batch *= 2;
    }
    batch *= 4;
    const perPass: number[] = [];
    for (let r = 0; r < PASSES_PER_BATCH_ROUND; r++) {
      const start = cpu();
      for (let i = 0; i < batch; i++) pass();
      perPass.push(((cpu() - start) * 1000) / batch);
    }
    if (sink < 0) throw new Error('unreachable');
    return { kind: kind.name, requests: requests.length, passNs: median(perPass), answerBytes };
  });
}

/** The module of this build, then any given in WASM_BENCH_MODULES, by label. */
async function modules(): Promise<[string, WebAssembly.Module][]> {
  const extra = (process.env.WASM_BENCH_MODULES ?? '')
    .split(',')
    .filter((entry) => entry !== '')
    .map((entry): [string, string] => {
      const at = entry.indexOf('=');
      return at < 0 ? [path.basename(entry), entry] : [entry.slice(0, at), entry.slice(at + 1)];
    });
  const list: [string, WebAssembly.Module][] = [['wasm', await compileCore(coreWasmBytes())]];
  for (const [label, file] of extra) list.push([label, await compileCore(new Uint8Array(readFileSync(file)))]);
  return list;
}

test('the request mix: wasm in Node against native', async () => {
  const manifest = JSON.parse(readFileSync(MIX, 'utf8')) as Manifest;
  optimiseWasmUpFront();
  const builds = await modules();

  // A first round that is not counted: the engine optimises this file's own
  // functions on background threads meanwhile, and the process's CPU time
  // would charge that to whichever build ran first.
  for (const [, module] of builds) wasmRun(module, manifest);
  const native: Timing[][] = [];
  const wasm: Timing[][][] = builds.map(() => []);
  for (let r = 0; r < ROUNDS; r++) {
    native.push(nativeRun());
    builds.forEach(([, module], b) => wasm[b]?.push(wasmRun(module, manifest)));
  }

  const columns = (...cells: string[]) => cells.map((c, i) => (i === 0 ? c.padEnd(22) : c.padStart(12))).join('');
  const others = builds.slice(1).flatMap(([label]) => [label, 'ratio']);
  const rows = [columns('kind', 'requests', 'native', 'wasm', 'ratio', 'goal', '', ...others)];
  const mix = new Array<number>(builds.length + 1).fill(0);
  const kindRow = (name: string, requests: string, us: number[], goal: number): string => {
    const [nativeUs = NaN, wasmUs = NaN, ...otherUs] = us;
    const ratio = wasmUs / nativeUs;
    return columns(
      name,
      requests,
      formatMicros(nativeUs),
      formatMicros(wasmUs),
      `${ratio.toFixed(2)}x`,
      `<= ${goal.toFixed(2)}x`,
      checkGoal('wasm/native', name, ratio, goal),
      ...otherUs.flatMap((o) => [formatMicros(o), `${(o / nativeUs).toFixed(2)}x`]),
    );
  };
  manifest.kinds.forEach((kind, k) => {
    const pick = (runs: Timing[][]) => runs.map((run) => run[k]).filter((t) => t !== undefined);
    const sides = [pick(native), ...wasm.map(pick)];
    const us = sides.map((side) => median(side.map((t) => t.passNs)) / 1000);
    const answers = new Set(sides.flat().map((t) => t.answerBytes));
    if (answers.size !== 1) {
      throw new Error(`${kind.name}: the sides answered differently (${[...answers].join(', ')} bytes)`);
    }
    us.forEach((value, i) => (mix[i] = (mix[i] ?? 0) + value));
    rows.push(kindRow(kind.name, String(sides[0]?.[0]?.requests ?? 0), us, manifest.goals.kind));
  });
  rows.push(kindRow('the whole mix', '', mix, manifest.goals.mix));
  const lines = [
    '',
    `one pass over each request file: wasm in Node against native, CPU time, median of ${String(ROUNDS)} alternations`,
    ...rows,
    '',
  ];
  process.stdout.write(lines.join('\n') + '\n');
}, 900_000);
