// What the Todos page reads from the core: a view's groups, the counts the
// navigation shows, and the todos of the rows in sight. Every answer is read
// defensively: a refusal reads as nothing, so the page still draws.

import type { CoreClient } from '../../core/client.ts';
import { FIXED_VIEWS } from './todosModel.ts';

type Core = Pick<CoreClient, 'call'>;

/** One group of a view, in the order the page shows them. */
export interface TodoGroup {
  readonly key: string;
  readonly label: string;
  readonly ids: readonly string[];
  /** What a drop on the group means (a drop key). */
  readonly drop: string;
  readonly count: number;
  /** The count as shown, e.g. "3 · last 7 days". */
  readonly countText: string;
  /** Drawn in the danger colour (Overdue). */
  readonly danger: boolean;
  /** Whether the group starts collapsed. */
  readonly collapsed: boolean;
  /** The address the label links to (a project's or place's view). */
  readonly link: string | null;
  /** Hidden behind "Show older" until asked for. */
  readonly older: boolean;
}

export type PageAnswer = { readonly ok: true; readonly groups: readonly TodoGroup[] } | { readonly ok: false; readonly message: string };

function str(value: unknown, fallback = ''): string {
  return typeof value === 'string' ? value : fallback;
}

function groupOf(raw: unknown): TodoGroup | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const g = raw as Record<string, unknown>;
  const ids = Array.isArray(g.ids) ? g.ids.filter((id): id is string => typeof id === 'string') : [];
  const count = typeof g.count === 'number' ? g.count : ids.length;
  return {
    key: str(g.key),
    label: str(g.label),
    ids,
    drop: str(g.drop),
    count,
    countText: str(g.countText, String(count)),
    danger: g.danger === true,
    collapsed: g.collapsed === true,
    link: typeof g.link === 'string' ? g.link : null,
    older: g.older === true,
  };
}

export function readPage(core: Core, request: Record<string, unknown>): PageAnswer {
  const answer = core.call(request);
  if (!answer.ok) return { ok: false, message: answer.error.message };
  const raw = (answer as { groups?: unknown }).groups;
  const groups = Array.isArray(raw) ? raw.map(groupOf).filter((g): g is TodoGroup => g !== null) : [];
  return { ok: true, groups };
}

/** A view's count in the navigation: its open todos and whether one is overdue. */
export interface ViewCount {
  readonly count: number;
  readonly overdue: boolean;
}

function countOf(raw: unknown): ViewCount | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const c = raw as Record<string, unknown>;
  if (typeof c.count !== 'number') return null;
  return { count: c.count, overdue: c.overdue === true || c.danger === true };
}

/**
 * The counts of the fixed views and of every project and place, by view key.
 * Read from `todos.nav`; a core without it counts each fixed view's open rows.
 */
export function readCounts(core: Core, today: string, now: string): ReadonlyMap<string, ViewCount> {
  const out = new Map<string, ViewCount>();
  const answer = core.call({ cmd: 'todos.nav', today, now });
  if (answer.ok) {
    const raw = (answer as { views?: unknown; counts?: unknown }).views ?? (answer as { counts?: unknown }).counts;
    const entries: [string, unknown][] = Array.isArray(raw)
      ? raw.map((v) => [str((v as { key?: unknown } | null)?.key), v] as [string, unknown])
      : typeof raw === 'object' && raw !== null
        ? Object.entries(raw)
        : [];
    for (const [key, value] of entries) {
      const count = countOf(value);
      if (key !== '' && count !== null) out.set(key, count);
    }
    if (out.size > 0) return out;
  }
  for (const view of FIXED_VIEWS) {
    if (view === 'done') continue;
    const page = readPage(core, { cmd: 'todos.page', view, today, now, group: 'none' });
    if (!page.ok) continue;
    const open = page.groups.filter((g) => g.drop !== 'done' && g.key !== 'done');
    out.set(view, {
      count: open.reduce((n, g) => n + g.ids.length, 0),
      overdue: open.some((g) => g.danger),
    });
  }
  return out;
}

/** The flat todo value the core answers for a todo. */
export interface TodoValue {
  readonly id: string;
  readonly text: string;
  readonly status: string;
  readonly done: string | null;
  readonly day: string | null;
  readonly time: string | null;
  readonly deadline: string | null;
  readonly repeat: string | null;
  readonly context: string | null;
  readonly updated: string;
  readonly [field: string]: unknown;
}

function todoOf(raw: unknown): TodoValue | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const t = raw as Record<string, unknown>;
  if (typeof t.id !== 'string') return null;
  const opt = (v: unknown) => (typeof v === 'string' ? v : null);
  return {
    ...t,
    id: t.id,
    text: str(t.text),
    status: str(t.status, 'todo'),
    done: opt(t.done),
    day: opt(t.day),
    time: opt(t.time),
    deadline: opt(t.deadline),
    repeat: opt(t.repeat),
    context: opt(t.context),
    updated: str(t.updated),
  };
}

/**
 * The todos of the given ids, by id, in one call to `todos.views`; a core
 * without it is asked one todo at a time.
 */
export function readTodos(core: Core, ids: readonly string[], today: string): Map<string, TodoValue> {
  const out = new Map<string, TodoValue>();
  if (ids.length === 0) return out;
  const answer = core.call({ cmd: 'todos.views', ids, today });
  if (answer.ok) {
    const raw = (answer as { views?: unknown; value?: unknown }).views ?? (answer as { value?: unknown }).value;
    if (Array.isArray(raw)) {
      for (const item of raw) {
        const todo = todoOf(item);
        if (todo !== null) out.set(todo.id, todo);
      }
      return out;
    }
  }
  for (const id of ids) {
    const one = core.call({ cmd: 'todo.view', id, today });
    if (!one.ok) continue;
    const todo = todoOf((one as { value?: unknown }).value);
    if (todo !== null) out.set(id, todo);
  }
  return out;
}
