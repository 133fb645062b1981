// One window's undo and redo lists of transaction identifiers. Observable,
// so that a toast's Undo button re-renders when its transaction stops being
// the top.

export class UndoStack {
  static readonly LIMIT = 100;

  private undoList: string[] = [];
  private redoList: string[] = [];
  private readonly listeners = new Set<() => void>();
  private version = 0;

  /** Oldest first; the last entry is the top. */
  get undoEntries(): readonly string[] {
    return this.undoList;
  }

  /** The last entry is redone first. */
  get redoEntries(): readonly string[] {
    return this.redoList;
  }

  /** Grows by one on every change: a snapshot for `useSyncExternalStore`. */
  get snapshot(): number {
    return this.version;
  }

  /** Calls `listener` after every change; returns its removal. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  /** Appends a transaction, drops the oldest beyond the limit and empties the redo list. */
  push(txId: string): void {
    this.undoList.push(txId);
    if (this.undoList.length > UndoStack.LIMIT) this.undoList.splice(0, this.undoList.length - UndoStack.LIMIT);
    this.redoList = [];
    this.changed();
  }

  top(): string | undefined {
    return this.undoList.at(-1);
  }

  isTop(txId: string): boolean {
    return this.undoList.length > 0 && this.top() === txId;
  }

  /** Moves the top to the redo list and answers it; undefined when the undo list is empty. */
  popUndo(): string | undefined {
    const txId = this.undoList.pop();
    if (txId === undefined) return undefined;
    this.redoList.push(txId);
    this.changed();
    return txId;
  }

  /** Moves the last of the redo list back to the undo list and answers it. */
  popRedo(): string | undefined {
    const txId = this.redoList.pop();
    if (txId === undefined) return undefined;
    this.undoList.push(txId);
    this.changed();
    return txId;
  }

  /**
   * Moves the transaction and every later one to the redo list, as if each
   * had been popped from the top in turn. Nothing happens when it is not in
   * the undo list.
   */
  takeTo(txId: string): void {
    const index = this.undoList.lastIndexOf(txId);
    if (index < 0) return;
    const taken = this.undoList.splice(index);
    this.redoList.push(...taken.reverse());
    this.changed();
  }

  clear(): void {
    if (this.undoList.length === 0 && this.redoList.length === 0) return;
    this.undoList = [];
    this.redoList = [];
    this.changed();
  }

  private changed(): void {
    this.version += 1;
    for (const listener of [...this.listeners]) listener();
  }
}
