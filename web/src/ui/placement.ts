// Where floating boxes go: menus and pickers beside their anchor or at a
// point, tooltips centred on their element. Pure: sizes in, position out.

export interface Size {
  width: number;
  height: number;
}

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface Point {
  x: number;
  y: number;
}

export interface Placement {
  x: number;
  y: number;
  maxHeight: number;
}

const EDGE = 8;
const GAP = 4;

function clamp(value: number, low: number, high: number): number {
  return Math.max(low, Math.min(value, high));
}

/** Which edge of its anchor a floating box lines up with. */
export type Align = 'start' | 'end';

/**
 * A menu's or picker's place: x at the anchor's left (its right with `end`,
 * or the point's x) kept 8 px inside the window; below the anchor when it fits, else above when it
 * fits, else in the larger of the two spaces with its height limited to it.
 * Without an anchor, y is the point's y kept inside the window.
 */
export function placeFloating(
  box: Size,
  win: Size,
  anchor: Box | null,
  point: Point = { x: 0, y: 0 },
  align: Align = 'start',
): Placement {
  const left = anchor === null ? point.x : align === 'end' ? anchor.right - box.width : anchor.left;
  const x = clamp(left, EDGE, Math.max(EDGE, win.width - EDGE - box.width));
  if (anchor === null) {
    return {
      x,
      y: clamp(point.y, EDGE, Math.max(EDGE, win.height - EDGE - box.height)),
      maxHeight: win.height - 2 * EDGE,
    };
  }
  const below = win.height - EDGE - (anchor.bottom + GAP);
  const above = anchor.top - GAP - EDGE;
  if (box.height <= below) return { x, y: anchor.bottom + GAP, maxHeight: below };
  if (box.height <= above) return { x, y: anchor.top - GAP - box.height, maxHeight: above };
  if (above > below) return { x, y: EDGE, maxHeight: above };
  return { x, y: anchor.bottom + GAP, maxHeight: below };
}

/** A picker opened without an anchor: centred on a 320 px box, a fifth of the way down. */
export function pickerPoint(win: Size): Point {
  return { x: win.width / 2 - 160, y: win.height * 0.2 };
}

const TIP_GAP = 6;
const TIP_ROOM = 32;

/** Where a tooltip goes: under or over its element, or beside it (for elements stacked in a column). */
export type TooltipSide = 'block' | 'end';

/**
 * A tooltip centred on its element: 6 px below when 32 px of room are left
 * below, else 6 px above. Beside (`end`): 6 px right of the element, centred
 * on it vertically, or 6 px left of it when the window has no room on the
 * right; kept 8 px inside the window. A column of buttons (the rail) takes
 * `end`, so a tooltip never covers the neighbouring button.
 */
export function placeTooltip(tip: Size, win: Size, anchor: Box, side: TooltipSide = 'block'): Point {
  if (side === 'end') {
    const middle = (anchor.top + anchor.bottom) / 2;
    const y = clamp(middle - tip.height / 2, EDGE, Math.max(EDGE, win.height - EDGE - tip.height));
    const right = anchor.right + TIP_GAP;
    const fits = right + tip.width <= win.width - EDGE;
    return { x: fits ? right : Math.max(EDGE, anchor.left - TIP_GAP - tip.width), y };
  }
  const centre = (anchor.left + anchor.right) / 2;
  const x = clamp(centre - tip.width / 2, EDGE, Math.max(EDGE, win.width - EDGE - tip.width));
  const below = win.height - anchor.bottom >= TIP_ROOM;
  return { x, y: below ? anchor.bottom + TIP_GAP : anchor.top - TIP_GAP - tip.height };
}
