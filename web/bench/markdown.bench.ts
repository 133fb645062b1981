// Reading with the core, through the wasm boundary and back as nodes, against
// a CommonMark reader written in JavaScript reading the same text to its token
// list: an ordinary 1 MiB note, the adversarial texts of the native benchmark
// (core/bench/markdown_bench.cc, same shapes) at 100 KiB and 1 MiB, and every
// fuzz seed. The two readers differ in what they accept and return, so the
// ratio is the price of reading a text in the core rather than in JavaScript.
// Each time is the median CPU time of several runs, taken side by side in this
// run; timing is never asserted. A text over the goal is split into the
// module's read and answer writing (the export alone, text already placed),
// the page's decoding and JSON.parse of the answer, and the rest (placing the
// text, filling in long texts answered as offsets, the client's checks).

import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import MarkdownIt from 'markdown-it';
import { test } from 'vitest';
import { CoreClient } from '../src/core/client.ts';
import { compileCore, instantiateCore, type CoreExports } from '../src/core/module.ts';
import { coreWasmBytes, repoRoot } from '../test/coreModule.ts';
import { checkGoal, optimiseWasmUpFront, formatMicros as format, medianCpu as measure } from './support.ts';

const MIB = 1 << 20;
// The most the core may take per text against the JavaScript reader.
const GOAL = 1;

/** Repeats `unit(i)` for i = 0, 1, … until the text has `size` characters. */
function repeat(size: number, unit: (i: number) => string): string {
  const parts: string[] = [];
  let length = 0;
  for (let i = 0; length < size; i++) {
    const part = unit(i);
    parts.push(part);
    length += part.length;
  }
  return parts.join('').slice(0, size);
}

function note(size: number): string {
  return repeat(
    size,
    (i) =>
      `## Section ${String(i)}\n\nSome *emphasis*, **strong** and \`code\` with [a link](https://x.example/${String(i)}) ` +
      `and [[Page ${String(i % 50)}]], @ana, #garden and 3/26.\nA second line of the paragraph.\n\n` +
      '- [ ] task one\n- [x] task two\n  nested text\n\n' +
      '> [!note] Remember\n> quoted ~~old~~ text\n\n' +
      '| Item | Amount |\n|:--|--:|\n| Bees | 12,50 € |\n| Wax | 3 |\n\n' +
      '```\nlet x = 1;\n```\n\n',
  );
}

// The same shapes as the native benchmark's inputs.
const ADVERSARIAL: [string, (size: number) => string][] = [
  ['backticks', (n) => '`'.repeat(n)],
  ['backtick_runs', (n) => repeat(n, (i) => '`'.repeat((i % 64) + 1) + 'a')],
  ['asterisks', (n) => 'x ' + '*'.repeat(n - 2)],
  ['open_emphasis', (n) => repeat(n, () => '*a _b **c __d ~~e ')],
  ['brackets', (n) => '['.repeat(n)],
  ['open_links', (n) => repeat(n, () => '[a](b ![c]( [[d|')],
  ['nested_quote', (n) => '>'.repeat(n - 2) + ' x'],
  ['quote_lines', (n) => repeat(n, (i) => '> '.repeat((i % 40) + 1) + 'x\n')],
  ['nested_list', (n) => repeat(n, (i) => ' '.repeat(2 * (i % 1000)) + '- x\n')],
  ['list_steps', (n) => repeat(n, (i) => ' '.repeat(i % 200) + '- x\n')],
  ['references', (n) => repeat(n, () => '@ana #tag 12/26 http://a.b/c ')],
  ['bare_schemes', (n) => repeat(n, () => 'http://')],
  ['one_line_paragraph', (n) => repeat(n, () => 'word\n')],
];

/** Times the parts of one read of `text` through a bare instance of the module. */
function split(exports: CoreExports, text: string): { module: number; answer: number } {
  const session = exports.folian_session_new();
  const bytes = new TextEncoder().encode(text);
  const ptr = exports.folian_alloc(Math.max(bytes.length, 1));
  new Uint8Array(exports.memory.buffer, ptr, bytes.length).set(bytes);
  const read = () => exports.folian_md_blocks(session, ptr, bytes.length, 0) >>> 0;
  const module = measure(read);
  const at = read();
  const answer = new Uint8Array(exports.memory.buffer, at, exports.folian_response_length(session)).slice();
  const decoder = new TextDecoder('utf-8', { fatal: true });
  const parse = measure(() => JSON.parse(decoder.decode(answer)) as unknown);
  exports.folian_free(ptr);
  exports.folian_session_free(session);
  return { module, answer: parse };
}

function seeds(): [string, string][] {
  const folder = path.join(repoRoot, 'core/fuzz/seeds/markdown');
  return readdirSync(folder)
    .filter((name) => name.endsWith('.md'))
    .sort()
    .map((name) => [name, readFileSync(path.join(folder, name), 'utf8')]);
}

test('reading: core against a JavaScript CommonMark reader', async () => {
  optimiseWasmUpFront();
  const compiled = await compileCore(coreWasmBytes());
  const client = new CoreClient(() => instantiateCore(compiled));
  const bare = instantiateCore(compiled);
  const reader = new MarkdownIt({ linkify: true });

  const texts: [string, string][] = [['note/1MiB', note(MIB)]];
  for (const [name, make] of ADVERSARIAL) {
    texts.push([`${name}/100KiB`, make(MIB / 10)]);
    texts.push([`${name}/1MiB`, make(MIB)]);
  }
  for (const [name, text] of seeds()) texts.push([`seed ${name}`, text]);

  const columns = (...cells: string[]) => cells.map((c, i) => (i === 0 ? c.padEnd(26) : c.padStart(12))).join('');
  const rows = [columns('text', 'core', 'markdown-it', 'ratio', 'goal', '')];
  const splits = [columns('text over the goal', 'module', 'answer', 'rest')];
  let missed = 0;
  let worst = 0;
  let worstName = '';
  const only = process.env.FOLIAN_BENCH_ONLY;
  for (const [name, text] of texts) {
    if (only !== undefined && !name.includes(only)) continue;
    const answer = client.mdBlocks(text);
    if (!answer.ok) throw new Error(`the core refused ${name}: ${answer.error.message}`);
    reader.parse(text, {});
    const core = measure(() => client.mdBlocks(text));
    const js = measure(() => reader.parse(text, {}));
    const ratio = core / js;
    if (ratio > worst) [worst, worstName] = [ratio, name];
    const met = ratio <= GOAL;
    if (!met) {
      missed++;
      const parts = split(bare, text);
      splits.push(
        columns(name, format(parts.module), format(parts.answer), format(core - parts.module - parts.answer)),
      );
    }
    rows.push(
      columns(
        name,
        format(core),
        format(js),
        `${ratio.toFixed(2)}x`,
        `<= ${GOAL.toFixed(2)}x`,
        met ? 'met' : 'NOT MET',
      ),
    );
  }
  checkGoal('markdown/markdown-it', `the worst of ${String(rows.length - 1)} texts (${worstName})`, worst, GOAL);
  const lines = [
    '',
    'reading a text: core (wasm, nodes out, long texts sliced from the text) against markdown-it parse (tokens), median CPU time',
    ...rows,
    ...(splits.length > 1
      ? ['', 'where the time of a text over the goal goes (decoding and JSON.parse are "answer")', ...splits]
      : []),
    `worst ratio ${worst.toFixed(2)}x; ${missed === 0 ? 'every text met' : `${String(missed)} texts NOT MET`} the goal of <= ${GOAL.toFixed(2)}x`,
    '',
  ];
  process.stdout.write(lines.join('\n') + '\n');
}, 900_000);
