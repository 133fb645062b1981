// What the workspace frame shows, decided from the route: which view the
// first pane takes and how wide the left sidebar is. Pure, so every rule here
// runs under test without a page.

import type { RouteLocation } from './location.ts';

/** The names pages and route kinds are shown under. */
const VIEW_NAMES: Readonly<Record<string, string>> = {
  inbox: 'Inbox',
  mail: 'Mail',
  todos: 'Todos',
  plan: 'Calendar',
  notes: 'Notes',
  wiki: 'Wiki',
  projects: 'Projects',
  money: 'Money',
  investments: 'Investments',
  invoices: 'Invoices',
  people: 'People',
  places: 'Places',
  time: 'Time',
  terminal: 'Terminal',
  drive: 'Drive',
  'design-system': 'Design system',
  passwords: 'Passwords',
  codes: 'Codes',
  business: 'Business',
  settings: 'Settings',
  dev: 'Developer tools',
};

export function viewName(key: string): string {
  return VIEW_NAMES[key] ?? key;
}

/** What the first pane shows. */
export type PaneView =
  /** A page registered by a feature, loaded lazily. */
  | { readonly kind: 'page'; readonly page: string }
  /** A view of this product whose module is not part of this build yet. */
  | { readonly kind: 'pending'; readonly name: string }
  | { readonly kind: 'notfound' };

/** The first pane's view for a location; `hasPage` tells which pages features registered. */
export function paneViewOf(loc: RouteLocation, hasPage: (page: string) => boolean): PaneView {
  const { route } = loc;
  switch (route.kind) {
    case 'page': {
      if (hasPage(route.page)) return { kind: 'page', page: route.page };
      return { kind: 'pending', name: viewName(route.page) };
    }
    case 'object':
      return { kind: 'pending', name: viewName(route.base) };
    case 'notfound':
    case 'redirect':
      return { kind: 'notfound' };
    default:
      return { kind: 'pending', name: viewName(route.kind) };
  }
}

/** The name the pane's scroll region carries, so styles can tell which view is shown. */
export function viewKey(loc: RouteLocation): string {
  const { route } = loc;
  if (route.kind === 'page') return route.page;
  if (route.kind === 'object') return route.base;
  return route.kind;
}

export const TREE_DEFAULT = 280;
export const TREE_MIN = 200;
export const TREE_MAX = 420;

/**
 * The left sidebar's preferred width from the stored `panes` preference:
 * its `tree` size within 200–420 px, 200 px while collapsed, 280 px when
 * unset or unreadable. The window's own limit is applied by the style sheet.
 */
export function treeWidth(panes: unknown): number {
  if (typeof panes !== 'object' || panes === null) return TREE_DEFAULT;
  const tree = (panes as Record<string, unknown>).tree;
  if (typeof tree !== 'object' || tree === null) return TREE_DEFAULT;
  const { size, collapsed } = tree as { size?: unknown; collapsed?: unknown };
  if (collapsed === true) return TREE_MIN;
  if (typeof size !== 'number' || !Number.isFinite(size)) return TREE_DEFAULT;
  return Math.min(TREE_MAX, Math.max(TREE_MIN, size));
}
