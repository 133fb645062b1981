// The wire shapes of the documents library, the folder sidebar and the folder
// checks the menus ask for.

import type { Failure, Success } from './types.ts';

export type LibraryView = 'all' | 'recent' | 'starred';
export type LibrarySort = 'recent' | 'title' | 'added';
export type SidebarMode = 'all' | 'recent' | 'starred' | 'categories' | 'folders';

export interface LibraryQuery {
  /** `all` when absent. */
  view?: LibraryView;
  category?: string;
  /** A folder id: only the documents filed directly in it. */
  folder?: string;
  query?: string;
  sort?: LibrarySort;
  limit?: number;
  offset?: number;
  /** The reference day of "Expires <date>". */
  today: string;
}

/** One listed document, in the order the library shows it. */
export interface LibraryRow {
  id: string;
  title: string;
  /** "PDF", "PHOTO" or "FILE". */
  kind: string;
  route: string;
  folder: string;
  category: string;
  issuer: string;
  files: number;
  expires: string;
  /** The detail line under the title, ready to show. */
  line: string;
  starred: boolean;
  created: string;
  updated: string;
}

export type LibraryListResponse =
  | Success<{
      rows: LibraryRow[];
      /** Matching rows before offset and limit. */
      count: number;
      heading: string;
      storage: string;
      /** What the list shows when nothing matches. */
      empty: { title: string; text: string };
    }>
  | Failure;

export interface SidebarQuery {
  mode: SidebarMode;
  query?: string;
  /** The open folder route's id. */
  folder?: string;
  /** The route's category. */
  category?: string;
  /** The document open in pane 1. */
  open?: string;
}

export interface SidebarDocumentRow {
  id: string;
  title: string;
  kind: string;
  /** The issuer, else the category. */
  sub: string;
  route: string;
  current: boolean;
}

export interface SidebarCategoryRow {
  category: string;
  label: string;
  count: number;
  route: string;
  current: boolean;
}

export interface SidebarFolderRow {
  id: string;
  title: string;
  /** Depth below the root level, at most 8. */
  level: number;
  /** Listed documents directly in the folder. */
  count: number;
  route: string;
  current: boolean;
  locked: boolean;
  role: string | null;
  bind: string | null;
  parent: string | null;
}

export type SidebarRow = SidebarDocumentRow | SidebarCategoryRow | SidebarFolderRow;

export type LibrarySidebarResponse =
  | Success<{
      heading: string;
      label: string;
      rows: SidebarRow[];
      count: number;
      countLine: string | null;
      /** The empty state's text when no row matches, else null. */
      empty: string | null;
    }>
  | Failure;

/** What a folder's menu and dialogs must know before they offer an action. */
export interface FolderChecks {
  /** The message that refuses renaming it, or null. */
  rename: string | null;
  delete: string | null;
  move: string | null;
  /** The delete plan, "Delete <title>? …". */
  plan: string;
  /** The folder's path joined with " › ". */
  path: string;
  empty: boolean;
}

export interface FolderTarget {
  id: string;
  title: string;
  path: string;
}
