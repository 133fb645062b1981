// Unlocking and saving a generated vault of about 18 MB in Chromium, each
// against the bare platform work it cannot avoid, measured side by side in one
// page and one run. The page is built from bench/vault-page/ into a temporary
// folder, so it never ships. Prints medians, their ratios and the targets, and
// each step's median; timing is never asserted. The goals are recorded for
// the closing table of `make bench`. Garbage is collected before
// every timed side, so that neither side pays for what the other left behind.
//
// VAULT_BENCH_ROUNDS sets the number of measured rounds (7 by default).

import { test } from 'vitest';
import { runBenchPage } from './benchPage.ts';
import { checkGoal } from './support.ts';
import type { Steps, VaultBenchResult } from './vault-page/main.ts';

const ROUNDS = Number(process.env.VAULT_BENCH_ROUNDS ?? 7);
const UNLOCK_TARGET = 1.5;
const SAVE_TARGET = 1.1;

const ms = (value: number) => `${value.toFixed(1)} ms`;

function stepLines(title: string, steps: Steps): string[] {
  return [`  ${title}`, ...steps.map(([name, value]) => `    ${name.padEnd(26)}${ms(value).padStart(12)}`)];
}

function report(result: VaultBenchResult): string {
  const columns = (...cells: string[]) =>
    cells.map((c, i) => (i === 0 ? c.padEnd(10) : i === 1 ? c.padStart(14) : c.padStart(12))).join('');
  const row = (name: string, pair: { product: number; baseline: number }, target: number) => {
    const ratio = pair.product / pair.baseline;
    const verdict = checkGoal('vault in Chromium', name, ratio, target);
    return columns(
      name,
      ms(pair.product),
      ms(pair.baseline),
      `${ratio.toFixed(2)}x`,
      `<= ${target.toFixed(1)}`,
      verdict,
    );
  };
  return [
    '',
    `vault of ${String(result.records)} records and ${String(result.bodies)} bodies: ` +
      `${(result.documentBytes / 1e6).toFixed(1)} MB of JSON, envelope ${(result.envelopeChars / 1e6).toFixed(1)} MB ` +
      `(Chromium, median of ${String(result.rounds)} rounds, sides alternated)`,
    columns('', 'product', 'bare', 'ratio', 'goal', ''),
    row('unlock', result.unlock, UNLOCK_TARGET),
    row('save', result.save, SAVE_TARGET),
    '  unlock: derive + parseEnvelope + openVault / derive + AES-GCM decrypt + JSON.parse',
    '  save:   opPrepare + pendingDocumentView + saveDocument + opCommit / sealVault + one IndexedDB put',
    '',
    'steps (median of separate rounds)',
    ...stepLines('unlock, product', result.unlockSteps),
    ...stepLines('unlock, bare', result.unlockBaselineSteps),
    ...stepLines('save, product', result.saveSteps),
    ...stepLines('save, bare', result.saveBaselineSteps),
    '',
  ].join('\n');
}

test('unlocking and saving an 18 MB vault in Chromium', async () => {
  const result = await runBenchPage('bench/vault-page', (page) =>
    page.evaluate((rounds) => window.vaultBench.run(rounds), ROUNDS),
  );
  process.stdout.write(report(result) + '\n');
}, 600_000);
