// What the Todos page reads from the core: a view's groups, the counts the
// navigation shows, and the todos of the rows in sight. Every answer is read
// defensively: a refusal reads as nothing, so the page still draws.

import type { CoreClient } from '../../core/client.ts';
import type { TodosPageQuery } from '../../core/todosPage.ts';
import { narrowingOf, sameNarrowing, type Narrowing } from './filters/filterData.ts';
import type { TodoView } from './row/todoView.ts';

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

export type PageAnswer =
  | {
      readonly ok: true;
      readonly groups: readonly TodoGroup[];
      /** The filter's chips and counts, when the query carried a filter or a search. */
      readonly narrowing: Narrowing | null;
    }
  | { readonly ok: false; readonly message: string };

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

function sameIds(a: readonly string[], b: readonly string[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function sameGroup(a: TodoGroup, b: TodoGroup): boolean {
  return (
    a.key === b.key &&
    a.label === b.label &&
    a.drop === b.drop &&
    a.count === b.count &&
    a.countText === b.countText &&
    a.danger === b.danger &&
    a.collapsed === b.collapsed &&
    a.link === b.link &&
    a.older === b.older &&
    sameIds(a.ids, b.ids)
  );
}

/**
 * The view's groups (`todos.page`). With the previous answer, a group equal
 * to the one of the same key keeps that object, and when none changed the
 * previous list itself comes back, so memoised groups, entries and rows see
 * nothing new after a change that left the view as it was.
 */
export function readPage(core: Core, query: TodosPageQuery, previous?: PageAnswer): PageAnswer {
  const answer = core.call({ cmd: 'todos.page', ...query });
  if (!answer.ok) return { ok: false, message: answer.error.message };
  const raw = (answer as { groups?: unknown }).groups;
  const read = Array.isArray(raw) ? raw.map(groupOf).filter((g): g is TodoGroup => g !== null) : [];
  const narrowing = narrowingOf(answer);
  if (previous?.ok !== true) return { ok: true, groups: read, narrowing };
  const before = new Map(previous.groups.map((g) => [g.key, g]));
  const groups = read.map((g) => {
    const old = before.get(g.key);
    return old !== undefined && sameGroup(old, g) ? old : g;
  });
  const sameGroups = groups.length === previous.groups.length && groups.every((g, i) => g === previous.groups[i]);
  if (sameGroups && sameNarrowing(narrowing, previous.narrowing)) return previous;
  return { ok: true, groups: sameGroups ? previous.groups : groups, narrowing };
}

/** Reads a view's groups again and again, each time with the previous answer (see readPage). */
export class PageReader {
  private last: PageAnswer | undefined;

  constructor(private readonly core: Core) {}

  read(query: TodosPageQuery): PageAnswer {
    this.last = readPage(this.core, query, this.last);
    return this.last;
  }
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
  return { count: c.count, overdue: c.overdue === true };
}

function entriesOf(raw: unknown): unknown[] {
  return Array.isArray(raw) ? raw : [];
}

/**
 * The counts of the fixed views and of every project and place, by view key
 * (`todos.nav`); empty when the core refuses.
 */
export function readCounts(core: Core, today: string): ReadonlyMap<string, ViewCount> {
  const out = new Map<string, ViewCount>();
  const answer = core.call({ cmd: 'todos.nav', today });
  if (!answer.ok) return out;
  const nav = answer as { views?: unknown; projects?: Record<string, unknown>; places?: unknown };
  const all = [
    ...entriesOf(nav.views),
    ...entriesOf(nav.projects?.active),
    ...entriesOf(nav.projects?.paused),
    ...entriesOf(nav.projects?.done),
    ...entriesOf(nav.places),
  ];
  for (const entry of all) {
    const key = str((entry as { key?: unknown } | null)?.key);
    const count = countOf(entry);
    if (key !== '' && count !== null) out.set(key, count);
  }
  return out;
}

/** A todo as the core answers it, for the rows and cards. */
export type TodoValue = TodoView;

function todoOf(raw: unknown): TodoValue | null {
  if (typeof raw !== 'object' || raw === null) return null;
  return typeof (raw as { id?: unknown }).id === 'string' ? (raw as TodoValue) : null;
}

/** The todos of the given ids, by id, in one call; an id that names no todo is left out. */
export function readTodos(core: Core, ids: readonly string[], today: string): Map<string, TodoValue> {
  const out = new Map<string, TodoValue>();
  if (ids.length === 0) return out;
  const answer = core.call({ cmd: 'todos.views', ids, today });
  if (!answer.ok) return out;
  for (const item of entriesOf((answer as { values?: unknown }).values)) {
    const todo = todoOf(item);
    if (todo !== null) out.set(todo.id, todo);
  }
  return out;
}

/**
 * The todos read for the rows drawn, kept for one state of the vault and one
 * day: rows scrolled back into view are not read again, and a change of the
 * state forgets them all.
 */
export class TodoCache {
  private todos = new Map<string, TodoValue>();
  /** The todos read for the previous state: one read again unchanged keeps its object, so its row is not drawn again. */
  private previous = new Map<string, { todo: TodoValue; json: string }>();
  private readonly json = new Map<string, string>();
  private state: unknown = null;
  private today = '';

  constructor(private readonly core: Core) {}

  /** Starts over when the state or the day is not the one the todos were read for. */
  sync(state: unknown, today: string): void {
    if (state === this.state && today === this.today) return;
    const sameDay = today === this.today;
    this.previous = new Map();
    if (sameDay) for (const [id, todo] of this.todos) this.previous.set(id, { todo, json: this.json.get(id) ?? '' });
    this.state = state;
    this.today = today;
    this.todos = new Map();
    this.json.clear();
  }

  get(id: string): TodoValue | undefined {
    return this.todos.get(id);
  }

  /** Reads the todos of the ids not read yet, in one call. */
  prefetch(ids: readonly string[]): void {
    const missing = ids.filter((id) => !this.todos.has(id));
    if (missing.length === 0) return;
    for (const [id, todo] of readTodos(this.core, missing, this.today)) {
      const json = JSON.stringify(todo);
      const before = this.previous.get(id);
      this.todos.set(id, before?.json === json ? before.todo : todo);
      this.json.set(id, json);
    }
  }
}
