// Menu entries and what a filter keeps of them. Pure; the caller brings the
// text folding (the core's normalizeText).

import type { IconName } from './Icon.tsx';

export interface MenuItem {
  id: string;
  label: string;
  icon?: IconName;
  /** A label colour name, shown as a small square. */
  color?: string;
  /** Key hint. */
  kbd?: string;
  /** Text shown at the right when there is no key hint. */
  hint?: string;
  /** True, or the reason shown as the entry's tooltip. */
  disabled?: boolean | string;
  danger?: boolean;
  checked?: boolean;
  /** The menu stays open and the check mark toggles. */
  keep?: boolean;
  separator?: boolean;
  /** A group heading: an entry without an action. */
  group?: boolean;
  /** Shown only while the filter holds at least 2 characters. */
  searchOnly?: boolean;
  run?: () => void;
}

export function isActionable(item: MenuItem): boolean {
  return !item.separator && !item.group;
}

export function isEnabled(item: MenuItem): boolean {
  return isActionable(item) && (item.disabled === undefined || item.disabled === false);
}

/**
 * The entries shown for a filter text: without one, everything but the
 * search-only entries; with one, the entries whose folded label contains the
 * folded text (search-only ones from 2 characters on), each under its group
 * heading, without separators.
 */
export function filterMenu(items: readonly MenuItem[], query: string, fold: (text: string) => string): MenuItem[] {
  const q = fold(query.trim());
  if (q === '') return items.filter((item) => !item.searchOnly);
  const kept: MenuItem[] = [];
  let heading: MenuItem | null = null;
  for (const item of items) {
    if (item.group) {
      heading = item;
      continue;
    }
    if (item.separator) continue;
    if (item.searchOnly && q.length < 2) continue;
    if (!fold(item.label).includes(q)) continue;
    if (heading !== null) {
      kept.push(heading);
      heading = null;
    }
    kept.push(item);
  }
  return kept;
}

/** The next enabled index from `from` in `direction` (1 or -1), wrapping; -1 when none is enabled. */
export function stepEnabled(items: readonly MenuItem[], from: number, direction: 1 | -1): number {
  const count = items.length;
  for (let i = 1; i <= count; i++) {
    const index = (((from + direction * i) % count) + count) % count;
    const item = items[index];
    if (item !== undefined && isEnabled(item)) return index;
  }
  return -1;
}

export function firstEnabled(items: readonly MenuItem[]): number {
  return items.findIndex(isEnabled);
}

export function lastEnabled(items: readonly MenuItem[]): number {
  return items.findLastIndex(isEnabled);
}
