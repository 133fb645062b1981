// What the workspace shows, decided from the route and the vault's records:
// which view the first pane takes, the Notes tree's folders for the folder
// sidebar, the documents list and the tree the parent of a view is found in.
// Pure, so every rule here runs under test without a page.

import type { VaultRecord } from '../core/vault.ts';
import { folderHash, noteHash, type RouteLocation } from './location.ts';
import type { FolderTree } from './router.ts';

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
  /** The documents list, limited to a folder when one is open. */
  | { readonly kind: 'documents'; readonly folder: string | null; readonly library: boolean }
  /** An open note, by its slug. */
  | { readonly kind: 'note'; readonly slug: string }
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
      if (route.page === 'notes') {
        const library = loc.query.get('library') === 'all';
        const folder = route.params.folder;
        const slug = route.params.slug;
        if (library || folder !== undefined || slug === undefined) {
          return { kind: 'documents', folder: library || folder === undefined ? null : `folder:${folder}`, library };
        }
        return { kind: 'note', slug };
      }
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

// ---- the vault's notes and folders --------------------------------------------

export interface FolderNode {
  readonly id: string;
  readonly title: string;
  readonly href: string;
  readonly children: readonly FolderNode[];
}

export interface DocumentEntry {
  readonly id: string;
  readonly title: string;
  readonly href: string;
  readonly folder: string | null;
  readonly updated: string;
}

const PAGE_TYPES = new Set(['note']);

function isArchived(record: VaultRecord): boolean {
  return record.archived === true || (typeof record.archived === 'string' && record.archived !== '');
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function byTitle(a: { title: string }, b: { title: string }): number {
  return a.title.localeCompare(b.title, undefined, { sensitivity: 'base' });
}

/** The records the workspace reads, indexed once per version of the vault. */
export class VaultIndex {
  private readonly records = new Map<string, VaultRecord>();
  private readonly notesBySlug = new Map<string, VaultRecord>();

  constructor(records: readonly VaultRecord[]) {
    for (const record of records) {
      this.records.set(record.id, record);
      if (PAGE_TYPES.has(record.type) && typeof record.slug === 'string') this.notesBySlug.set(record.slug, record);
    }
  }

  /** The live folders of the Notes tree, nested by parent and ordered by title. */
  notesFolders(): FolderNode[] {
    const folders = [...this.records.values()].filter(
      (r) => r.type === 'folder' && (r.tree === undefined || r.tree === 'notes') && !isArchived(r),
    );
    const ids = new Set(folders.map((f) => f.id));
    const children = new Map<string | null, VaultRecord[]>();
    for (const folder of folders) {
      const parent = text(folder.parent);
      const key = parent !== '' && ids.has(parent) ? parent : null;
      children.set(key, [...(children.get(key) ?? []), folder]);
    }
    const build = (parent: string | null, seen: Set<string>): FolderNode[] =>
      (children.get(parent) ?? [])
        .filter((f) => !seen.has(f.id))
        .map((f) => ({ id: f.id, title: text(f.title) || 'Untitled folder', record: f }))
        .sort(byTitle)
        .map(({ id, title }) => ({
          id,
          title,
          href: folderHash(id),
          children: build(id, new Set([...seen, id])),
        }));
    return build(null, new Set());
  }

  /** The title of a folder, or null when there is no such live folder. */
  folderTitle(id: string): string | null {
    const folder = this.records.get(id);
    if (folder?.type !== 'folder' || isArchived(folder)) return null;
    return text(folder.title) || 'Untitled folder';
  }

  /** The live notes, most recently changed first; only those in `folder` when given. */
  documents(folder: string | null): DocumentEntry[] {
    const out: DocumentEntry[] = [];
    for (const record of this.notesBySlug.values()) {
      if (isArchived(record)) continue;
      const inFolder = text(record.folder) || null;
      if (folder !== null && inFolder !== folder) continue;
      out.push({
        id: record.id,
        title: text(record.title) || 'Untitled',
        href: noteHash(record.slug),
        folder: inFolder,
        updated: text(record.updated),
      });
    }
    return out.sort((a, b) => (a.updated === b.updated ? byTitle(a, b) : a.updated < b.updated ? 1 : -1));
  }

  /** The note with this slug, when it is live. */
  note(slug: string): DocumentEntry | null {
    const record = this.notesBySlug.get(slug);
    if (record === undefined || isArchived(record)) return null;
    return {
      id: record.id,
      title: text(record.title) || 'Untitled',
      href: noteHash(record.slug),
      folder: text(record.folder) || null,
      updated: text(record.updated),
    };
  }

  /** The tree Back finds the parent of a view in. */
  readonly tree: FolderTree = {
    noteFolder: (slug) => {
      const note = this.notesBySlug.get(slug);
      return note === undefined ? undefined : text(note.folder) || null;
    },
    folderParent: (id) => {
      const folder = this.records.get(id);
      if (folder?.type !== 'folder') return undefined;
      return text(folder.parent) || null;
    },
    isLiveFolder: (id) => this.folderTitle(id) !== null,
  };
}

export const TREE_DEFAULT = 280;
export const TREE_MIN = 200;
export const TREE_MAX = 420;

/**
 * The folder sidebar's preferred width from the stored `panes` preference:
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

/** "1 record", "3 records". */
export function countOf(n: number, one: string, many: string): string {
  return n === 1 ? `1 ${one}` : `${String(n)} ${many}`;
}
