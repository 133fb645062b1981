// The note editor's format commands on plain text, from the shared case table
// (test/cases/formatting.json), with clear formatting reading lines through
// the core's inline reader as the editor does; then the link form's rules.

import { readFileSync } from 'node:fs';
import { beforeAll, describe, expect, test } from 'vitest';
import type { CoreClient } from '../src/core/client.ts';
import { inlinePlainText } from '../src/documents/plainText.ts';
import {
  formatEdit,
  hasMark,
  LINK_ADDRESS_ERROR,
  linkAddressProblem,
  linkEdit,
  type FormatId,
  type TextEdit,
} from '../src/documents/editor/formatting.ts';
import { loadTestClient } from './coreModule.ts';

interface Case {
  name: string;
  id: FormatId;
  before: string;
  after: string;
}

const table = JSON.parse(readFileSync(new URL('./cases/formatting.json', import.meta.url), 'utf8')) as {
  cases: Case[];
};

/** Splits "a «b» c" into the text and the selection between the marks. */
function parse(marked: string): { text: string; from: number; to: number } {
  const from = marked.indexOf('«');
  const to = marked.indexOf('»') - 1;
  if (from < 0 || to < from) throw new Error(`no selection marks in ${JSON.stringify(marked)}`);
  return { text: marked.replace('«', '').replace('»', ''), from, to };
}

function apply(text: string, edit: TextEdit): string {
  const out = text.slice(0, edit.from) + edit.insert + text.slice(edit.to);
  const [a, b] = [Math.min(edit.anchor, edit.head), Math.max(edit.anchor, edit.head)];
  return out.slice(0, a) + '«' + out.slice(a, b) + '»' + out.slice(b);
}

let core: CoreClient;
beforeAll(async () => {
  core = await loadTestClient();
});

function plain(line: string): string {
  const nodes = core.mdInline(line);
  if (!nodes.ok) throw new Error(nodes.error.message);
  return inlinePlainText(nodes.value);
}

describe('format commands', () => {
  test.each(table.cases)('$name', ({ id, before, after }) => {
    const { text, from, to } = parse(before);
    const edit = formatEdit(text, from, to, id, plain);
    if (edit === null) throw new Error(`${id} made no edit`);
    expect(apply(text, edit)).toBe(after);
  });

  test('the link asks for its address instead of editing at once', () => {
    expect(formatEdit('a', 0, 1, 'link')).toBeNull();
  });
});

describe('the toolbar’s pressed marks', () => {
  test.each([
    ['**«word»**', 'bold', true],
    ['«**word**»', 'bold', true],
    ['«word»', 'bold', false],
    ['*«word»*', 'italic', true],
    ['**«word»**', 'italic', false],
    ['***«word»***', 'italic', true],
  ] as const)('%s is %s: %s', (marked, kind, pressed) => {
    const { text, from, to } = parse(marked);
    expect(hasMark(text, from, to, kind)).toBe(pressed);
  });
});

describe('the link form', () => {
  test.each([
    ['https://a.example', 'site', null],
    ['  HTTP://a.example ', 'site', null],
    ['mailto:ana@a.example', 'Ana', null],
    ['#/notes/plan', 'plan', null],
    ['a.example', 'site', LINK_ADDRESS_ERROR],
    ['javascript:alert(1)', 'x', LINK_ADDRESS_ERROR],
    ['/notes', 'x', LINK_ADDRESS_ERROR],
    ['https://a.example', 'two\nlines', LINK_ADDRESS_ERROR],
  ])('%j for %j: %j', (address, selected, problem) => {
    expect(linkAddressProblem(address, selected)).toBe(problem);
  });

  test('escapes the label and encodes blanks, parentheses and angle brackets in the address', () => {
    const { text, from, to } = parse('see «[a] b\\c» now');
    expect(apply(text, linkEdit(text, from, to, ' https://a.example/x (1) <y> '))).toBe(
      'see [\\[a\\] b\\\\c](https://a.example/x%20%281%29%20%3Cy%3E)«» now',
    );
  });

  test('a link on a caret shows its address', () => {
    const { text, from, to } = parse('«»');
    expect(apply(text, linkEdit(text, from, to, '#/notes'))).toBe('[#/notes](#/notes)«»');
  });
});
