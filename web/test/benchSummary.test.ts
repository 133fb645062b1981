// tools/bench_summary.mjs, the closing table of `make bench`, run as a
// process on goal files written here: its exit status is what fails the run.

import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, describe, expect, test } from 'vitest';
import { repoRoot } from './coreModule.ts';

const script = path.join(repoRoot, 'tools/bench_summary.mjs');
const folder = mkdtempSync(path.join(tmpdir(), 'bench-summary-'));
afterAll(() => {
  rmSync(folder, { recursive: true, force: true });
});

const met = 'wasm/native\tdoc.get\t1.20\t1.50\tmet';
const missed = 'wasm/native\tthe whole mix\t1.40\t1.30\tNOT MET';

function summarise(lines: string[] | null): { status: number | null; out: string; err: string } {
  const file = path.join(folder, `goals-${String(Math.random()).slice(2)}.tsv`);
  if (lines !== null) writeFileSync(file, lines.map((line) => line + '\n').join(''));
  const run = spawnSync(process.execPath, [script, file], { encoding: 'utf8' });
  return { status: run.status, out: run.stdout, err: run.stderr.replace(file, '<file>') };
}

describe('the closing table of make bench', () => {
  test.each([
    { name: 'every goal met', lines: [met, met], status: 0, last: 'every goal met (2)' },
    { name: 'one goal missed', lines: [met, missed], status: 1, last: '1 of 2 goals NOT MET' },
  ])('$name: exit $status', ({ lines, status, last }) => {
    const run = summarise(lines);
    expect(run.status).toBe(status);
    const out = run.out.trimEnd().split('\n');
    expect(out).toContain('Goals of this run');
    expect(out.at(-1)).toBe(last);
  });

  test('each goal is one row: benchmark, measure, ratio, goal and verdict', () => {
    const rows = summarise([met, missed]).out.split('\n');
    expect(rows.find((row) => row.includes('doc.get'))?.split(/\s{2,}/)).toEqual([
      'wasm/native',
      'doc.get',
      '1.20x',
      '<= 1.50x',
      'met',
    ]);
    expect(rows.find((row) => row.includes('the whole mix'))?.split(/\s{2,}/)).toEqual([
      'wasm/native',
      'the whole mix',
      '1.40x',
      '<= 1.30x',
      'NOT MET',
    ]);
  });

  test.each([
    { name: 'no goals file', lines: null },
    { name: 'an empty goals file', lines: [] },
  ])('$name fails the run', ({ lines }) => {
    const run = summarise(lines);
    expect(run.status).toBe(1);
    expect(run.err.trim()).toBe('no goals were recorded in <file>');
  });
});
