// What the benchmarks share: CPU time of this process, a median per call
// over batches, and goals. Each goal is printed beside its ratio with "met" or
// "NOT MET" and, when FOLIAN_BENCH_GOALS names a file, appended to it as one
// tab-separated line (benchmark, measure, ratio, goal, verdict), from which
// `make bench` prints its closing table (tools/bench_summary.mjs).

import { appendFileSync } from 'node:fs';
import { setFlagsFromString } from 'node:v8';

/**
 * Has V8 compile every wasm function with its optimising compiler when the
 * module is compiled. Otherwise hot functions are recompiled on background
 * threads while they are being timed, and the process's CPU time counts that
 * work. Call before compiling the module.
 */
export function optimiseWasmUpFront(): void {
  setFlagsFromString('--no-liftoff');
  setFlagsFromString('--no-wasm-lazy-compilation');
}

/** CPU microseconds of this process so far. */
export function cpu(): number {
  const { user, system } = process.cpuUsage();
  return user + system;
}

/**
 * Median CPU microseconds of one call, over `rounds` batches after a warm-up;
 * a batch repeats the call until it takes at least `minBatchUs`.
 */
export function medianCpu(fn: () => unknown, rounds = 7, minBatchUs = 20_000): number {
  let batch = 1;
  for (;;) {
    const start = cpu();
    for (let i = 0; i < batch; i++) fn();
    const spent = cpu() - start;
    if (spent >= minBatchUs) {
      // A call this slow is timed alone, and three times are enough.
      if (batch === 1) rounds = Math.min(rounds, 3);
      break;
    }
    if (spent >= minBatchUs / 4 || batch >= 1 << 16) {
      batch *= 2;
      break;
    }
    batch *= 2;
  }
  const perCall: number[] = [];
  for (let r = 0; r < rounds; r++) {
    const start = cpu();
    for (let i = 0; i < batch; i++) fn();
    perCall.push((cpu() - start) / batch);
  }
  return median(perCall);
}

export function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 === 1 ? (sorted[mid] ?? NaN) : ((sorted[mid - 1] ?? NaN) + (sorted[mid] ?? NaN)) / 2;
}

export const formatMicros = (us: number) => (us >= 1000 ? `${(us / 1000).toFixed(2)} ms` : `${us.toFixed(1)} µs`);

/** "met" when `ratio` is at most `limit`, and the goal is recorded for the closing table. */
export function checkGoal(bench: string, measure: string, ratio: number, limit: number): 'met' | 'NOT MET' {
  const verdict = Number.isFinite(ratio) && ratio <= limit ? 'met' : 'NOT MET';
  const file = process.env.FOLIAN_BENCH_GOALS;
  if (file !== undefined && file !== '') {
    appendFileSync(file, [bench, measure, ratio.toFixed(2), limit.toFixed(2), verdict].join('\t') + '\n');
  }
  return verdict;
}
