// The relation picker: records of the allowed types. With an empty query the
// selected records and the latest ones under "Recent" (and "Remove …" for a
// single choice that may be cleared); with a query the matching records and
// one "Create ‘…’ as …" entry per page type that may be made here. A multiple
// choice toggles and stays open; a single choice closes and reports.

import { useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Icon } from './Icon.tsx';

export interface RelationCandidate {
  id: string;
  type: string;
  title: string;
  /** Orders the recent list, latest first. */
  updated?: string;
  archived?: boolean;
}

export interface RelationRequest {
  label: string;
  /** The allowed record types. */
  to: readonly string[];
  many?: boolean;
  selected: readonly string[];
  allowClear?: boolean;
  /** The types offered for creation, with their labels ("Project"). */
  creatable?: readonly { type: string; label: string }[];
  onpick: (id: string | null) => void;
  /** Makes a record of the type with the title; answers its id, or null when refused. */
  oncreate?: (type: string, title: string) => Promise<string | null>;
}

export type RelationEntry =
  | { kind: 'heading'; label: string }
  | { kind: 'record'; id: string; title: string; selected: boolean }
  | { kind: 'clear'; label: string }
  | { kind: 'create'; type: string; label: string; title: string }
  | { kind: 'empty'; label: string };

export const RECENT_COUNT = 5;
export const MATCH_COUNT = 8;

/** The picker's entries for a query. */
export function relationEntries(
  candidates: readonly RelationCandidate[],
  request: Pick<RelationRequest, 'label' | 'to' | 'many' | 'selected' | 'allowClear' | 'creatable'>,
  query: string,
  fold: (text: string) => string,
): RelationEntry[] {
  const allowed = candidates.filter((c) => request.to.includes(c.type) && c.archived !== true);
  const selected = new Set(request.selected);
  const row = (c: RelationCandidate): RelationEntry => ({
    kind: 'record',
    id: c.id,
    title: c.title,
    selected: selected.has(c.id),
  });
  const q = fold(query.trim());
  if (q === '') {
    const recent = [...allowed].sort((a, b) => (b.updated ?? '').localeCompare(a.updated ?? '')).slice(0, RECENT_COUNT);
    const recentIds = new Set(recent.map((c) => c.id));
    const picked = allowed.filter((c) => selected.has(c.id) && !recentIds.has(c.id));
    const out: RelationEntry[] = [];
    if (request.many !== true && request.allowClear === true && request.selected.length > 0)
      out.push({ kind: 'clear', label: `Remove ${request.label.toLowerCase()}` });
    out.push(...picked.map(row));
    if (recent.length > 0) out.push({ kind: 'heading', label: 'Recent' }, ...recent.map(row));
    if (out.length === 0) out.push({ kind: 'empty', label: 'Type to search.' });
    return out;
  }
  const out: RelationEntry[] = allowed
    .filter((c) => fold(c.title).includes(q))
    .slice(0, MATCH_COUNT)
    .map(row);
  for (const t of request.creatable ?? [])
    out.push({
      kind: 'create',
      type: t.type,
      title: query.trim(),
      label: `Create ‘${query.trim()}’ as ${t.label.toLowerCase()}`,
    });
  if (out.length === 0) out.push({ kind: 'empty', label: 'Type to search.' });
  return out;
}

function actionable(entry: RelationEntry): boolean {
  return entry.kind === 'record' || entry.kind === 'clear' || entry.kind === 'create';
}

interface Props {
  request: RelationRequest;
  candidates: readonly RelationCandidate[];
  fold: (text: string) => string;
  initialQuery?: string;
  close: () => void;
}

export function RelationPicker({ request, candidates, fold, initialQuery = '', close }: Props) {
  const [query, setQuery] = useState(initialQuery);
  const [selected, setSelected] = useState<readonly string[]>(request.selected);
  const [active, setActive] = useState(0);
  const field = useRef<HTMLInputElement>(null);
  useLayoutEffect(() => {
    field.current?.focus();
  }, []);

  const entries = relationEntries(candidates, { ...request, selected }, query, fold);
  const choices = entries.map((e, i) => (actionable(e) ? i : -1)).filter((i) => i >= 0);
  const current = choices.length === 0 ? -1 : (choices[Math.min(active, choices.length - 1)] ?? -1);

  const pick = (id: string | null) => {
    if (request.many === true && id !== null) {
      setSelected((s) => (s.includes(id) ? s.filter((x) => x !== id) : [...s, id]));
      setQuery('');
      request.onpick(id);
      return;
    }
    close();
    request.onpick(id);
  };
  const take = (entry: RelationEntry | undefined) => {
    if (entry === undefined) return;
    if (entry.kind === 'record') pick(entry.id);
    else if (entry.kind === 'clear') pick(null);
    else if (entry.kind === 'create' && request.oncreate !== undefined)
      void request.oncreate(entry.type, entry.title).then((id) => {
        if (id !== null) pick(id);
      });
  };

  const onKey = (event: KeyboardEvent) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      if (choices.length === 0) return;
      const at = Math.max(0, choices.indexOf(current));
      setActive((at + (event.key === 'ArrowDown' ? 1 : -1) + choices.length) % choices.length);
    } else if (event.key === 'Enter') {
      event.preventDefault();
      take(entries[current]);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      close();
    }
  };

  return (
    <div className="options-picker relation-picker" onKeyDown={onKey}>
      <input
        ref={field}
        className="input"
        type="text"
        aria-label={request.label}
        placeholder={`${request.label}…`}
        value={query}
        onChange={(event) => {
          setQuery(event.target.value);
          setActive(0);
        }}
      />
      <div role="listbox" aria-label={request.label} aria-multiselectable={request.many === true ? true : undefined}>
        {entries.map((entry, index) => {
          if (entry.kind === 'heading')
            return (
              <div key={`h-${entry.label}`} className="menu-group" role="presentation">
                {entry.label}
              </div>
            );
          if (entry.kind === 'empty')
            return (
              <div key="empty" className="menu-empty" role="presentation">
                {entry.label}
              </div>
            );
          const label = entry.kind === 'record' ? entry.title : entry.label;
          return (
            <div
              key={entry.kind === 'record' ? `r-${entry.id}` : `${entry.kind}-${label}`}
              role="option"
              className="menu-item"
              aria-selected={entry.kind === 'record' ? entry.selected : false}
              data-active={index === current ? '' : undefined}
              onPointerMove={() => {
                const at = choices.indexOf(index);
                if (at >= 0 && index !== current) setActive(at);
              }}
              onClick={() => {
                take(entry);
              }}
            >
              <span className="menu-label">{label}</span>
              <span className="menu-check" aria-hidden="true">
                {entry.kind === 'record' && entry.selected ? <Icon name="check" /> : null}
              </span>
            </div>
          );
        })}
      </div>
    </div>
  );
}
