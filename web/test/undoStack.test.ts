import { describe, expect, test } from 'vitest';
import { UndoStack } from '../src/records/undoStack.ts';

function stackOf(...txIds: string[]): UndoStack {
  const stack = new UndoStack();
  for (const txId of txIds) stack.push(txId);
  return stack;
}

describe('UndoStack', () => {
  test('the 101st entry drops the oldest', () => {
    const stack = stackOf(...Array.from({ length: 101 }, (_, i) => `t${String(i)}`));
    expect(stack.undoEntries).toHaveLength(100);
    expect(stack.undoEntries[0]).toBe('t1');
    expect(stack.top()).toBe('t100');
    expect(stack.isTop('t100')).toBe(true);
    expect(stack.isTop('t99')).toBe(false);
  });

  test('undo and redo move entries between the lists; a new entry empties the redo list', () => {
    const stack = stackOf('a', 'b', 'c');
    expect(stack.popUndo()).toBe('c');
    expect(stack.popUndo()).toBe('b');
    expect(stack.redoEntries).toEqual(['c', 'b']);
    expect(stack.popRedo()).toBe('b');
    expect(stack.undoEntries).toEqual(['a', 'b']);
    stack.push('d');
    expect(stack.redoEntries).toEqual([]);
    expect(stack.popRedo()).toBeUndefined();
    stack.clear();
    expect(stack.popUndo()).toBeUndefined();
    expect(stack.top()).toBeUndefined();
    expect(stack.isTop('d')).toBe(false);
  });

  test('takeTo moves the transaction and every later one, the transaction redone first', () => {
    const stack = stackOf('a', 'b', 'c', 'd');
    stack.takeTo('b');
    expect(stack.undoEntries).toEqual(['a']);
    expect(stack.redoEntries).toEqual(['d', 'c', 'b']);
    expect(stack.popRedo()).toBe('b');
    stack.takeTo('zz');
    expect(stack.undoEntries).toEqual(['a', 'b']);
  });

  test('listeners hear every change until removed', () => {
    const stack = new UndoStack();
    const seen: (string | undefined)[] = [];
    const stop = stack.subscribe(() => seen.push(stack.top()));
    stack.push('a');
    stack.push('b');
    stack.popUndo();
    stack.takeTo('missing');
    const before = stack.snapshot;
    stop();
    stack.clear();
    expect(seen).toEqual(['a', 'b', 'a']);
    expect(stack.snapshot).toBe(before + 1);
  });
});
