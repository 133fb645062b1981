// Finding words in a note's text the way the workspace compares text: each
// character folded (accents off, a few special letters spelled out, lower
// case, white space to a blank) with a map back to the original positions,
// the query split at blanks, every occurrence of every word found, and ranges
// that overlap or touch merged.

const SPECIAL: Readonly<Record<string, string>> = {
  đ: 'd',
  Đ: 'd',
  ł: 'l',
  Ł: 'l',
  ß: 'ss',
  ø: 'o',
  Ø: 'o',
};
const COMBINING = /[\u0300-\u036f]/g;
const SPACE = /\s/;

/** One character (code point) folded; may be empty (a lone combining mark) or longer (ß). */
export function foldChar(c: string): string {
  const code = c.charCodeAt(0);
  if (c.length === 1 && code < 128) {
    if (code >= 65 && code <= 90) return String.fromCharCode(code + 32);
    return code === 9 || code === 10 || code === 11 || code === 12 || code === 13 ? ' ' : c;
  }
  if (SPACE.test(c)) return ' ';
  const special = SPECIAL[c];
  if (special !== undefined) return special;
  return c.normalize('NFD').replace(COMBINING, '').toLowerCase();
}

/** The folded text and, for each of its code units, the offset of the original character it came from. */
export function foldWithMap(text: string): { folded: string; map: Int32Array } {
  const parts: string[] = [];
  const map = new Int32Array(text.length * 3 + 1);
  let length = 0;
  for (let i = 0; i < text.length;) {
    const code = text.codePointAt(i) ?? 0;
    const width = code > 0xffff ? 2 : 1;
    const folded = foldChar(text.slice(i, i + width));
    for (let k = 0; k < folded.length; k++) map[length + k] = i;
    parts.push(folded);
    length += folded.length;
    i += width;
  }
  map[length] = text.length;
  return { folded: parts.join(''), map: map.subarray(0, length + 1) };
}

export interface MatchRange {
  from: number;
  to: number;
}

/** Every range of `text` that a word of `query` matches, in order, overlapping and touching ranges merged. */
export function matchRanges(text: string, query: string): MatchRange[] {
  const words = foldWithMap(query)
    .folded.split(' ')
    .filter((word) => word !== '');
  if (words.length === 0 || text === '') return [];
  const { folded, map } = foldWithMap(text);
  const found: MatchRange[] = [];
  for (const word of words) {
    for (let at = folded.indexOf(word); at >= 0; at = folded.indexOf(word, at + 1)) {
      const end = at + word.length;
      // The end maps to the character after the last matched one.
      const last = map[end - 1] ?? 0;
      const width = (text.codePointAt(last) ?? 0) > 0xffff ? 2 : 1;
      let to = last + width;
      // Marks that fold to nothing (a combining accent) go with the letter before them.
      while (to < text.length && foldChar(text[to] ?? '') === '') to++;
      found.push({ from: map[at] ?? 0, to });
    }
  }
  found.sort((a, b) => a.from - b.from || a.to - b.to);
  const merged: MatchRange[] = [];
  for (const range of found) {
    const top = merged[merged.length - 1];
    if (top !== undefined && range.from <= top.to) top.to = Math.max(top.to, range.to);
    else merged.push({ ...range });
  }
  return merged;
}

/** The text as alternating unmatched and matched pieces (a piece may be empty only at the start). */
export function highlightPieces(text: string, query: string): { text: string; match: boolean }[] {
  const pieces: { text: string; match: boolean }[] = [];
  let at = 0;
  for (const { from, to } of matchRanges(text, query)) {
    if (from > at) pieces.push({ text: text.slice(at, from), match: false });
    pieces.push({ text: text.slice(from, to), match: true });
    at = to;
  }
  if (at < text.length || pieces.length === 0) pieces.push({ text: text.slice(at), match: false });
  return pieces;
}

/** The first range a query matches, or null. */
export function firstMatch(text: string, query: string): MatchRange | null {
  return matchRanges(text, query)[0] ?? null;
}

// ---------------------------------------------------------------------------
// Counts

const ATTACHMENT_LINE = /^!\[\[quarn-attachment:[^\]\n]+\]\]$\n?/gm;
const WORD = /[\p{L}\p{N}][\p{L}\p{N}_’'-]*/gu;

/** Words and characters (code points) of a note's text, attachment lines left out. */
export function countText(text: string): { words: number; characters: number } {
  const prose = text.includes('![[quarn-attachment:') ? text.replace(ATTACHMENT_LINE, '') : text;
  const words = prose.match(WORD)?.length ?? 0;
  let characters = prose.length;
  for (let i = 0; i < prose.length; i++) {
    const code = prose.charCodeAt(i);
    // A surrogate pair is one code point; a lone surrogate counts as one.
    if (code >= 0xd800 && code <= 0xdbff) {
      const next = prose.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        characters--;
        i++;
      }
    }
  }
  return { words, characters };
}
