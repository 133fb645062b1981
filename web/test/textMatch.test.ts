// Finding words in a note (the find bar's matcher) and the note's counts.

import { describe, expect, test } from 'vitest';
import { countText, firstMatch, highlightPieces, matchRanges } from '../src/documents/editor/textMatch.ts';

describe('matching a query in a text', () => {
  test.each([
    [
      'accents and case fold',
      'Čebelarstvo in ŽIGA',
      'cebelarstvo ziga',
      [
        [0, 11],
        [15, 19],
      ],
    ],
    [
      'special letters spell out and map back',
      'Straße Đurđa',
      'strasse durda',
      [
        [0, 6],
        [7, 12],
      ],
    ],
    ['a letter with a combining mark', 'Cafe\u0301 au lait', 'cafe', [[0, 5]]],
    ['touching matches merge', 'abcd', 'ab cd', [[0, 4]]],
    ['overlapping matches merge', 'aaaa', 'aaa', [[0, 4]]],
    [
      'every occurrence',
      'plan, plan.',
      'PLAN',
      [
        [0, 4],
        [6, 10],
      ],
    ],
    ['characters beyond the basic plane keep both halves', 'a😀b 😀', '😀b', [[1, 4]]],
    ['a blank query matches nothing', 'text', '  ', []],
    ['no match', 'text', 'zebra', []],
  ] as const)('%s', (_name, text, query, ranges) => {
    expect(matchRanges(text, query).map(({ from, to }) => [from, to])).toEqual(ranges);
  });

  test('gives the text back as unmatched and matched pieces', () => {
    expect(highlightPieces('Buy ČAJ and čaj', 'caj')).toEqual([
      { text: 'Buy ', match: false },
      { text: 'ČAJ', match: true },
      { text: ' and ', match: false },
      { text: 'čaj', match: true },
    ]);
    expect(highlightPieces('abc', 'x')).toEqual([{ text: 'abc', match: false }]);
  });

  test('the first match is the earliest of all words', () => {
    expect(firstMatch('one two three', 'three two')).toEqual({ from: 4, to: 7 });
    expect(firstMatch('one', 'four')).toBeNull();
  });
});

describe('counting words and characters', () => {
  test.each([
    ['plain words', 'Hello world', 2, 11],
    ['markdown marks are not words', '# Plan\n\n- [ ] buy **milk**', 3, 26],
    ['apostrophes, hyphens and underscores stay in a word', "don’t well-known snake_case it's", 4, 32],
    ['a word starts with a letter or digit', '-- 42 _x', 2, 8],
    ['letters of any script', 'Žiga čaka 東京', 3, 12],
    ['code points, not code units', '😀😀 a', 1, 4],
    ['a lone surrogate is one character', 'a\ud800b', 2, 3],
    ['attachment lines are left out', 'Intro\n![[quarn-attachment:att:1]]\nEnd', 2, 9],
    ['an attachment reference inside a line stays', 'see ![[quarn-attachment:a]] here', 4, 32],
    ['empty', '', 0, 0],
  ] as const)('%s', (_name, text, words, characters) => {
    expect(countText(text)).toEqual({ words, characters });
  });
});
