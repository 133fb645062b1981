// What the Notes screens show, decided from their route: the documents list
// or an open note, the library query and the sidebar's mode. Which documents
// and folders are listed, their order, counts and texts come from the core;
// nothing here sorts, filters or counts them. Pure, so every rule here runs
// under test without a page.

import type { CoreClient } from '../../core/client.ts';
import type { LibrarySort, LibraryView, SidebarMode } from '../../core/library.ts';
import { isArchived } from '../../core/vault.ts';
import type { QueryParams, RouteParams } from '../../shell/location.ts';
import type { FolderTree } from '../../shell/router.ts';

/** What the Notes page shows. */
export type NotesView =
  /** The documents list, limited to a folder when one is open. */
  | { readonly kind: 'documents'; readonly folder: string | null; readonly library: boolean }
  /** An open note, by its slug. */
  | { readonly kind: 'note'; readonly slug: string };

/** The Notes page's view for its route parameters and query; library mode wins over an open folder or note. */
export function notesViewOf(params: RouteParams, query: QueryParams): NotesView {
  const library = query.get('library') === 'all';
  const { folder, slug } = params;
  if (library || folder !== undefined || slug === undefined) {
    return { kind: 'documents', folder: library || folder === undefined ? null : `folder:${folder}`, library };
  }
  return { kind: 'note', slug };
}

/** The library's view in the route; an unknown or missing one is `all`. */
export function libraryViewOf(query: QueryParams): LibraryView {
  const view = query.get('view');
  return view === 'recent' || view === 'starred' ? view : 'all';
}

/** The route's category, or null for every category. */
export function categoryOf(query: QueryParams): string | null {
  const category = query.get('category');
  return category === null || category === '' || category === 'all' ? null : category;
}

/**
 * The sidebar's mode a route sets: a folder gives `folders`, a category
 * `categories`, the library its view. Other routes (an open note, the bare
 * Notes page) set none, and the sidebar keeps the mode it shows.
 */
export function sidebarModeOf(params: RouteParams, query: QueryParams): SidebarMode | null {
  if (params.folder !== undefined && query.get('library') !== 'all') return 'folders';
  if (query.has('category')) return 'categories';
  if (query.get('library') !== null) return libraryViewOf(query);
  return null;
}

/** The library route of a view and an optional category. */
export function libraryHash(view: LibraryView, category: string | null = null): string {
  let hash = '#/notes?library=all';
  if (view !== 'all') hash += `&view=${view}`;
  if (category !== null) hash += `&category=${encodeURIComponent(category)}`;
  return hash;
}

/** The sort a view opens with: newest added first in `recent`, else recently added or edited. */
export function defaultSort(view: LibraryView): LibrarySort {
  return view === 'recent' ? 'added' : 'recent';
}

export const SORT_LABELS: Readonly<Record<LibrarySort, string>> = {
  recent: 'Recently added / edited',
  title: 'Title',
  added: 'Recently added',
};

/** The categories in the order the library offers them, with their plural labels. */
export const CATEGORIES: readonly (readonly [string, string])[] = [
  ['Invoice', 'Invoices'],
  ['Bill', 'Bills'],
  ['Contract', 'Contracts'],
  ['Identity', 'Identity'],
  ['Insurance', 'Insurance'],
  ['Receipt', 'Receipts'],
  ['Warranty', 'Warranties'],
  ['Certificate', 'Certificates'],
  ['Other', 'Other'],
];

export const SIDEBAR_MODES: readonly { readonly mode: SidebarMode; readonly label: string }[] = [
  { mode: 'all', label: 'All documents' },
  { mode: 'recent', label: 'Recent' },
  { mode: 'starred', label: 'Bookmarks' },
  { mode: 'categories', label: 'Categories' },
  { mode: 'folders', label: 'Folders' },
];

/** The sidebar search field's label and placeholder in a mode. */
export function sidebarSearchOf(mode: SidebarMode): { label: string; placeholder: string } {
  if (mode === 'categories') return { label: 'Search categories', placeholder: 'Find a category…' };
  if (mode === 'folders') return { label: 'Search folders', placeholder: 'Find a folder…' };
  return { label: 'Find a document', placeholder: 'Find a document…' };
}

/**
 * The folder rows left visible when the folders in `collapsed` hide their
 * descendants. Rows come in depth-first order with their level, so a
 * collapsed row hides the rows after it that are deeper than it.
 */
export function visibleTree<T extends { readonly id: string; readonly level: number }>(
  rows: readonly T[],
  collapsed: ReadonlySet<string>,
): T[] {
  const out: T[] = [];
  let hideBelow = Infinity;
  for (const row of rows) {
    if (row.level > hideBelow) continue;
    hideBelow = collapsed.has(row.id) ? row.level : Infinity;
    out.push(row);
  }
  return out;
}

/** Whether the row at `index` has children: the next row is deeper. */
export function hasChildren(rows: readonly { readonly level: number }[], index: number): boolean {
  const row = rows[index];
  const next = rows[index + 1];
  return row !== undefined && next !== undefined && next.level > row.level;
}

/** The memory of the documents list per folder, view and category: search text, sort and scroll. */
export interface ListMemory {
  readonly search: string;
  readonly sort: LibrarySort;
  readonly scroll: number;
}

export const VIEW_MEMORY_LIMIT = 20;

/** The key the list is remembered under. */
export function viewMemoryKey(folder: string | null, view: LibraryView, category: string | null): string {
  return `folian:${folder ?? 'all'}:${view}:${category ?? ''}`;
}

/** Remembers at most 20 keys; writing a key makes it the newest, the oldest is dropped first. */
export class ViewMemory {
  private readonly entries = new Map<string, ListMemory>();

  get(key: string): ListMemory | undefined {
    return this.entries.get(key);
  }

  set(key: string, memory: ListMemory): void {
    this.entries.delete(key);
    this.entries.set(key, memory);
    while (this.entries.size > VIEW_MEMORY_LIMIT) {
      const oldest = this.entries.keys().next().value;
      if (oldest === undefined) break;
      this.entries.delete(oldest);
    }
  }

  keys(): string[] {
    return [...this.entries.keys()];
  }
}

function stringField(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

/**
 * The tree Back walks up, read from the core's current state: the folder of
 * the note a slug opens, a folder's parent, and whether a folder is live.
 */
export function coreFolderTree(core: Pick<CoreClient, 'notesBySlug' | 'recordGet'>): FolderTree {
  const folderRecord = (id: string) => {
    const answer = core.recordGet(id);
    return answer.ok && answer.value?.type === 'folder' ? answer.value : null;
  };
  return {
    noteFolder: (slug) => {
      const found = core.notesBySlug(slug);
      if (!found.ok || found.value === null) return undefined;
      const note = core.recordGet(found.value);
      if (!note.ok || note.value === null) return undefined;
      const body = note.value.body as { folder?: unknown } | null | undefined;
      return stringField(body?.folder);
    },
    folderParent: (id) => {
      const folder = folderRecord(id);
      return folder === null ? undefined : stringField(folder.parent);
    },
    isLiveFolder: (id) => {
      const folder = folderRecord(id);
      return folder !== null && !isArchived(folder);
    },
  };
}

/** "1 document", "3 documents". */
export function countOf(n: number, one: string, many: string): string {
  return n === 1 ? `1 ${one}` : `${String(n)} ${many}`;
}
