// Row focus inside lists: the row is one tab stop and the controls inside it
// are reached with Left and Right.

/** The row's visible controls, in document order. */
export function rowControls(row: HTMLElement): HTMLElement[] {
  return Array.from(row.querySelectorAll<HTMLElement>('[data-row-control]')).filter(
    (el) => !el.hidden && el.getClientRects().length > 0,
  );
}

/**
 * Moves focus for Left or Right pressed on the row or one of its controls;
 * Left from the first control returns to the row. Answers whether it moved.
 */
export function moveRowFocus(row: HTMLElement, from: Element | null, key: string): boolean {
  const controls = rowControls(row);
  if (controls.length === 0) return false;
  const at = from === row ? -1 : controls.indexOf(from as HTMLElement);
  let next: HTMLElement | undefined;
  if (key === 'ArrowRight') next = controls[Math.min(at + 1, controls.length - 1)];
  else if (key === 'ArrowLeft') next = at <= 0 ? row : controls[at - 1];
  if (next === undefined || next === from) return false;
  next.focus();
  return true;
}

/** Whether a key event comes from a text field, where arrows move the caret. */
export function inField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/u.test(target.tagName);
}
