// Marks the search's matches in the row titles with a named text highlight,
// so the rows themselves stay as they are. Matching folds case, accents and
// the few special letters as the core's search does; each folded character
// keeps the place of the character it came from.

import { useEffect, type RefObject } from 'react';

export const SEARCH_HIGHLIGHT = 'todos-search';
const SPECIAL: Record<string, string> = { đ: 'd', ł: 'l', ß: 'ss', ø: 'o' };

/** The folded text and, for each folded unit, the index of the unit it came from. */
export function foldWithPlaces(text: string): { folded: string; places: number[] } {
  let folded = '';
  const places: number[] = [];
  let at = 0;
  for (const ch of text) {
    const lower = ch.toLowerCase();
    const base = SPECIAL[lower] ?? lower.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
    const space = /\s/.test(base);
    // A run of white space folds to one space, as the core folds it.
    const part = space && folded.endsWith(' ') ? '' : space ? ' ' : base;
    places.push(...new Array<number>(part.length).fill(at));
    folded += part;
    at += ch.length;
  }
  places.push(at);
  return { folded, places };
}

/** Where the folded search occurs in a text, as [start, end) of the text's own units. */
export function matchSpans(text: string, search: string): [number, number][] {
  const needle = foldWithPlaces(search.trim().replace(/\s+/g, ' ')).folded;
  if (needle === '') return [];
  const { folded, places } = foldWithPlaces(text);
  const out: [number, number][] = [];
  for (let i = folded.indexOf(needle); i >= 0; i = folded.indexOf(needle, i + needle.length))
    out.push([places[i] ?? 0, places[i + needle.length] ?? text.length]);
  return out;
}

function highlightsOf(): HighlightRegistry | null {
  // Older webviews have no named highlights; the rows then go unmarked.
  return typeof CSS !== 'undefined' && 'highlights' in CSS ? CSS.highlights : null;
}

/** Keeps the matches of `search` marked in the titles (`selector`) under the root while it is drawn. */
export function useSearchHighlight(rootRef: RefObject<HTMLElement | null>, search: string, selector: string): void {
  useEffect(() => {
    const registry = highlightsOf();
    const root = rootRef.current;
    if (registry === null || root === null) return;
    if (search.trim() === '') {
      registry.delete(SEARCH_HIGHLIGHT);
      return;
    }
    let frame = 0;
    const mark = () => {
      frame = 0;
      const ranges: Range[] = [];
      for (const title of root.querySelectorAll(selector)) {
        // A title may hold links and marks: each of its texts is matched on its own.
        const walker = document.createTreeWalker(title, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
          for (const [start, end] of matchSpans(node.textContent ?? '', search)) {
            const range = document.createRange();
            range.setStart(node, start);
            range.setEnd(node, end);
            ranges.push(range);
          }
        }
      }
      registry.set(SEARCH_HIGHLIGHT, new Highlight(...ranges));
    };
    mark();
    // Rows drawn later (scrolling a long list) are marked as they come.
    const observer = new MutationObserver(() => {
      if (frame === 0) frame = requestAnimationFrame(mark);
    });
    observer.observe(root, { childList: true, subtree: true, characterData: true });
    return () => {
      observer.disconnect();
      if (frame !== 0) cancelAnimationFrame(frame);
      registry.delete(SEARCH_HIGHLIGHT);
    };
  }, [rootRef, search, selector]);
}
