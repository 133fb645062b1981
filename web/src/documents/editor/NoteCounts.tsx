// The note's word and character counts, taken from the text as edited.
// Counting is never on the way of a key or of the note's first paint: the
// text is counted once the note's first frame is painted and, while typing, once it has
// rested for a moment (a long note takes its count in one go).

import { useEffect, useState } from 'react';
import { countText } from './textMatch.ts';

const number = new Intl.NumberFormat();

/** How long typing rests before the counts follow it. */
export const COUNT_SETTLE_MS = 300;
const FRAME_MS = 16;

export function NoteCounts({ text }: { text: string }) {
  const [counted, setCounted] = useState<{ text: string; words: number; characters: number } | null>(null);
  const first = counted === null;
  useEffect(() => {
    const count = () => {
      setCounted((last) => (last?.text === text ? last : { text, ...countText(text) }));
    };
    let timer: ReturnType<typeof setTimeout> | undefined;
    // The first count waits for the frame that shows the note, and a frame's time more.
    const frame = first
      ? requestAnimationFrame(() => {
          timer = setTimeout(count, FRAME_MS);
        })
      : 0;
    if (!first) timer = setTimeout(count, COUNT_SETTLE_MS);
    return () => {
      cancelAnimationFrame(frame);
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
