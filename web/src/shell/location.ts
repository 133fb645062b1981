// The workspace's location: a hash route read into a location record, and the
// helpers that build hashes. Pure: today, the window's size class and the
// stored calendar view arrive as inputs, so the same hash always reads the
// same way for the same inputs.

/** YYYY-MM-DD. */
export type Day = string;

export type CalendarView = 'day' | 'week' | 'month';
export const CALENDAR_VIEWS: readonly CalendarView[] = ['day', 'week', 'month'];

export type RouteParams = Readonly<Record<string, string>>;
export type ObjectBase = 'projects' | 'places' | 'people' | 'invoices';

export type Route =
  | { readonly kind: 'page'; readonly page: string; readonly params: RouteParams }
  | { readonly kind: 'object'; readonly base: ObjectBase; readonly params: RouteParams }
  | { readonly kind: 'redirect'; readonly to: string }
  | { readonly kind: 'notfound' | 'business' | 'settings' | 'dev' };

/** The query of a location; a copy must be made to change it. */
export type QueryParams = Omit<URLSearchParams, 'append' | 'delete' | 'set' | 'sort'>;

export interface RouteLocation {
  /** "#" and the hash without its own leading "#". */
  readonly hash: string;
  /** The part before the first "?", or "/" when that is empty. */
  readonly path: string;
  readonly query: QueryParams;
  readonly route: Route;
}

export interface LocationContext {
  /** Today's day: where a calendar route without a usable day goes. */
  readonly today: Day;
  /** True on a window narrower than 761 px. */
  readonly phone: boolean;
  /** The stored `calendar.view` preference, as stored; ignored unless it names a view. */
  readonly calendarView?: unknown;
}

/** The Notes library: every document, unfiltered. */
export const LIBRARY_HASH = '#/notes?library=all';
export const DEFAULT_HASH = '#/inbox';

const TODO_VIEWS = new Set(['today', 'upcoming', 'anytime', 'done']);
const BARE_PAGES = new Set(['design-system', 'passwords', 'codes']);

function decodeSegment(segment: string): string {
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

const enc = encodeURIComponent;

// ---- days ------------------------------------------------------------------
// Proleptic Gregorian days of years 0000–9999, the same range the core's day
// arithmetic keeps to.

function dateOf(day: Day): Date | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day);
  if (m === null) return null;
  const [year, month, date] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const d = new Date(0);
  d.setUTCFullYear(year, month - 1, date);
  if (d.getUTCFullYear() !== year || d.getUTCMonth() !== month - 1 || d.getUTCDate() !== date) return null;
  return d;
}

function dayOf(d: Date): Day | null {
  const year = d.getUTCFullYear();
  if (year < 0 || year > 9999) return null;
  const pad = (n: number, width: number) => String(n).padStart(width, '0');
  return `${pad(year, 4)}-${pad(d.getUTCMonth() + 1, 2)}-${pad(d.getUTCDate(), 2)}`;
}

/** True for a real calendar day written YYYY-MM-DD. */
export function isDay(text: string): boolean {
  return dateOf(text) !== null;
}

/** The Monday of the day's week; null for a text that is not a day or a week that starts before year 0. */
export function weekStart(day: Day): Day | null {
  const d = dateOf(day);
  if (d === null) return null;
  d.setUTCDate(d.getUTCDate() - ((d.getUTCDay() + 6) % 7));
  return dayOf(d);
}

/** The key a calendar view shows `day` under: the day, its week's Monday, or its YYYY-MM. */
export function calendarKey(view: CalendarView, day: Day): string | null {
  if (!isDay(day)) return null;
  if (view === 'day') return day;
  if (view === 'week') return weekStart(day);
  return day.slice(0, 7);
}

/** The canonical hash of a calendar view showing `day`; null when `day` is not a day. */
export function calendarHash(view: CalendarView, day: Day): string | null {
  const key = calendarKey(view, day);
  return key === null ? null : `#/calendar/${view}/${key}`;
}

function isCalendarView(value: unknown): value is CalendarView {
  return value === 'day' || value === 'week' || value === 'month';
}

/** A date segment of a calendar hash as the day it stands for: a day, or a month's first day. */
function calendarDay(segment: string | undefined): Day | null {
  if (segment === undefined) return null;
  if (isDay(segment)) return segment;
  const m = /^(\d{4})-(\d{2})$/.exec(segment);
  if (m === null) return null;
  const month = Number(m[2]);
  return month >= 1 && month <= 12 ? `${segment}-01` : null;
}

// ---- hashes ----------------------------------------------------------------

/** The hash of a note. */
export function noteHash(slug: string): string {
  return `#/notes/${enc(slug)}`;
}

/** The hash of a notes folder by its id ("folder:" and the folder's key). */
export function folderHash(folderId: string): string {
  const key = folderId.startsWith('folder:') ? folderId.slice('folder:'.length) : folderId;
  return `#/notes/f/${enc(key)}`;
}

export type TodosView = 'all' | 'today' | 'upcoming' | 'anytime' | 'done';

/** The hash of a todo list: all, one of the fixed views, or a project's or place's todos by slug. */
export function todosHash(view: TodosView | { project: string } | { place: string } = 'all'): string {
  if (view === 'all') return '#/todos';
  if (typeof view === 'string') return `#/todos/${view}`;
  return 'project' in view ? `#/todos/p/${enc(view.project)}` : `#/todos/at/${enc(view.place)}`;
}

/** "#" and the path, with "?" and the query when the query is not empty. */
export function hashOf(path: string, query: QueryParams | string = ''): string {
  const text = query.toString();
  return `#${path}${text === '' ? '' : `?${text}`}`;
}

// ---- the grammar -------------------------------------------------------------

const page = (name: string, params: RouteParams = {}): Route => ({ kind: 'page', page: name, params });
const object = (base: ObjectBase, params: RouteParams): Route => ({ kind: 'object', base, params });
const redirect = (to: string): Route => ({ kind: 'redirect', to });
const NOTFOUND: Route = { kind: 'notfound' };

/** Params with the optional ones left out when absent. */
function present(params: Record<string, string | undefined>): RouteParams {
  const out: Record<string, string> = {};
  for (const [key, value] of Object.entries(params)) if (value !== undefined) out[key] = value;
  return out;
}

interface Parts {
  readonly hashPath: string;
  readonly path: string;
  readonly segments: readonly string[];
  readonly suffix: string;
}

function calendarRoute(parts: Parts, context: LocationContext): Route {
  const [, view, date, extra] = parts.segments;
  const { suffix } = parts;
  const to = (hash: string | null) => redirect((hash ?? DEFAULT_HASH) + suffix);
  if (!isCalendarView(view)) {
    const stored = context.calendarView;
    const fallback: CalendarView = isCalendarView(stored) ? stored : context.phone ? 'day' : 'week';
    return to(calendarHash(fallback, context.today));
  }
  const day = calendarDay(date);
  const canonical = day === null ? null : calendarHash(view, day);
  if (canonical === null) return to(calendarHash(view, context.today));
  if (extra !== undefined || parts.hashPath !== canonical) return to(canonical);
  return page('plan', { view, date: canonical.slice(`#/calendar/${view}/`.length) });
}

function todosRoute(parts: Parts): Route {
  const [, s2, s3, s4] = parts.segments;
  const { suffix } = parts;
  if (s2 === undefined) return parts.path === '/todos' ? page('todos', { view: 'all' }) : redirect(`#/todos${suffix}`);
  if (s2 === 'all') return redirect(`#/todos${suffix}`);
  if (TODO_VIEWS.has(s2)) return s3 === undefined ? page('todos', { view: s2 }) : redirect(`#/todos/${s2}${suffix}`);
  if (s2 === 'p' || s2 === 'at') {
    if (s3 === undefined) return redirect(`#/todos${suffix}`);
    if (s4 !== undefined) return redirect(`#/todos/${s2}/${enc(s3)}${suffix}`);
    return page('todos', { view: s2 === 'p' ? 'project' : 'place', slug: s3 });
  }
  if (s3 !== undefined) return redirect(`#/todos/${enc(s2)}${suffix}`);
  return page('todos', { view: 'all', todo: s2 });
}

function notesRoute(name: 'notes' | 'wiki', segments: readonly string[]): Route {
  const [, s2, s3, s4] = segments;
  if (s2 === undefined) return page(name);
  if (name === 'wiki' && s2 === 'f' && s3 === 'wiki-projects') return redirect('#/todos');
  if (s2 === 'f' && s3 !== undefined && s4 === undefined) return page(name, { folder: s3 });
  if (s3 !== undefined) return NOTFOUND;
  return page(name, { slug: s2 });
}

function invoicesRoute(segments: readonly string[]): Route {
  const [, s2, s3, s4] = segments;
  if (s2 === undefined) return page('invoices');
  if (s3 === undefined || s4 !== undefined) return NOTFOUND;
  if (s2 === 'draft') return object('invoices', { draft: s3 });
  if (/^\d{4}$/.test(s2) && /^\d{1,4}$/.test(s3)) return object('invoices', { year: s2, no: s3 });
  return NOTFOUND;
}

function routeOf(parts: Parts, context: LocationContext): Route {
  const { segments, suffix } = parts;
  const [s1, s2, s3, s4] = segments;
  /** A page that takes no segment after its name. */
  const only = (route: Route) => (s2 === undefined ? route : NOTFOUND);
  switch (s1) {
    case undefined:
      return redirect(DEFAULT_HASH);
    case 'inbox':
    case 'money':
    case 'time':
      return only(page(s1));
    case 'mail':
      return s3 === undefined ? page('mail', present({ thread: s2 })) : NOTFOUND;
    case 'plan':
      return redirect(`#/calendar${suffix}`);
    case 'calendar':
      return calendarRoute(parts, context);
    case 'todos':
      return todosRoute(parts);
    case 'notes':
    case 'wiki':
      return notesRoute(s1, segments);
    case 'projects':
      if (s2 === undefined) return redirect('#/todos');
      return s3 === undefined ? object('projects', { slug: s2 }) : NOTFOUND;
    case 'investments':
      return s3 === undefined ? page('investments', present({ slug: s2 })) : NOTFOUND;
    case 'invoices':
      return invoicesRoute(segments);
    case 'people':
      if (s2 === undefined) return page('people');
      return s3 === undefined ? object('people', { slug: s2 }) : NOTFOUND;
    case 'places':
      return s2 !== undefined && s3 === undefined ? object('places', { slug: s2 }) : NOTFOUND;
    case 'business':
      return context.phone ? { kind: 'business' } : redirect('#/money');
    case 'terminal':
      if (s4 !== undefined || (s3 !== undefined && s3 !== 'log')) return NOTFOUND;
      return page('terminal', present({ id: s2, log: s3 === 'log' ? '1' : undefined }));
    case 'drive':
      if (s2 === 'conflicts' && s3 === undefined) return page('drive', { view: 'conflicts' });
      return page('drive', present({ root: s2, path: s3 === undefined ? undefined : segments.slice(2).join('/') }));
    case 'settings':
      return only({ kind: 'settings' });
    case 'dev':
      return { kind: 'dev' };
    default:
      return BARE_PAGES.has(s1) ? only(page(s1)) : NOTFOUND;
  }
}

/**
 * Reads a hash (with or without its leading "#") into a location. The path is
 * split at "/", empty segments dropped and each segment percent-decoded; a
 * segment that does not decode stays as written.
 */
export function parseLocation(hash: string, context: LocationContext): RouteLocation {
  const raw = hash.startsWith('#') ? hash.slice(1) : hash;
  const mark = raw.indexOf('?');
  const before = mark < 0 ? raw : raw.slice(0, mark);
  const parts: Parts = {
    hashPath: `#${before}`,
    path: before === '' ? '/' : before,
    segments: before
      .split('/')
      .filter((s) => s !== '')
      .map(decodeSegment),
    suffix: mark < 0 ? '' : raw.slice(mark),
  };
  return {
    hash: `#${raw}`,
    path: parts.path,
    query: new URLSearchParams(mark < 0 ? '' : raw.slice(mark + 1)),
    route: routeOf(parts, context),
  };
}
