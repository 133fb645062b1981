// Autosaving a note of about 1 MB in Chromium against sealing and storing the
// same document bytes, measured side by side in one page and one run. The
// page is built from bench/autosave-page/ into a temporary folder, so it
// never ships. Prints the medians, their ratio, the goal and whether it is
// met; timing is never asserted.
//
// AUTOSAVE_BENCH_ROUNDS sets the number of measured rounds (9 by default).

import { test } from 'vitest';
import { runBenchPage } from './benchPage.ts';
import { checkGoal } from './support.ts';
import type { AutosaveBenchResult } from './autosave-page/main.ts';

const ROUNDS = Number(process.env.AUTOSAVE_BENCH_ROUNDS ?? 9);
const GOAL = 1.3;

const ms = (value: number) => `${value.toFixed(1)} ms`;

function report(result: AutosaveBenchResult): string {
  const ratio = result.product / result.baseline;
  return [
    '',
    `note of ${String(result.noteUnits)} characters (${(result.noteBytes / 1e6).toFixed(2)} MB as UTF-8), ` +
      `document ${(result.documentBytes / 1e6).toFixed(2)} MB (Chromium, median of ${String(result.rounds)} rounds, sides alternated)`,
    `  autosave (body.set + seal + store + commit)        ${ms(result.product).padStart(12)}`,
    `  seal + store of the same document bytes           ${ms(result.baseline).padStart(12)}`,
    `  ratio ${ratio.toFixed(2)}x, goal <= ${GOAL.toFixed(1)}x: ${checkGoal('autosave in Chromium', 'autosave / seal + store', ratio, GOAL)}`,
    '',
  ].join('\n');
}

test('autosaving a 1 MB note in Chromium', async () => {
  const result = await runBenchPage('bench/autosave-page', (page) =>
    page.evaluate((rounds) => window.autosaveBench.run(rounds), ROUNDS),
  );
  process.stdout.write(report(result) + '\n');
}, 600_000);
