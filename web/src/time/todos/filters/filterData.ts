// What the filter bar reads from the core: the chips and counts of a narrowed
// page, the field table, the quick filters, edits of the filter text, and the
// "Between…" reader. The bar never writes filter text itself: every change is
// an edit the core applies. Answers are read defensively; a refusal reads as
// nothing, so the bar still draws.

import type { CoreClient } from '../../../core/client.ts';
import type { TodosPageQuery } from '../../../core/todosPage.ts';

type Core = Pick<CoreClient, 'call'>;

/** One clause of the filter as the bar shows it. */
export interface FilterChip {
  /** The clause's place in the filter (what "remove" names). */
  readonly index: number;
  /** The clause as written in the address. */
  readonly text: string;
  readonly unknown: boolean;
  readonly key: string;
  readonly label: string;
  readonly op: string;
  readonly values: string;
  /** The whole chip text: "Status is Waiting". */
  readonly shown: string;
  readonly negated: boolean;
  /** The clause's values as written ("waiting", "none", "this-week.."). */
  readonly raw: readonly string[];
  /** The clause of the quick filter that is on: shown as that, not as a chip. */
  readonly quick: boolean;
}

/** What a narrowed page answer says about its filter and search. */
export interface Narrowing {
  readonly matched: number;
  readonly total: number;
  readonly chips: readonly FilterChip[];
  readonly tooLong: boolean;
  /** The valid clauses. */
  readonly count: number;
  /** The quick filter that is on, or -1. */
  readonly quick: number;
}

export const NO_NARROWING: Narrowing = { matched: 0, total: 0, chips: [], tooLong: false, count: 0, quick: -1 };

const str = (v: unknown): string => (typeof v === 'string' ? v : '');
const num = (v: unknown, fallback = 0): number => (typeof v === 'number' ? v : fallback);
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
const obj = (v: unknown): Record<string, unknown> =>
  typeof v === 'object' && v !== null ? (v as Record<string, unknown>) : {};

function chipOf(raw: unknown): FilterChip {
  const c = obj(raw);
  return {
    index: num(c.index),
    text: str(c.text),
    unknown: c.unknown === true,
    key: str(c.key),
    label: str(c.label),
    op: str(c.op),
    values: str(c.values),
    shown: str(c.shown),
    negated: c.negated === true,
    raw: list(c.raw).map(str),
    quick: c.quick === true,
  };
}

/** The narrowing of a `todos.page` answer that was asked with `f` or `search`; null without one. */
export function narrowingOf(answer: unknown): Narrowing | null {
  const a = obj(answer);
  if (typeof a.matched !== 'number') return null;
  const filter = obj(a.filter);
  return {
    matched: a.matched,
    total: num(a.total),
    chips: list(filter.clauses).map(chipOf),
    tooLong: filter.tooLong === true,
    count: num(filter.count),
    quick: num(filter.quick, -1),
  };
}

export function sameNarrowing(a: Narrowing | null, b: Narrowing | null): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

export interface QuickFilter {
  readonly label: string;
  readonly on: boolean;
  readonly count: number;
  /** The filter text pressing it gives. */
  readonly f: string;
}

/** The page's quick filters with their counts (`todos.quick`); empty when refused. */
export function readQuick(core: Core, query: TodosPageQuery & { f: string; search: string }): QuickFilter[] {
  const answer = core.call({ ...query, cmd: 'todos.quick' });
  if (!answer.ok) return [];
  return list((answer as { quick?: unknown }).quick).map((raw) => {
    const q = obj(raw);
    return { label: str(q.label), on: q.on === true, count: num(q.count), f: str(q.f) };
  });
}

export type FieldKind = 'select' | 'ref' | 'multi' | 'date' | 'number' | 'money' | 'bool' | 'text';

export interface ListField {
  readonly key: string;
  readonly label: string;
  readonly kind: FieldKind;
  readonly options: readonly { readonly value: string; readonly label: string }[];
}

export interface DatePreset {
  readonly value: string;
  readonly label: string;
  /** The span ("2. – 8. 3."), "" for one day. */
  readonly hint: string;
}

export interface FieldTable {
  readonly fields: readonly ListField[];
  readonly presets: readonly DatePreset[];
}

/** The Todos page's fields with their options, and the date presets (`list.fields`). */
export function readFields(core: Core, today: string): FieldTable {
  const answer = core.call({ cmd: 'list.fields', list: 'todos', today });
  if (!answer.ok) return { fields: [], presets: [] };
  const a = answer as { fields?: unknown; presets?: unknown };
  return {
    fields: list(a.fields).map((raw) => {
      const f = obj(raw);
      return {
        key: str(f.key),
        label: str(f.label),
        kind: str(f.kind) as FieldKind,
        options: list(f.options).map((o) => ({ value: str(obj(o).value), label: str(obj(o).label) })),
      };
    }),
    presets: list(a.presets).map((raw) => {
      const p = obj(raw);
      return { value: str(p.value), label: str(p.label), hint: str(p.hint) };
    }),
  };
}

export type FilterEdit =
  | { op: 'toggle'; key: string; value: string }
  | { op: 'flip'; key: string }
  | { op: 'set'; key: string; values: string[]; negated?: boolean }
  | { op: 'remove'; index: number }
  | { op: 'quick'; index: number };

/** The filter text after an edit (`list.filter.edit`); null when the core refuses. */
export function editFilter(core: Core, f: string, today: string, edit: FilterEdit): string | null {
  const answer = core.call({ cmd: 'list.filter.edit', list: 'todos', f, today, edit });
  if (!answer.ok) return null;
  return str((answer as { f?: unknown }).f);
}

/** A "From – to" text as a span value, or the message to show again. */
export function readBetween(core: Core, text: string, today: string): { value: string } | { error: string } {
  const answer = core.call({ cmd: 'list.between', text, today });
  if (!answer.ok) return { error: answer.error.message };
  return { value: str((answer as { value?: unknown }).value) };
}

/** A number or money dialog's text as a filter value; null when unreadable. */
export function readAmount(core: Core, text: string, money: boolean): string | null {
  const answer = core.call({ cmd: 'list.amount', text, money });
  if (!answer.ok) return null;
  const value = (answer as { value?: unknown }).value;
  return typeof value === 'string' ? value : null;
}
