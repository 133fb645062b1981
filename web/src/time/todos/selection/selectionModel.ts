// The selection of a list page: a set of row ids and an anchor, changed by
// clicks and keys, and the text announced after each change. Pure; the page
// keeps one selection per address and draws it.

export interface Selection {
  /** Listed ids in list order, then those no longer listed. */
  readonly ids: readonly string[];
  /** Where a range starts: the row last toggled or extended from. */
  readonly anchor: string | null;
}

export const EMPTY_SELECTION: Selection = { ids: [], anchor: null };

/** What the page knows about its rows when the selection changes. */
export interface RowsInView {
  /** The rows drawn, in list order (rows of collapsed groups and filtered-out ones are not). */
  readonly order: readonly string[];
  /** The rows of the group (list) or column (board) that holds the row, in order. */
  readonly groupOf: (id: string) => readonly string[];
}

export type SelectionStep =
  /** Mod+click, the row's check box, or x on the focused row. */
  | { readonly kind: 'toggle'; readonly id: string }
  /** Shift+click: from the anchor to the row. */
  | { readonly kind: 'range'; readonly id: string }
  /** Shift+Down / Shift+Up on the focused row. */
  | { readonly kind: 'extend'; readonly id: string; readonly dir: 'down' | 'up' }
  /** Mod+Shift+Down / Mod+Shift+Up: to the end or the start of the row's group. */
  | { readonly kind: 'edge'; readonly id: string; readonly dir: 'down' | 'up' }
  /** Mod+A. */
  | { readonly kind: 'all' }
  /** Escape, "Clear selection". */
  | { readonly kind: 'clear' };

export interface SelectionChange {
  readonly selection: Selection;
  /** The row the focus moves to, when it moves. */
  readonly focus?: string;
}

/** The ids in list order, then the unlisted ones in the order they had. */
export function inListOrder(ids: Iterable<string>, order: readonly string[]): string[] {
  const wanted = new Set(ids);
  const listed = order.filter((id) => wanted.has(id));
  const seen = new Set(listed);
  const rest = [...wanted].filter((id) => !seen.has(id));
  return [...listed, ...rest];
}

function withAdded(selection: Selection, added: readonly string[], rows: RowsInView, anchor: string | null): Selection {
  return { ids: inListOrder([...selection.ids, ...added], rows.order), anchor };
}

/** The selection after one step; the same object when nothing changes. */
export function applySelection(selection: Selection, step: SelectionStep, rows: RowsInView): SelectionChange {
  switch (step.kind) {
    case 'toggle': {
      const has = selection.ids.includes(step.id);
      const ids = has
        ? selection.ids.filter((id) => id !== step.id)
        : inListOrder([...selection.ids, step.id], rows.order);
      return { selection: { ids, anchor: ids.length === 0 ? null : step.id } };
    }
    case 'range': {
      const from = selection.anchor === null ? -1 : rows.order.indexOf(selection.anchor);
      const to = rows.order.indexOf(step.id);
      if (from < 0 || to < 0) return { selection: withAdded(selection, [step.id], rows, step.id) };
      const span = rows.order.slice(Math.min(from, to), Math.max(from, to) + 1);
      return { selection: withAdded(selection, span, rows, selection.anchor) };
    }
    case 'extend': {
      const at = rows.order.indexOf(step.id);
      const next = at < 0 ? undefined : rows.order[at + (step.dir === 'down' ? 1 : -1)];
      const added = next === undefined ? [step.id] : [step.id, next];
      const anchor = selection.anchor ?? step.id;
      return next === undefined
        ? { selection: withAdded(selection, added, rows, anchor) }
        : { selection: withAdded(selection, added, rows, anchor), focus: next };
    }
    case 'edge': {
      const group = rows.groupOf(step.id);
      const at = group.indexOf(step.id);
      if (at < 0) return { selection: withAdded(selection, [step.id], rows, selection.anchor ?? step.id) };
      const span = step.dir === 'down' ? group.slice(at) : group.slice(0, at + 1);
      const focus = step.dir === 'down' ? group[group.length - 1] : group[0];
      const out = withAdded(selection, span, rows, selection.anchor ?? step.id);
      return focus === undefined ? { selection: out } : { selection: out, focus };
    }
    case 'all':
      return {
        selection: { ids: inListOrder([...selection.ids, ...rows.order], rows.order), anchor: selection.anchor },
      };
    case 'clear':
      return selection.ids.length === 0 ? { selection } : { selection: EMPTY_SELECTION };
  }
}

/** A count with a period as thousands separator: 1.234. */
export function countText(n: number): string {
  return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, '.');
}

/** The selected ids that are not drawn: filtered out or in a collapsed group. */
export function hiddenCount(selection: Selection, shown: readonly string[]): number {
  const drawn = new Set(shown);
  return selection.ids.filter((id) => !drawn.has(id)).length;
}

/** What is announced after a change: "3 selected", "3 selected, 1 hidden", or "Selection cleared". */
export function announcement(count: number, hidden: number): string {
  if (count === 0) return 'Selection cleared';
  return `${countText(count)} selected${hidden > 0 ? `, ${countText(hidden)} hidden` : ''}`;
}
