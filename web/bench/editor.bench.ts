// The note editor in Chromium, measured side by side in one page and one run
// (bench/editor-page/, built into a temporary folder so it never ships):
// typing a character into a 1 MB note against a 10 KB note in the
// product editor, and opening a 1 MB note to its first painted frame in the
// product editor against a bare CodeMirror view with the same markdown
// language and no decorations, set in the note's font (the product's
// typography is not what the goal weighs; the figure against the view's own
// monospace default is printed beside it). Prints medians, ratios, goals and
// whether each goal was met; timing is never asserted.
//
// EDITOR_BENCH_ROUNDS sets the number of openings per side (7 by default).

import { test } from 'vitest';
import { checkGoal } from './support.ts';
import { runBenchPage } from './benchPage.ts';
import type { EditorBenchResult } from './editor-page/main.tsx';

const ROUNDS = Number(process.env.EDITOR_BENCH_ROUNDS ?? 7);
const TYPE_GOAL = 2;
const OPEN_GOAL = 1.5;

const ms = (value: number) => `${value.toFixed(2)} ms`;

function report(result: EditorBenchResult): string {
  const columns = (...cells: string[]) => cells.map((c, i) => (i === 0 ? c.padEnd(34) : c.padStart(12))).join('');
  const row = (name: string, measured: number, against: number, goal: number) => {
    const ratio = measured / against;
    return columns(
      name,
      ms(measured),
      ms(against),
      `${ratio.toFixed(2)}x`,
      `<= ${goal.toFixed(1)}x`,
      checkGoal('editor in Chromium', name, ratio, goal),
    );
  };
  return [
    '',
    `note editor in Chromium: notes of ${String(result.smallChars)} and ${String(result.largeChars)} characters, medians`,
    columns('', 'measured', 'against', 'ratio', 'goal', ''),
    row('typing a character: 1 MB / 10 KB', result.typeLarge, result.typeSmall, TYPE_GOAL),
    `  typing: from the transaction to the next painted frame; syntax tree parsed to the end while typing: ` +
      `10 KB ${result.parsedWhole[0] ? 'yes' : 'no'}, 1 MB ${result.parsedWhole[1] ? 'yes' : 'no'} (the rest waits for idle time)`,
    row('opening 1 MB: product / bare view', result.openProduct, result.openBare, OPEN_GOAL),
    `  bare view in the note's font (goal above); in its own monospace default ${ms(result.openPlain)}: ` +
      `product ${(result.openProduct / result.openPlain).toFixed(2)}x of that`,
    `  openings: ${String(result.rounds)} per side, sides taking turns, garbage collected before each`,
    '',
  ].join('\n');
}

test('typing and opening in the note editor', async () => {
  const result = await runBenchPage(
    'bench/editor-page',
    (page) => page.evaluate((rounds) => window.editorBench.run(rounds), ROUNDS),
    { width: 1000, height: 800 },
  );
  process.stdout.write(report(result) + '\n');
}, 600_000);
