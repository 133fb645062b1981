// The shapes of the Todos page's commands: a view's groups (or board
// columns), the navigation, and what drops and moves turn into.

import type { Failure, Success } from './types.ts';

export type TodosViewKind = 'all' | 'today' | 'upcoming' | 'anytime' | 'done' | 'project' | 'place';
export type TodosGrouping = 'project' | 'day' | 'status' | 'none';
export type TodosSort = 'manual' | 'when' | 'deadline' | 'created' | 'title';

/** Which view, on which day, grouped and sorted how. */
export interface TodosPageQuery {
  view: TodosViewKind;
  /** The project or place of those views: its id, or the slug of its route. */
  record?: string;
  today: string;
  now?: string;
  /** Omitted: the view's default (done is always by completion day). */
  group?: TodosGrouping;
  sort?: TodosSort;
  desc?: boolean;
  /** The board: the four status columns, empty ones kept. */
  layout?: 'list' | 'board';
  /** The filter text of the address; with it (or a search) the answer carries the filter's chips and counts. */
  f?: string;
  /** The search; only todos whose folded title holds it are listed. */
  search?: string;
}

export interface TodosGroup {
  key: string;
  label: string;
  ids: string[];
  /** `status:<s>`, `done`, `project:<id>` (empty for none), `day:<D>`, `nodate` or `keep:<key>` (reorder only). */
  drop: string;
  count: number;
  /** "3 · last 7 days" on the Done group. */
  countText?: string;
  /** Overdue. */
  danger?: true;
  /** Collapsed by default. */
  collapsed?: true;
  /** Behind "Show older". */
  older?: true;
  /** The view of a project or place group. */
  link?: string;
  /** A board column's text when it holds nothing. */
  empty?: string;
}

export type TodosPageResponse = Success<{ groups: TodosGroup[] }> | Failure;

export interface TodosNavView {
  key: 'all' | 'today' | 'upcoming' | 'anytime' | 'done';
  label: string;
  icon: string;
  route: string;
  /** Open todos; none for Done. */
  count?: number;
  overdue: boolean;
}

export interface TodosNavContext {
  id: string;
  /** `p:<id>` or `at:<id>`. */
  key: string;
  title: string;
  slug: string;
  color: string;
  route: string;
  /** Projects only: "Active", "Paused" or "Done". */
  status?: string;
  count: number;
  overdue: boolean;
}

export type TodosNavResponse =
  | Success<{
      views: TodosNavView[];
      projects: { active: TodosNavContext[]; paused: TodosNavContext[]; done: TodosNavContext[] };
      places: TodosNavContext[];
    }>
  | Failure;

/** The flat view of a todo, as `todo.view` gives it. */
export interface TodoViewValue {
  id: string;
  type: 'todo';
  slug: string;
  text: string;
  done: string | null;
  status: string;
  rank?: string;
  deadline?: string;
  repeat?: string;
  project?: string;
  context?: string;
  people: string[];
  about?: string;
  day?: string;
  time?: string;
  duration?: number;
  /** A fixed moment, or an offset in minutes. */
  reminder?: string | number;
  fired?: string;
  snoozed?: string;
  accept?: boolean;
  created: string;
  updated: string;
  archived: string | null;
  [field: string]: unknown;
}

export type TodosViewsResponse = Success<{ values: (TodoViewValue | null)[] }> | Failure;

export interface OpStep {
  name: string;
  args: Record<string, unknown>;
}

export interface TodosDropRequest {
  /** In selection order. */
  ids: readonly string[];
  /** A group's drop key, or `nav:today`, `nav:anytime`, `nav:p:<id>` (other `nav:` entries refuse). */
  drop: string;
  after?: string | null;
  before?: string | null;
  /** The group the todos were dragged from (a reorder-only group takes only its own). */
  from?: string;
  today: string;
  now: string;
}

/** The operations to run (none: nothing happens), the hover label and the toast for two or more. */
export type TodosDropResponse =
  Success<{ ops: OpStep[]; label: string | null; done: string | null }> | Success<{ refused: string }> | Failure;

export type TodosMoveResponse = Success<{ ops: OpStep[] }> | Failure;

/** A bulk action of the Todos page's selection. */
export type TodosBulkAction = 'done' | 'day' | 'status' | 'project' | 'delete';

export interface TodosBulkRequest {
  action: TodosBulkAction;
  /** In selection order. */
  ids: readonly string[];
  /** The picked value: a Day or null (day), a status (status), a project id or null (project). Absent: not picked yet. */
  value?: string | null;
  offline?: boolean;
  now: string;
}

/** The operations and done text, the value still to pick, or why the action is unavailable. */
export type TodosBulkResponse =
  | Success<{ ops: OpStep[]; done: string }>
  | Success<{ pick: 'day' | 'status' | 'project' }>
  | Success<{ disabled: string }>
  | Failure;

export interface TodosTarget {
  group: 'Status' | 'Projects' | 'When';
  label: string;
  drop: string;
  refused?: string;
}

export type TodosTargetsResponse = Success<{ targets: TodosTarget[] }> | Failure;
