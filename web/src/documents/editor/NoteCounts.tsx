// The note's word and character counts, taken from the text as edited.
// Counting is never on the way of a key or of the note's first paint: the
// text is counted just after the note opened and, while typing, once it has
// rested for a moment (a long note takes its count in one go).

import { useEffect, useState } from 'react';
import { countText } from './textMatch.ts';

const number = new Intl.NumberFormat();

/** How long typing rests before the counts follow it. */
export const COUNT_SETTLE_MS = 300;

export function NoteCounts({ text }: { text: string }) {
  const [counted, setCounted] = useState<{ text: string; words: number; characters: number } | null>(null);
  const first = counted === null;
  useEffect(() => {
    const timer = setTimeout(
      () => {
        setCounted((last) => (last?.text === text ? last : { text, ...countText(text) }));
      },
      first ? 0 : COUNT_SETTLE_MS,
    );
    return () => {
      clearTimeout(timer);
    };
  }, [text, first]);
  if (counted === null) return <p className="note-counts" aria-busy="true" />;
  const { words, characters } = counted;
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
