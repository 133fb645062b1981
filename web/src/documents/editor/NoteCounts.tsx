// The note's word and character counts, taken from the text as edited. A long
// note is counted after the typing settles, so the count never holds up a key.

import { useDeferredValue, useMemo } from 'react';
import { countText } from './textMatch.ts';

const number = new Intl.NumberFormat();

export function NoteCounts({ text }: { text: string }) {
  const settled = useDeferredValue(text);
  const { words, characters } = useMemo(() => countText(settled), [settled]);
  return (
    <p className="note-counts">
      <span>
        {number.format(words)} {words === 1 ? 'word' : 'words'}
      </span>
      <span title="Characters in Markdown source">
        {number.format(characters)} {characters === 1 ? 'character' : 'characters'}
      </span>
    </p>
  );
}
