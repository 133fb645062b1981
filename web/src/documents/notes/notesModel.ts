// What the Notes page shows, decided from its route and the vault's records:
// the documents list or an open note, the Notes tree's folders for its
// sidebar, and the tree the parent of a view is found in. Pure, so every rule
// here runs under test without a page.

import type { CoreClient } from '../../core/client.ts';
import type { VaultRecord } from '../../core/vault.ts';
import { folderHash, noteHash, type QueryParams, type RouteParams } from '../../shell/location.ts';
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

/** The records the Notes page reads, indexed once per version of the vault. */
export class NotesIndex {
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
      out.push(entryOf(record));
    }
    return out.sort((a, b) => (a.updated === b.updated ? byTitle(a, b) : a.updated < b.updated ? 1 : -1));
  }

  /** The note with this slug, when it is live. */
  note(slug: string): DocumentEntry | null {
    const record = this.notesBySlug.get(slug);
    if (record === undefined || isArchived(record)) return null;
    return entryOf(record);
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

function entryOf(record: VaultRecord): DocumentEntry {
  return {
    id: record.id,
    title: text(record.title) || 'Untitled',
    href: noteHash(record.slug),
    folder: text(record.folder) || null,
    updated: text(record.updated),
  };
}

/**
 * The tree Back walks up, as the core holds it: a note found by its slug
 * (whatever record type carries it) and its folder, and the folders' parents.
 */
export function coreFolderTree(core: Pick<CoreClient, 'notesBySlug' | 'recordGet'>): FolderTree {
  const record = (id: string): VaultRecord | null => {
    const answer = core.recordGet(id);
    return answer.ok ? answer.value : null;
  };
  const folderOf = (id: string): VaultRecord | null => {
    const r = record(id);
    return r?.type === 'folder' ? r : null;
  };
  return {
    noteFolder: (slug) => {
      const id = core.notesBySlug(slug);
      if (!id.ok || id.value === null) return undefined;
      const note = record(id.value);
      if (note === null) return undefined;
      const body = typeof note.body === 'object' && note.body !== null ? (note.body as { folder?: unknown }) : {};
      return text(body.folder) || text(note.folder) || null;
    },
    folderParent: (id) => {
      const folder = folderOf(id);
      return folder === null ? undefined : text(folder.parent) || null;
    },
    isLiveFolder: (id) => {
      const folder = folderOf(id);
      return folder !== null && !isArchived(folder);
    },
  };
}

const indexes = new WeakMap<readonly VaultRecord[], NotesIndex>();

/** The index of one version of the vault's records, built once per version. */
export function notesIndexOf(records: readonly VaultRecord[]): NotesIndex {
  let index = indexes.get(records);
  if (index === undefined) {
    index = new NotesIndex(records);
    indexes.set(records, index);
  }
  return index;
}

/** "1 record", "3 records". */
export function countOf(n: number, one: string, many: string): string {
  return n === 1 ? `1 ${one}` : `${String(n)} ${many}`;
}
