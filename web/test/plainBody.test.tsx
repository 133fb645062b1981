// @vitest-environment jsdom
// The plain body editor of record sheets: the read view that starts editing,
// the text area with its hint, and finishing that waits for the sheet's save.

import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import { PLAIN_HINT, PlainBody } from '../src/documents/editor/PlainBody.tsx';

afterEach(cleanup);

function Sheet({ initial, finish }: { initial: string; finish: () => boolean | Promise<boolean> }) {
  const [text, setText] = useState(initial);
  return (
    <PlainBody
      text={text}
      label="Notes"
      rendered={
        <p>
          Rendered <a href="#/x">link</a> <button type="button">box</button>
        </p>
      }
      onChange={setText}
      onFinish={finish}
    />
  );
}

describe('the read view', () => {
  test('is a multi-line textbox labelled for editing that shows the placeholder for blank text', () => {
    render(<Sheet initial={'  \n'} finish={() => true} />);
    const read = screen.getByRole('textbox', { name: 'Notes. Edit' });
    expect(read.getAttribute('aria-multiline')).toBe('true');
    expect(read.textContent).toBe('Write something…');
  });

  test('a click on a link or button inside does not start editing; a click elsewhere or Enter does', () => {
    render(<Sheet initial="Some text" finish={() => true} />);
    const read = screen.getByRole('textbox', { name: 'Notes. Edit' });
    fireEvent.click(screen.getByRole('link', { name: 'link' }));
    fireEvent.click(screen.getByRole('button', { name: 'box' }));
    expect(screen.queryByRole('textbox', { name: 'Notes' })).toBeNull();
    fireEvent.keyDown(read, { key: 'Enter' });
    const area = screen.getByRole<HTMLTextAreaElement>('textbox', { name: 'Notes' });
    expect(area.value).toBe('Some text');
    expect(document.activeElement).toBe(area);
    expect(area.selectionStart).toBe('Some text'.length);
    expect(screen.getByText(PLAIN_HINT).textContent).toBe('markdown · @ # [[ link · esc done');
    expect(area.getAttribute('placeholder')).toBe('Write something…');
    expect(area.getAttribute('spellcheck')).toBe('true');
  });
});

describe('finishing', () => {
  test('Escape returns to the read view once the save succeeded', async () => {
    render(<Sheet initial="a" finish={() => Promise.resolve(true)} />);
    fireEvent.click(screen.getByRole('textbox', { name: 'Notes. Edit' }));
    const area = screen.getByRole('textbox', { name: 'Notes' });
    fireEvent.change(area, { target: { value: 'ab' } });
    await act(async () => {
      fireEvent.keyDown(area, { key: 'Escape' });
      await Promise.resolve();
    });
    expect(screen.getByRole('textbox', { name: 'Notes. Edit' })).toBeTruthy();
  });

  test('a failed save keeps the text area and its text', async () => {
    const finish = vi.fn(() => Promise.resolve(false));
    render(<Sheet initial="a" finish={finish} />);
    fireEvent.click(screen.getByRole('textbox', { name: 'Notes. Edit' }));
    const area = screen.getByRole<HTMLTextAreaElement>('textbox', { name: 'Notes' });
    fireEvent.change(area, { target: { value: 'kept' } });
    await act(async () => {
      fireEvent.keyDown(area, { key: 'Enter', ctrlKey: true });
      await Promise.resolve();
    });
    expect(finish).toHaveBeenCalledTimes(1);
    expect(screen.getByRole<HTMLTextAreaElement>('textbox', { name: 'Notes' }).value).toBe('kept');
  });

  test('leaving the text area finishes only when focus stays away', () => {
    vi.useFakeTimers();
    try {
      const finish = vi.fn(() => true);
      render(<Sheet initial="a" finish={finish} />);
      fireEvent.click(screen.getByRole('textbox', { name: 'Notes. Edit' }));
      const area = screen.getByRole('textbox', { name: 'Notes' });
      fireEvent.blur(area);
      act(() => {
        vi.advanceTimersByTime(100);
      });
      fireEvent.focus(area);
      act(() => {
        vi.advanceTimersByTime(200);
      });
      expect(finish).not.toHaveBeenCalled();
      fireEvent.blur(area);
      act(() => {
        vi.advanceTimersByTime(150);
      });
      expect(finish).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
    }
  });
});
