// @vitest-environment jsdom
// The note's counts never hold up the first paint or a key: the first count
// comes after the note's first frame, and while typing the counts follow once the
// text has rested for a moment.

import { act, cleanup, render } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { COUNT_SETTLE_MS, NoteCounts } from '../src/documents/editor/NoteCounts.tsx';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

test('counts after opening, then once typing rests', () => {
  vi.useFakeTimers();
  const { container, rerender } = render(<NoteCounts text="Two words" />);
  const shown = () => container.querySelector('.note-counts')?.textContent ?? null;
  expect(shown()).toBe('');
  // After the next frame.
  act(() => {
    vi.advanceTimersByTime(40);
  });
  expect(shown()).toBe('2 words9 characters');

  rerender(<NoteCounts text="Two words and" />);
  act(() => {
    vi.advanceTimersByTime(COUNT_SETTLE_MS - 50);
  });
  rerender(<NoteCounts text="Two words and one" />);
  act(() => {
    vi.advanceTimersByTime(COUNT_SETTLE_MS - 50);
  });
  // Still typing: the last count stands.
  expect(shown()).toBe('2 words9 characters');
  act(() => {
    vi.advanceTimersByTime(50);
  });
  expect(shown()).toBe('4 words17 characters');
});
