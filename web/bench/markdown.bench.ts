// Reading a 1 MiB note with the core, through the wasm boundary and back as
// nodes, against a CommonMark reader written in JavaScript reading the same
// text to its token list. For scale only: the two readers differ in what they
// accept and return. Prints median times and their ratio; timing is never asserted.

import MarkdownIt from 'markdown-it';
import { test } from 'vitest';
import { CoreClient } from '../src/core/client.ts';
import { coreWasmBytes } from '../test/coreModule.ts';

const SIZE = 1 << 20;

function note(size: number): string {
  let text = '';
  for (let i = 0; text.length < size; i++) {
    text +=
      `## Section ${String(i)}\n\nSome *emphasis*, **strong** and \`code\` with [a link](https://x.example/${String(i)}) ` +
      `and [[Page ${String(i % 50)}]], @ana, #garden and 3/26.\nA second line of the paragraph.\n\n` +
      '- [ ] task one\n- [x] task two\n  nested text\n\n' +
      '> [!note] Remember\n> quoted ~~old~~ text\n\n' +
      '| Item | Amount |\n|:--|--:|\n| Bees | 12,50 € |\n| Wax | 3 |\n\n' +
      '```\nlet x = 1;\n```\n\n';
  }
  return text.slice(0, size);
}

/** Median milliseconds of `rounds` runs after two warm-up runs. */
function median(fn: () => unknown, rounds = 9): number {
  fn();
  fn();
  const times: number[] = [];
  for (let r = 0; r < rounds; r++) {
    const start = performance.now();
    fn();
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(rounds / 2)] ?? NaN;
}

test('reading a 1 MiB note: core against a JavaScript CommonMark reader', async () => {
  const client = await CoreClient.load(coreWasmBytes());
  const reader = new MarkdownIt({ linkify: true });
  const text = note(SIZE);

  const answer = client.mdBlocks(text);
  if (!answer.ok) throw new Error(`the core refused the note: ${answer.error.message}`);
  const tokens = reader.parse(text, {});

  const core = median(() => client.mdBlocks(text));
  const js = median(() => reader.parse(text, {}));
  const lines = [
    '',
    `reading a ${String(text.length)}-character note (median of 9 runs)`,
    `  core (wasm, JSON nodes out):  ${core.toFixed(1)} ms, ${String(answer.value.length)} top-level blocks`,
    `  markdown-it parse (tokens):   ${js.toFixed(1)} ms, ${String(tokens.length)} tokens`,
    `  core / markdown-it:           ${(core / js).toFixed(2)}x`,
    '',
  ];
  process.stdout.write(lines.join('\n') + '\n');
});
