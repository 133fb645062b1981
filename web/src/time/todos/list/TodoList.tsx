// The list layout: the view's groups, each with a header (label, count, a
// collapse switch) and its rows. Only the entries near the viewport are in the
// document; the rest stand as spacers, so a view of thousands of todos
// scrolls and updates like a short one.

import { useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { TodoGroup } from '../todosData.ts';
import { topsOf, windowOf } from './virtual.ts';

export const ROW_ESTIMATE = 40;
export const HEADER_ESTIMATE = 36;
const OVERSCAN = 600;

export type ListEntry =
  | { readonly kind: 'header'; readonly key: string; readonly group: TodoGroup; readonly collapsed: boolean }
  | { readonly kind: 'row'; readonly key: string; readonly id: string; readonly group: string }
  | { readonly kind: 'older'; readonly key: string; readonly count: number };

/**
 * The list's entries in order: each shown group's header and, unless it is
 * collapsed, its rows. Groups marked older stay behind one "Show older"
 * entry until `showOlder`.
 */
export function listEntriesOf(
  groups: readonly TodoGroup[],
  collapsed: (group: TodoGroup) => boolean,
  showOlder: boolean,
): ListEntry[] {
  const out: ListEntry[] = [];
  let hiddenOlder = 0;
  for (const group of groups) {
    if (group.older && !showOlder) {
      hiddenOlder += 1;
      continue;
    }
    const shut = collapsed(group);
    out.push({ kind: 'header', key: `h:${group.key}`, group, collapsed: shut });
    if (shut) continue;
    // A todo is in one group of a view, so its id keys its row (no new key text per row and draw).
    for (const id of group.ids) out.push({ kind: 'row', key: id, id, group: group.key });
  }
  if (hiddenOlder > 0) out.push({ kind: 'older', key: 'older', count: hiddenOlder });
  return out;
}

export interface TodoListProps {
  readonly entries: readonly ListEntry[];
  readonly renderRow: (id: string) => ReactNode;
  readonly renderHeader: (group: TodoGroup, collapsed: boolean) => ReactNode;
  readonly onShowOlder: () => void;
  /** A row to bring into view (the focused one); its index among the entries. */
  readonly reveal: number | null;
  /** Called with the ids about to be drawn, so their todos are read in one call. */
  readonly prefetch: (ids: readonly string[]) => void;
}

export function TodoList({ entries, renderRow, renderHeader, onShowOlder, reveal, prefetch }: TodoListProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const [heights, setHeights] = useState<ReadonlyMap<string, number>>(() => new Map());
  const [scroll, setScroll] = useState({ top: 0, height: 800 });

  const tops = useMemo(
    () => topsOf(entries.map((e) => heights.get(e.key) ?? (e.kind === 'row' ? ROW_ESTIMATE : HEADER_ESTIMATE))),
    [entries, heights],
  );
  const win = windowOf(tops, scroll.top, scroll.height, OVERSCAN);

  useLayoutEffect(() => {
    const el = scroller.current;
    if (el === null) return;
    const read = () => {
      setScroll((s) =>
        s.top === el.scrollTop && s.height === el.clientHeight ? s : { top: el.scrollTop, height: el.clientHeight },
      );
    };
    read();
    el.addEventListener('scroll', read, { passive: true });
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(read);
    observer?.observe(el);
    return () => {
      el.removeEventListener('scroll', read);
      observer?.disconnect();
    };
  }, []);

  // Measures what was drawn; a changed height moves the entries below it.
  // Runs after every drawing and settles at once: a second pass finds every
  // drawn height already known and keeps the same map.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useLayoutEffect(() => {
    const el = scroller.current;
    if (el === null) return;
    const found: [string, number][] = [];
    for (const node of el.querySelectorAll<HTMLElement>('[data-entry]')) {
      const h = node.offsetHeight;
      if (h > 0) found.push([node.dataset.entry ?? '', h]);
    }
    setHeights((known) => {
      if (found.every(([key, h]) => known.get(key) === h)) return known;
      const next = new Map(known);
      for (const [key, h] of found) next.set(key, h);
      return next;
    });
  });

  // Brings the entry to reveal into view, to the middle when it was out of sight.
  useLayoutEffect(() => {
    const el = scroller.current;
    if (el === null || reveal === null) return;
    const top = tops[reveal] ?? 0;
    const bottom = tops[reveal + 1] ?? top;
    if (top < el.scrollTop || bottom > el.scrollTop + el.clientHeight) {
      el.scrollTop = Math.max(0, top - el.clientHeight / 2);
      setScroll({ top: el.scrollTop, height: el.clientHeight });
    }
  }, [reveal, tops]);

  const drawn = entries.slice(win.start, win.end);
  prefetch(rowIdsIn(entries, win.start, win.end));
  return (
    <div
      className="todos-list"
      ref={scroller}
      role="treegrid"
      aria-label="Todos"
      aria-rowcount={entries.length}
      data-drop="todos.list"
    >
      <div style={{ height: `${String(win.before)}px` }} aria-hidden="true" />
      {drawn.map((entry) => (
        <div key={entry.key} data-entry={entry.key} className={`todos-entry ${entry.kind}`} {...dropAttributes(entry)}>
          {entry.kind === 'row' ? (
            renderRow(entry.id)
          ) : entry.kind === 'header' ? (
            renderHeader(entry.group, entry.collapsed)
          ) : (
            <button type="button" className="todos-older" onClick={onShowOlder}>
              Show older
            </button>
          )}
        </div>
      ))}
      <div style={{ height: `${String(win.after)}px` }} aria-hidden="true" />
    </div>
  );
}

/** Where drags start and drops land: rows are dragged by their id, headers anchor their group's drop key. */
function dropAttributes(entry: ListEntry): Record<string, string> {
  if (entry.kind === 'row') return { 'data-drag-id': entry.id, 'data-drop-group': entry.group };
  if (entry.kind === 'header') return { 'data-drop-anchor': entry.group.drop, 'data-drop-group': entry.group.key };
  return {};
}

/** The ids of the rows among the entries drawn for a window; for reading their todos in one call. */
export function rowIdsIn(entries: readonly ListEntry[], start: number, end: number): string[] {
  const ids: string[] = [];
  for (let i = start; i < end; i++) {
    const e = entries[i];
    if (e?.kind === 'row') ids.push(e.id);
  }
  return ids;
}
