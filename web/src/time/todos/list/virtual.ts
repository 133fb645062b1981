// Which entries of a long list are drawn: only those near the viewport, with
// spacers standing for the rest. Heights are measured once drawn; the ones not
// drawn yet count with an estimate.

export interface ListWindow {
  /** First entry drawn. */
  readonly start: number;
  /** One past the last entry drawn. */
  readonly end: number;
  /** Height of the spacer before the drawn entries. */
  readonly before: number;
  /** Height of the spacer after them. */
  readonly after: number;
}

/** Entry tops: `tops[i]` is where entry i starts, `tops[n]` the total height. */
export function topsOf(heights: readonly number[]): number[] {
  const tops = new Array<number>(heights.length + 1);
  tops[0] = 0;
  for (let i = 0; i < heights.length; i++) tops[i + 1] = (tops[i] ?? 0) + (heights[i] ?? 0);
  return tops;
}

/** The first entry whose bottom lies below `y`. */
function firstBelow(tops: readonly number[], y: number): number {
  let lo = 0;
  let hi = tops.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if ((tops[mid + 1] ?? 0) <= y) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/**
 * The entries to draw for a scroll position: those overlapping the viewport
 * widened by `overscan` pixels on each side.
 */
export function windowOf(tops: readonly number[], scrollTop: number, viewport: number, overscan: number): ListWindow {
  const n = tops.length - 1;
  const total = tops[n] ?? 0;
  if (n <= 0) return { start: 0, end: 0, before: 0, after: 0 };
  const start = firstBelow(tops, Math.max(0, scrollTop - overscan));
  const end = Math.min(n, firstBelow(tops, scrollTop + viewport + overscan) + 1);
  const before = tops[start] ?? 0;
  return { start, end, before, after: total - (tops[end] ?? total) };
}
