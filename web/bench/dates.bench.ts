// The cost of labelling 1,000 todo rows through the wasm boundary: one
// `date.batch` call against 1,000 separate `date.call` calls. Prints per-list
// times and their ratio; timing is never asserted.

import { test } from 'vitest';
import { CoreClient } from '../src/core/client.ts';
import type { DateCall } from '../src/core/dateTypes.ts';
import { coreWasmBytes } from '../test/coreModule.ts';

const TODAY = '2026-03-05';

function rowCalls(client: CoreClient): DateCall[] {
  const calls: DateCall[] = [];
  for (let i = 0; i < 1000; i++) {
    const day = client.dateCall<string>('addDays', [TODAY, (i % 40) - 10]);
    if (!day.ok) throw new Error(`the core refused a day: ${day.error.message}`);
    const time = i % 3 === 0 ? null : `${String(8 + (i % 10)).padStart(2, '0')}:${i % 2 ? '30' : '00'}`;
    calls.push({ fn: 'dayTimeLabel', args: [day.value, time, TODAY] });
  }
  return calls;
}

/** Median milliseconds of `rounds` runs after two warm-up runs. */
function median(fn: () => number, rounds = 15): { ms: number; labels: number } {
  let labels = 0;
  for (let i = 0; i < 2; i++) labels += fn();
  const times: number[] = [];
  for (let r = 0; r < rounds; r++) {
    const start = performance.now();
    labels += fn();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return { ms: times[Math.floor(rounds / 2)] ?? NaN, labels };
}

test('1,000 row labels: one batch against separate calls', async () => {
  const client = await CoreClient.load(coreWasmBytes());
  const calls = rowCalls(client);

  const separate = median(() => {
    let n = 0;
    for (const call of calls) if (client.dateCall(call.fn, call.args).ok) n++;
    return n;
  });
  const batch = median(() => {
    const answer = client.dateBatch(calls);
    return answer.ok ? answer.value.length : 0;
  });

  const lines = [
    '',
    '1,000 todo row labels through the wasm boundary (median of 15 runs)',
    `  separate calls  ${separate.ms.toFixed(2).padStart(8)} ms   labels ${String(separate.labels)}`,
    `  one batch       ${batch.ms.toFixed(2).padStart(8)} ms   labels ${String(batch.labels)}`,
    `  separate / batch = ${(separate.ms / batch.ms).toFixed(2)}x`,
    '',
  ];
  process.stdout.write(lines.join('\n') + '\n');
});
