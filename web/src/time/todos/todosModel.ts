// The Todos page's own rules, pure: which view an address names and what the
// page says when it names nothing, the view's layout, grouping and sort from
// the address and the stored preferences, the quick-add defaults, the empty
// states, and where the view navigation column sits. The core computes what a
// view holds; this file only decides how the page asks and what it shows.

import type { TodosPageQuery } from '../../core/todosPage.ts';
import type { RouteParams } from '../../shell/location.ts';

export type FixedView = 'all' | 'today' | 'upcoming' | 'anytime' | 'done';
export type ViewKind = FixedView | 'project' | 'place';

export const FIXED_VIEWS: readonly FixedView[] = ['all', 'today', 'upcoming', 'anytime', 'done'];

export const VIEW_LABELS: Readonly<Record<FixedView, string>> = {
  all: 'All',
  today: 'Today',
  upcoming: 'Upcoming',
  anytime: 'Anytime',
  done: 'Done',
};

export const VIEW_ICONS: Readonly<Record<FixedView, string>> = {
  all: 'list-todo',
  today: 'sun',
  upcoming: 'calendar',
  anytime: 'circle-dashed',
  done: 'check',
};

/** What the page needs of a project or place record. */
export interface ContextRecord {
  readonly id: string;
  readonly type: string;
  readonly slug: string;
  readonly title: string;
  readonly color?: string;
  /** Projects: "Active", "Paused" or "Done". */
  readonly status?: string;
  /** Places: their kind. */
  readonly kind?: string;
  readonly client?: string | null;
  readonly archived?: unknown;
}

/** One view as the page shows it. */
export interface TodosViewRef {
  readonly kind: ViewKind;
  /** `all`…`done`, `p:` and the project id, or `at:` and the place id. */
  readonly key: string;
  readonly label: string;
  /** The project or place of a context view. */
  readonly record?: ContextRecord;
}

/** What an address resolves to: the view, a todo to focus, the notice to show. */
export interface ResolvedRoute {
  readonly view: TodosViewRef;
  readonly focus?: string;
  readonly notice?: string;
  /** The address to replace the current one with (a todo that no longer exists). */
  readonly replace?: string;
}

/** What route resolution asks of the vault. */
export interface RouteLookup {
  /** A project or place that is not archived, by type and slug. */
  contextBySlug(type: 'project' | 'place', slug: string): ContextRecord | null;
  /** Whether the todo exists, and whether it is done; null when it does not exist. */
  todo(id: string): { readonly done: boolean } | null;
}

export const TODO_GONE_NOTICE = 'That todo no longer exists. Showing all todos.';

export function missingContextNotice(type: 'project' | 'place', slug: string): string {
  return `There's no ${type} ‘${slug}’. Showing all todos.`;
}

export function fixedView(kind: FixedView): TodosViewRef {
  return { kind, key: kind, label: VIEW_LABELS[kind] };
}

export function contextView(record: ContextRecord): TodosViewRef {
  const project = record.type === 'project';
  return {
    kind: project ? 'project' : 'place',
    key: `${project ? 'p' : 'at'}:${record.id}`,
    label: record.title,
    record,
  };
}

/** The ids an address segment may name: a todo's id is its kind and the segment. */
export function todoIdsOf(segment: string): string[] {
  return [`todo:${segment}`, `item:${segment}`];
}

/** The view, focus and notice of the page's route parameters. */
export function resolveRoute(params: RouteParams, lookup: RouteLookup): ResolvedRoute {
  const view = params.view ?? 'all';
  if (view === 'project' || view === 'place') {
    const slug = params.slug ?? '';
    const found = lookup.contextBySlug(view, slug);
    if (found === null) return { view: fixedView('all'), notice: missingContextNotice(view, slug) };
    return { view: contextView(found) };
  }
  if (params.todo !== undefined) {
    for (const id of todoIdsOf(params.todo)) {
      const todo = lookup.todo(id);
      if (todo !== null) return { view: fixedView(todo.done ? 'done' : 'all'), focus: id };
    }
    return { view: fixedView('all'), notice: TODO_GONE_NOTICE, replace: '#/todos' };
  }
  return { view: fixedView((FIXED_VIEWS as readonly string[]).includes(view) ? (view as FixedView) : 'all') };
}

/** The address of a view. */
export function viewHash(view: TodosViewRef): string {
  switch (view.kind) {
    case 'all':
      return '#/todos';
    case 'project':
      return `#/todos/p/${encodeURIComponent(view.record?.slug ?? '')}`;
    case 'place':
      return `#/todos/at/${encodeURIComponent(view.record?.slug ?? '')}`;
    default:
      return `#/todos/${view.kind}`;
  }
}

// ---- layout, grouping, sort ---------------------------------------------------

export type Layout = 'list' | 'board';
export type Grouping = 'project' | 'day' | 'status' | 'none' | 'completed';

/** The groupings offered in the list, in their order. */
export const LIST_GROUPINGS: readonly { readonly key: Grouping; readonly label: string }[] = [
  { key: 'project', label: 'Project' },
  { key: 'day', label: 'Day' },
  { key: 'status', label: 'Status' },
  { key: 'none', label: 'None' },
];

const GROUPING_LABELS: Readonly<Record<Grouping, string>> = {
  project: 'Project',
  day: 'Day',
  status: 'Status',
  none: 'None',
  completed: 'Completed',
};

export function groupingLabel(grouping: Grouping): string {
  return GROUPING_LABELS[grouping];
}

const DEFAULT_GROUPING: Readonly<Record<ViewKind, Grouping>> = {
  all: 'project',
  today: 'day',
  upcoming: 'day',
  anytime: 'project',
  done: 'completed',
  project: 'status',
  place: 'status',
};

function isListGrouping(value: unknown): value is Grouping {
  return typeof value === 'string' && LIST_GROUPINGS.some((g) => g.key === value);
}

function entryOf(map: unknown, key: string): unknown {
  if (typeof map !== 'object' || map === null) return undefined;
  return (map as Record<string, unknown>)[key];
}

/**
 * The list's grouping: the address's `g` when it names one, else the stored
 * grouping of the view, else the kind's default. Done always groups by the
 * day of completion.
 */
export function groupingOf(view: TodosViewRef, queryGroup: string | null, stored: unknown): Grouping {
  if (view.kind === 'done') return 'completed';
  if (isListGrouping(queryGroup)) return queryGroup;
  const saved = entryOf(stored, view.key);
  if (isListGrouping(saved)) return saved;
  return DEFAULT_GROUPING[view.kind];
}

/** The layout: the list on Done and on phones, else the stored one, the list by default. */
export function layoutOf(view: TodosViewRef, stored: unknown, phone: boolean): Layout {
  if (view.kind === 'done' || phone) return 'list';
  return entryOf(stored, view.key) === 'board' ? 'board' : 'list';
}

export type SortField = 'manual' | 'when' | 'deadline' | 'created' | 'title';

export const SORTS: readonly { readonly key: SortField; readonly label: string }[] = [
  { key: 'manual', label: 'Manual' },
  { key: 'when', label: 'When' },
  { key: 'deadline', label: 'Deadline' },
  { key: 'created', label: 'Created' },
  { key: 'title', label: 'Title' },
];

export interface Sort {
  readonly field: SortField;
  readonly desc: boolean;
}

/** The address's `s`: a sort field, `-` in front for descending; Manual otherwise. */
export function sortOf(query: string | null): Sort {
  const desc = query?.startsWith('-') === true;
  const field = desc ? query.slice(1) : (query ?? '');
  const known = SORTS.find((s) => s.key === field);
  if (known === undefined || known.key === 'manual') return { field: 'manual', desc: false };
  return { field: known.key, desc };
}

/** The `s` that names a sort; null for Manual, which the address leaves out. */
export function sortParam(sort: Sort): string | null {
  if (sort.field === 'manual') return null;
  return sort.desc ? `-${sort.field}` : sort.field;
}

/** What the core is asked for a view: its kind, record, day, grouping, sort and layout. */
export function pageQuery(
  view: TodosViewRef,
  today: string,
  now: string,
  grouping: Grouping,
  sort: Sort,
  layout: Layout,
): TodosPageQuery {
  const group = layout === 'board' ? 'status' : grouping;
  return {
    view: view.kind,
    ...(view.record === undefined ? {} : { record: view.record.id }),
    today,
    now,
    // Done groups by the day of completion, which the core knows as its default.
    ...(group === 'completed' ? {} : { group }),
    sort: sort.field,
    desc: sort.desc,
    layout,
  };
}

// ---- quick add and empty states ------------------------------------------------

export interface QuickAddSetup {
  readonly placeholder: string;
  /** What a todo added here starts with. */
  readonly defaults: Readonly<Record<string, unknown>>;
}

/** The quick-add field of a view; null on Done, which has none. */
export function quickAddOf(view: TodosViewRef, today: string, tomorrow: string): QuickAddSetup | null {
  switch (view.kind) {
    case 'done':
      return null;
    case 'today':
      return { placeholder: 'Add a todo for today…', defaults: { day: today } };
    case 'upcoming':
      return { placeholder: 'Add a todo for tomorrow…', defaults: { day: tomorrow } };
    case 'project':
      return { placeholder: `Add a todo to ${view.label}…`, defaults: { context: view.record?.id } };
    case 'place':
      return { placeholder: `Add a todo for ${view.label}…`, defaults: { context: view.record?.id } };
    default:
      return { placeholder: 'Add a todo…', defaults: {} };
  }
}

export type EmptyAction =
  { readonly label: string; readonly href: string } | { readonly label: string; readonly add: true };

export interface EmptyText {
  readonly text: string;
  readonly action: EmptyAction | null;
}

const ADD_ONE: EmptyAction = { label: 'Add one', add: true };

export function emptyStateOf(view: TodosViewRef): EmptyText {
  switch (view.kind) {
    case 'all':
      return { text: 'No open todos.', action: ADD_ONE };
    case 'today':
      return {
        text: 'Nothing for today.',
        action: { label: 'Pick something from Anytime ›', href: '#/todos/anytime' },
      };
    case 'upcoming':
      return { text: 'Nothing planned ahead.', action: { label: 'Anytime ›', href: '#/todos/anytime' } };
    case 'anytime':
      return { text: 'Every todo has a day.', action: { label: 'All todos ›', href: '#/todos' } };
    case 'done':
      return { text: 'Nothing done yet.', action: null };
    case 'project':
      return { text: `No open todos in ${view.label}.`, action: ADD_ONE };
    case 'place':
      return { text: `No open todos for ${view.label}.`, action: ADD_ONE };
  }
}

// ---- the board -----------------------------------------------------------------

export const BOARD_EMPTY: Readonly<Record<string, string>> = {
  todo: 'Nothing to do',
  doing: 'Nothing in progress',
  waiting: 'Nothing waiting',
};

/** The key under `collapsed` of a view's board Done column. */
export function boardDoneKey(view: TodosViewRef): string {
  return `${view.key}:board.done`;
}

/** Whether a group or column is collapsed: the stored flag, else its default (the Done group and column start collapsed). */
export function isCollapsed(stored: unknown, key: string, byDefault: boolean): boolean {
  const flag = entryOf(stored, key);
  return typeof flag === 'boolean' ? flag : byDefault;
}

// ---- the view navigation column ------------------------------------------------

export const NAV_MIN = 180;
export const NAV_MAX = 360;
export const NAV_DEFAULT = 232;
/** The width the page keeps beside a docked column. */
export const PAGE_KEEP = 480;
export const WIDE_WINDOW = 1000;

export type NavMode = 'docked' | 'floating' | 'hidden';

/** Where the column sits: hidden on phones, floating over narrow windows, else a side column. */
export function navModeOf(windowWidth: number, navWidth: number, phone: boolean): NavMode {
  if (phone) return 'hidden';
  if (windowWidth < WIDE_WINDOW || windowWidth - navWidth < PAGE_KEEP) return 'floating';
  return 'docked';
}

/** The column's width from the `panes` preference's `todosNav` entry. */
export function navWidthOf(panes: unknown): { width: number; collapsed: boolean } {
  const entry = entryOf(panes, 'todosNav');
  const size = entryOf(entry, 'size');
  const width =
    typeof size === 'number' && Number.isFinite(size) ? Math.min(NAV_MAX, Math.max(NAV_MIN, size)) : NAV_DEFAULT;
  return { width, collapsed: entryOf(entry, 'collapsed') === true };
}

/** Projects in the column's three parts and the places, each by title. */
export interface NavContexts {
  readonly active: readonly ContextRecord[];
  readonly paused: readonly ContextRecord[];
  readonly done: readonly ContextRecord[];
  readonly places: readonly ContextRecord[];
}

export function navContextsOf(
  records: readonly ContextRecord[],
  compare: (a: string, b: string) => number,
): NavContexts {
  const live = records.filter((r) => (r.type === 'project' || r.type === 'place') && (r.archived ?? null) === null);
  const byTitle = (list: ContextRecord[]) => list.sort((a, b) => compare(a.title, b.title));
  const projects = live.filter((r) => r.type === 'project');
  return {
    active: byTitle(projects.filter((p) => p.status !== 'Paused' && p.status !== 'Done')),
    paused: byTitle(projects.filter((p) => p.status === 'Paused')),
    done: byTitle(projects.filter((p) => p.status === 'Done')),
    places: byTitle(live.filter((r) => r.type === 'place')),
  };
}

/** The record colours, in their order, for the Colour… menu. */
export const RECORD_COLOURS = ['blue', 'plum', 'crimson', 'brown', 'teal', 'orange', 'amber', 'green', 'gray'] as const;

export function colourName(colour: string): string {
  return colour.charAt(0).toUpperCase() + colour.slice(1);
}

export const PROJECT_STATUSES = ['Active', 'Paused', 'Done'] as const;
