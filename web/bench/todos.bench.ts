// Ticking one todo in a list of 5,000 against the same tick in a list of 50,
// in Chromium, side by side in one page and one run: the core's change, the
// view read again and the list drawn again until React committed. The list
// draws only the rows near its viewport and a row redraws only when its todo
// changed, so the long list should cost about what the short one does. The
// page is built from bench/todos-page/ into a temporary folder, so it never
// ships. Prints the medians, their ratio, the goal and whether it is met;
// timing is never asserted.
//
// TODOS_BENCH_ROUNDS sets the number of measured rounds (21 by default).

import { test } from 'vitest';
import { runBenchPage } from './benchPage.ts';
import { checkGoal } from './support.ts';
import type { TodosBenchResult } from './todos-page/main.tsx';

const ROUNDS = Number(process.env.TODOS_BENCH_ROUNDS ?? 21);
const GOAL = 2;

const ms = (value: number) => `${value.toFixed(2)} ms`;

function report(r: TodosBenchResult): string {
  const ratio = r.large / r.small;
  return [
    '',
    `ticking one todo in the All list (Chromium, median of ${String(r.rounds)} rounds, sides alternated)`,
    `  list of ${String(r.largeRows)} todos (${String(r.largeDrawn)} rows drawn) ${ms(r.large).padStart(12)}`,
    `  list of ${String(r.smallRows)} todos (${String(r.smallDrawn)} rows drawn)   ${ms(r.small).padStart(12)}`,
    `  of which the core's reading of the view: ${ms(r.largeRead)} and ${ms(r.smallRead)}; ` +
      `the page's own drawing ${ms(r.large - r.largeRead)} and ${ms(r.small - r.smallRead)}`,
    `  the operation itself in the core: ${ms(r.largeChange)} and ${ms(r.smallChange)} (not part of the ratio)`,
    `  ratio ${ratio.toFixed(2)}x, goal <= ${GOAL.toFixed(1)}x: ${checkGoal('todo tick in Chromium', '5,000 rows / 50 rows', ratio, GOAL)}`,
    '',
  ].join('\n');
}

test('ticking one todo in a list of 5,000 and of 50 in Chromium', async () => {
  // The page is built as the product ships (React's production build), not
  // in the test runner's mode.
  process.env.NODE_ENV = 'production';
  const result = await runBenchPage(
    'bench/todos-page',
    (page) => page.evaluate((rounds) => window.todosBench.run(rounds), ROUNDS),
    { width: 1300, height: 900 },
  );
  process.stdout.write(report(result) + '\n');
}, 600_000);
