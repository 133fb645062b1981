// Runs every shared case file of the core through the real module, as the page
// would call it. The native tests run the same files.

import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { beforeAll, describe, expect, test } from 'vitest';
import { CoreClient } from '../src/core/client.ts';
import { compileCore, instantiateCore } from '../src/core/module.ts';
import { coreWasmBytes, repoRoot } from './coreModule.ts';

/** `raw` is sent as its UTF-8 bytes exactly; otherwise `request` is sent as JSON. */
type Case = { name: string; response: unknown } & ({ raw: string } | { request: object });

const casesDir = path.join(repoRoot, 'core/tests/cases');
const files = readdirSync(casesDir)
  .filter((name) => name.endsWith('.json'))
  .sort();

function readCases(file: string): Case[] {
  const parsed = JSON.parse(readFileSync(path.join(casesDir, file), 'utf8')) as { cases?: unknown };
  if (!Array.isArray(parsed.cases)) throw new Error(`${file} has no "cases" array`);
  return parsed.cases as Case[];
}

const module = await compileCore(coreWasmBytes());

test('the shared case files exist', () => {
  expect(files).not.toEqual([]);
});

for (const file of files) {
  describe(file, () => {
    const cases = readCases(file);
    // Each file runs in a session of its own, its cases in order.
    let client: CoreClient;
    beforeAll(() => {
      client = new CoreClient(() => instantiateCore(module));
    });
    test('has cases with distinct names', () => {
      expect(cases.length).toBeGreaterThan(0);
      expect(new Set(cases.map((c) => c.name)).size).toBe(cases.length);
    });
    test.each(cases.map((c) => [c.name, c] as const))('%s', (_name, c) => {
      const answer = 'raw' in c ? client.callBytes(new TextEncoder().encode(c.raw)) : client.call(c.request);
      expect(answer).toStrictEqual(c.response);
    });
  });
}

// The typed client reads a note's text through the byte-level call: each
// md.blocks case of the markdown file answers the same through it.
describe('markdown.json through the byte-level read of mdBlocks', () => {
  const blocks = readCases('markdown.json').flatMap((c) => {
    if (!('request' in c)) return [];
    const { cmd, text, foreign } = c.request as { cmd?: unknown; text?: unknown; foreign?: unknown };
    if (cmd !== 'md.blocks' || typeof text !== 'string' || (foreign !== undefined && typeof foreign !== 'boolean'))
      return [];
    return [[c.name, text, foreign === true, c.response] as const];
  });
  let client: CoreClient;
  beforeAll(() => {
    client = new CoreClient(() => instantiateCore(module));
  });
  test('has md.blocks cases to read', () => {
    expect(blocks.length).toBeGreaterThan(0);
  });
  test.each(blocks)('%s', (_name, text, foreign, response) => {
    expect(client.mdBlocks(text, foreign)).toStrictEqual(response);
  });
});

// The byte-level read answers long texts as offsets into the text the page
// holds; filled in, its nodes are those of the JSON command on every fuzz seed
// and on texts whose offsets are easy to get wrong.
describe('mdBlocks gives the nodes of md.blocks', () => {
  const seedDir = path.join(repoRoot, 'core/fuzz/seeds/markdown');
  const seeds = readdirSync(seedDir)
    .filter((name) => name.endsWith('.md'))
    .sort()
    .map((name) => [name, readFileSync(path.join(seedDir, name), 'utf8')] as const);
  const long = 'w'.repeat(40);
  const texts = [
    ...seeds,
    ['a long line', long],
    ['a lone surrogate before a long line', `\uD800 ${long}`],
    ['a lone low surrogate inside a long line', `${long}\uDC00${long}`],
    ['a pair before a long line in a quote', `> 😀 ${long}`],
    ['a table cell, a heading and an item', `# ${long}\n\n- ${long}\n\n| a |\n|--|\n| ${long} |`],
  ] as const;
  let client: CoreClient;
  beforeAll(() => {
    client = new CoreClient(() => instantiateCore(module));
  });
  test('has seeds to read', () => {
    expect(seeds.length).toBeGreaterThan(0);
  });
  test.each(texts)('%s', (_name, text) => {
    for (const foreign of [false, true])
      expect(client.mdBlocks(text, foreign)).toStrictEqual(client.call({ cmd: 'md.blocks', text, foreign }));
  });
  test('a long line crosses as offsets, not as its text', () => {
    const exports = instantiateCore(module);
    const session = exports.folian_session_new();
    const bytes = new TextEncoder().encode(`> ${long}`);
    const ptr = exports.folian_alloc(bytes.length);
    new Uint8Array(exports.memory.buffer, ptr, bytes.length).set(bytes);
    const answer = exports.folian_md_blocks(session, ptr, bytes.length, 0) >>> 0;
    const length = exports.folian_response_length(session);
    expect(JSON.parse(new TextDecoder().decode(new Uint8Array(exports.memory.buffer, answer, length)))).toStrictEqual({
      ok: true,
      value: [{ type: 'quote', c: [{ type: 'p', c: [{ type: 'text', at: 2, n: 40 }] }] }],
      slices: 1,
    });
  });
});
