// The note editor's format commands as pure text edits: each takes the text
// and the selection and answers one replacement with the selection after it.
// The editor turns an answer into one transaction (one undo step); the unit
// tests run the same functions on plain strings.

/** A replacement of `from`–`to` by `insert`, and the selection afterwards (offsets in the new text). */
export interface TextEdit {
  from: number;
  to: number;
  insert: string;
  anchor: number;
  head: number;
}

export type BlockKind =
  'text' | 'h1' | 'h2' | 'h3' | 'h4' | 'h5' | 'h6' | 'bullet' | 'numbered' | 'checklist' | 'quote';
export type InlineKind = 'bold' | 'italic' | 'strike' | 'inline-code' | 'code-block' | 'divider' | 'table' | 'clear';
export type FormatId = BlockKind | InlineKind | 'link';

export interface FormatCommand {
  id: FormatId;
  label: string;
  /** Written shortcuts (Mod-b); the first is shown, the others also run the command. */
  keys: readonly string[];
}

export const FORMAT_COMMANDS: readonly FormatCommand[] = [
  { id: 'bold', label: 'Bold', keys: ['Mod-b'] },
  { id: 'italic', label: 'Italic', keys: ['Mod-i'] },
  { id: 'text', label: 'Plain paragraph', keys: ['Mod-Alt-0'] },
  ...([1, 2, 3, 4, 5, 6] as const).map((n) => ({
    id: `h${String(n)}` as FormatId,
    label: `Heading ${String(n)}`,
    keys: [`Mod-Alt-${String(n)}`],
  })),
  { id: 'bullet', label: 'Bullet list', keys: ['Mod-Shift-8'] },
  { id: 'numbered', label: 'Numbered list', keys: ['Mod-Shift-7'] },
  { id: 'checklist', label: 'Checklist', keys: ['Mod-Shift-9'] },
  { id: 'quote', label: 'Quote', keys: ['Mod-Shift-.'] },
  { id: 'strike', label: 'Strikethrough', keys: ['Mod-Shift-x'] },
  { id: 'inline-code', label: 'Inline code', keys: ['Mod-e', 'Mod-`'] },
  { id: 'code-block', label: 'Code block', keys: ['Mod-Shift-c', 'Mod-Alt-c'] },
  { id: 'link', label: 'Link', keys: ['Mod-Shift-k'] },
  { id: 'divider', label: 'Divider', keys: [] },
  { id: 'table', label: 'Table', keys: [] },
  { id: 'clear', label: 'Clear formatting', keys: ['Mod-Shift-Backspace'] },
];

export function formatCommand(id: string): FormatCommand | undefined {
  return FORMAT_COMMANDS.find((command) => command.id === id);
}

const BLOCK_KINDS: ReadonlySet<string> = new Set([
  'text',
  'h1',
  'h2',
  'h3',
  'h4',
  'h5',
  'h6',
  'bullet',
  'numbered',
  'checklist',
  'quote',
]);

export function isBlockKind(id: string): id is BlockKind {
  return BLOCK_KINDS.has(id);
}

// ---------------------------------------------------------------------------
// Lines

/** The whole lines the selection touches; a selection ending right after a line break leaves that next line out. */
export function lineSpan(text: string, from: number, to: number): { start: number; end: number } {
  const start = text.lastIndexOf('\n', from - 1) + 1;
  const last = to > from && text[to - 1] === '\n' ? to - 1 : to;
  const next = text.indexOf('\n', Math.max(last, start));
  return { start, end: next === -1 ? text.length : next };
}

const INDENT = /^[ \t]*/;
const BLANK = /^\s*$/;

const PREFIXES: Record<Exclude<BlockKind, 'text'>, RegExp> = {
  h1: /^# /,
  h2: /^## /,
  h3: /^### /,
  h4: /^#### /,
  h5: /^##### /,
  h6: /^###### /,
  bullet: /^[-+*] (?!\[[ xX]\] )/,
  numbered: /^\d+[.)] /,
  checklist: /^[-+*] \[[ xX]\] /,
  quote: /^> ?/,
};
const ANY_HEADING = /^#{1,6} /;
/** Any block prefix, the longest reading first: a task box goes with its bullet. */
const ANY_BLOCK = /^(?:#{1,6} |[-+*] \[[ xX]\] |[-+*] |\d+[.)] |> ?)/;

function prefixOf(kind: BlockKind): RegExp {
  return kind === 'text' ? ANY_HEADING : PREFIXES[kind];
}

function splitIndent(line: string): [string, string] {
  const indent = INDENT.exec(line)?.[0] ?? '';
  return [indent, line.slice(indent.length)];
}

function stripPrefix(line: string, prefix: RegExp): string {
  const [indent, rest] = splitIndent(line);
  const match = prefix.exec(rest);
  return match === null ? line : indent + rest.slice(match[0].length);
}

function newPrefix(kind: Exclude<BlockKind, 'text'>, index: number): string {
  switch (kind) {
    case 'bullet':
      return '- ';
    case 'numbered':
      return `${String(index + 1)}. `;
    case 'checklist':
      return '- [ ] ';
    case 'quote':
      return '> ';
    default:
      return '#'.repeat(Number(kind.slice(1))) + ' ';
  }
}

/**
 * A block command over the whole lines of the selection: removes the kind's
 * prefix when every non-blank line has it (and always for `text`), otherwise
 * gives every non-blank line the kind's prefix in place of any it had.
 */
export function blockEdit(text: string, from: number, to: number, kind: BlockKind): TextEdit {
  const { start, end } = lineSpan(text, from, to);
  const lines = text.slice(start, end).split('\n');
  const prefix = prefixOf(kind);
  const filled = lines.filter((line) => !BLANK.test(line));
  // On nothing but blank lines the command starts its block on them, so typing can follow.
  const empty = filled.length === 0 && kind !== 'text';
  const remove = kind === 'text' || (!empty && filled.every((line) => prefix.test(splitIndent(line)[1])));
  let count = 0;
  const out = lines.map((line) => {
    if (BLANK.test(line) && !empty) return line;
    if (remove) return stripPrefix(line, prefix);
    const [indent] = splitIndent(line);
    const bare = stripPrefix(line, ANY_BLOCK).slice(indent.length);
    return indent + newPrefix(kind, count++) + bare;
  });
  const insert = out.join('\n');
  if (from === to) {
    // A caret stays with the text it was in, so typing goes on where it was.
    const caret = caretAfter(lines, out, from - start);
    return { from: start, to: end, insert, anchor: start + caret, head: start + caret };
  }
  return { from: start, to: end, insert, anchor: start, head: start + insert.length };
}

/** Where a caret at `offset` in the old lines stands in the new ones: same line, same place in the text after the prefix. */
function caretAfter(before: readonly string[], after: readonly string[], offset: number): number {
  let lineStart = 0;
  let newStart = 0;
  for (let i = 0; i < before.length; i++) {
    const old = before[i] ?? '';
    const next = after[i] ?? '';
    if (offset <= lineStart + old.length) {
      let common = 0;
      while (
        common < Math.min(old.length, next.length) &&
        old[old.length - 1 - common] === next[next.length - 1 - common]
      )
        common++;
      const column = offset - lineStart;
      return newStart + (column >= old.length - common ? next.length - (old.length - column) : next.length - common);
    }
    lineStart += old.length + 1;
    newStart += next.length + 1;
  }
  return newStart;
}

// ---------------------------------------------------------------------------
// Inline marks

const MARKERS = { bold: '**', italic: '*', strike: '~~' } as const;

function runLength(text: string, at: number, step: 1 | -1, char: string): number {
  let n = 0;
  for (let i = at; i >= 0 && i < text.length && text[i] === char; i += step) n++;
  return n;
}

/**
 * True when `marker` stands at both ends of `inner`'s surroundings. A single
 * star only counts when it is not half of a bold pair, so italic on a bold
 * word adds emphasis instead of taking one star off each side.
 */
function markedBy(before: number, after: number, marker: string): boolean {
  if (marker !== '*') return before >= marker.length && after >= marker.length;
  return before % 2 === 1 && after % 2 === 1;
}

/** Bold, italic or strikethrough: unwrap a selection that carries the marks, or marks just outside it; else wrap. */
export function markEdit(text: string, from: number, to: number, kind: keyof typeof MARKERS): TextEdit {
  const marker = MARKERS[kind];
  const m = marker.length;
  const char = marker[0] ?? '*';
  const selected = text.slice(from, to);
  if (
    selected.length >= 2 * m &&
    markedBy(runLength(selected, 0, 1, char), runLength(selected, selected.length - 1, -1, char), marker)
  ) {
    const inner = selected.slice(m, selected.length - m);
    return { from, to, insert: inner, anchor: from, head: from + inner.length };
  }
  if (
    text.slice(from - m, from) === marker &&
    text.slice(to, to + m) === marker &&
    markedBy(runLength(text, from - 1, -1, char), runLength(text, to, 1, char), marker)
  ) {
    return { from: from - m, to: to + m, insert: selected, anchor: from - m, head: to - m };
  }
  return { from, to, insert: marker + selected + marker, anchor: from + m, head: to + m };
}

/** True when the selection is wrapped in, or directly surrounded by, the marker (the toolbar's pressed state). */
export function hasMark(text: string, from: number, to: number, kind: 'bold' | 'italic'): boolean {
  const marker = MARKERS[kind];
  const selected = text.slice(from, to);
  const char = '*';
  const inside =
    selected.length >= 2 * marker.length &&
    markedBy(runLength(selected, 0, 1, char), runLength(selected, selected.length - 1, -1, char), marker);
  const around = markedBy(runLength(text, from - 1, -1, char), runLength(text, to, 1, char), marker);
  return inside || around;
}

function longestRun(text: string, char: string): number {
  let longest = 0;
  let run = 0;
  for (const c of text) {
    run = c === char ? run + 1 : 0;
    longest = Math.max(longest, run);
  }
  return longest;
}

/** Inline code: a backtick run one longer than any inside, with inner spaces when the text touches a backtick. */
export function inlineCodeEdit(text: string, from: number, to: number): TextEdit {
  const selected = text.slice(from, to);
  const fence = '`'.repeat(longestRun(selected, '`') + 1);
  const pad = selected.startsWith('`') || selected.endsWith('`') ? ' ' : '';
  const open = fence + pad;
  return {
    from,
    to,
    insert: open + selected + pad + fence,
    anchor: from + open.length,
    head: from + open.length + selected.length,
  };
}

/** A code block around the selection's lines, fenced by backticks longer than any run inside (at least three). */
export function codeBlockEdit(text: string, from: number, to: number): TextEdit {
  const { start, end } = lineSpan(text, from, to);
  const body = text.slice(start, end);
  const fence = '`'.repeat(Math.max(3, longestRun(body, '`') + 1));
  const insert = `${fence}\n${body}\n${fence}`;
  const inner = start + fence.length + 1;
  return { from: start, to: end, insert, anchor: inner, head: inner + body.length };
}

/** A divider after the selection's lines, set off by a blank line; on a blank line just the divider. */
export function dividerEdit(text: string, from: number, to: number): TextEdit {
  const { start, end } = lineSpan(text, from, to);
  const body = text.slice(start, end);
  const insert = BLANK.test(body) ? '---' : `${body}\n\n---`;
  return { from: start, to: end, insert, anchor: start + insert.length, head: start + insert.length };
}

/** A two-column table whose first body cell holds the selection's lines. */
export function tableEdit(text: string, from: number, to: number): TextEdit {
  const { start, end } = lineSpan(text, from, to);
  const cell = text.slice(start, end).replace(/\\/g, '\\\\').replace(/\|/g, '\\|').replace(/\r?\n/g, ' ');
  const head = '| Column 1 | Column 2 |\n| --- | --- |\n| ';
  const insert = `${head}${cell} |  |`;
  return { from: start, to: end, insert, anchor: start + head.length, head: start + head.length + cell.length };
}

const FENCED = /^( {0,3})(`{3,}|~{3,})[^\n]*\n([\s\S]*?)\n? {0,3}\2[`~]*[ \t]*$/;

/**
 * Clear formatting: a selection that is exactly one fenced code block becomes
 * its content; otherwise every line loses its block prefix and its inline
 * markdown, keeping its indentation. `plain` reads one line's inline markdown
 * to the text a reader sees.
 */
export function clearEdit(text: string, from: number, to: number, plain: (line: string) => string): TextEdit {
  const { start, end } = lineSpan(text, from, to);
  const block = text.slice(start, end);
  const fenced = FENCED.exec(block);
  let insert: string;
  if (fenced?.[2] !== undefined && closesOnce(block, fenced[2])) {
    insert = fenced[3] ?? '';
  } else {
    insert = block
      .split('\n')
      .map((line) => {
        const [indent] = splitIndent(line);
        const bare = stripPrefix(line, ANY_BLOCK).slice(indent.length);
        return bare === '' ? indent : indent + plain(bare);
      })
      .join('\n');
  }
  return { from: start, to: end, insert, anchor: start, head: start + insert.length };
}

/** True when the fence opens on the first line and closes on the last, with no closing fence between. */
function closesOnce(block: string, fence: string): boolean {
  const lines = block.split('\n');
  if (lines.length < 2) return false;
  const char = fence[0] ?? '`';
  const closing = new RegExp(`^ {0,3}\\${char}{${String(fence.length)},}[ \\t]*$`);
  return lines.slice(1, -1).every((line) => !closing.test(line)) && closing.test(lines[lines.length - 1] ?? '');
}

/** A fallback reading of inline markdown for when the core is not at hand: marks and link syntax dropped. */
export function roughPlain(line: string): string {
  return line
    .replace(/!?\[\[([^\]|\n]+)\|([^\]\n]+)\]\]/g, '$2')
    .replace(/\[\[([^\]|\n]+)\]\]/g, '$1')
    .replace(/!?\[([^\]\n]*)\]\([^)\s]*\)/g, '$1')
    .replace(/(\*\*|__|~~|\*|_|`+)(\S(?:[\s\S]*?\S)?)\1/g, '$2');
}

// ---------------------------------------------------------------------------
// Links

export const LINK_ADDRESS_ERROR = 'Use an https://, http://, mailto: or local #/ address.';

/** The message that refuses an address for the selection, or null when it will do. */
export function linkAddressProblem(address: string, selected: string): string | null {
  const trimmed = address.trim();
  const accepted = trimmed.startsWith('#/') || /^(?:https?|mailto):/i.test(trimmed);
  return accepted && !selected.includes('\n') ? null : LINK_ADDRESS_ERROR;
}

/** `[label](address)` with the label's brackets and backslashes escaped and the address's blanks and ( ) < > encoded. */
export function linkMarkdown(label: string, address: string): string {
  const safeLabel = label.replace(/[[\]\\]/g, (c) => `\\${c}`);
  const safeAddress = address
    .trim()
    .replace(/[\s()<>]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0')}`);
  return `[${safeLabel}](${safeAddress})`;
}

/** The link over the selection; an empty selection shows the address as its text. */
export function linkEdit(text: string, from: number, to: number, address: string): TextEdit {
  const selected = text.slice(from, to);
  const insert = linkMarkdown(selected === '' ? address.trim() : selected, address);
  return { from, to, insert, anchor: from + insert.length, head: from + insert.length };
}

// ---------------------------------------------------------------------------
// One entry point

/** The edit a format command makes; null for the link, which asks for its address first. */
export function formatEdit(
  text: string,
  from: number,
  to: number,
  id: FormatId,
  plain: (line: string) => string = roughPlain,
): TextEdit | null {
  if (isBlockKind(id)) return blockEdit(text, from, to, id);
  switch (id) {
    case 'bold':
    case 'italic':
    case 'strike':
      return markEdit(text, from, to, id);
    case 'inline-code':
      return inlineCodeEdit(text, from, to);
    case 'code-block':
      return codeBlockEdit(text, from, to);
    case 'divider':
      return dividerEdit(text, from, to);
    case 'table':
      return tableEdit(text, from, to);
    case 'clear':
      return clearEdit(text, from, to, plain);
    case 'link':
      return null;
  }
}

/** The heading level of the line holding `pos` (0 for none). */
export function headingLevelAt(text: string, pos: number): number {
  const { start, end } = lineSpan(text, pos, pos);
  const match = /^ {0,3}(#{1,6})(?: |\t|$)/.exec(text.slice(start, end));
  return match?.[1]?.length ?? 0;
}
