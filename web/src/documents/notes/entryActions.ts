// What the Notes screens do to their entries: the entry menu and every
// action in it, the dialogs for a new folder and for renaming, the move
// picker, and the delete flows of folders and records. Every change goes
// through the workspace's write layer, so each has its toast with Undo and
// Ctrl/⌘ Z reverts it. React-free; the picker's contents are handed in.

import type { CoreClient } from '../../core/client.ts';
import type { FolderTarget } from '../../core/library.ts';
import type { CoreError } from '../../core/types.ts';
import { isArchived, type OpResult, type VaultRecord } from '../../core/vault.ts';
import type { DispatchOptions } from '../../records/dispatch.ts';
import type { ConfirmAnswer, ConfirmOptions } from '../../ui/confirmStore.ts';
import type { MenuItem } from '../../ui/menuModel.ts';
import type { MenuOptions } from '../../ui/menuStore.ts';
import type { Point } from '../../ui/placement.ts';
import { deleteQuestion } from './deleteDialog.ts';
import { entryMenuItems, entryMenuLabel, folderDeleteDialog, moveLabel, type Entry } from './entryMenu.ts';

export const NOTES_ROOT = 'folder:notes-inbox';
export const CREATE_FOLDER_FAILED = 'Could not create this folder';
export const COPIED_LINK = 'Copied link';

/** What the folder picker shows for one move. */
export interface FolderPickRequest {
  readonly label: string;
  /** "Notes" or "Wiki". */
  readonly heading: string;
  /** The entry's current folder, shown first and disabled. */
  readonly current: { readonly id: string; readonly title: string } | null;
  readonly targets: readonly FolderTarget[];
  pick(folder: string): void;
  /** Creates a folder named `title` under `parent` and picks it. */
  create(title: string, parent: string): void;
}

export interface NotesDeps {
  readonly core: Pick<
    CoreClient,
    'folderChecks' | 'folderTargets' | 'recordGet' | 'impact' | 'librarySidebar' | 'routeOf'
  >;
  dispatch(op: string, args: Record<string, unknown>, options?: DispatchOptions): Promise<OpResult | undefined>;
  confirm(options: ConfirmOptions): Promise<ConfirmAnswer>;
  toast(text: string, tone?: 'error'): void;
  flush(): Promise<void>;
  /** Goes to a route once pending work is saved. */
  go(hash: string): Promise<void>;
  /** Goes to a route at once, replacing the history entry. */
  replace(hash: string): void;
  currentHash(): string;
  /** The folder the current route opens, or null. */
  openFolder(): string | null;
  openMenu(at: HTMLElement | Point, items: MenuItem[], options: MenuOptions): void;
  openFolderPicker(request: FolderPickRequest, anchor: HTMLElement | null): void;
  writeClipboard(text: string): Promise<void>;
  /** Opens a note window for a document; absent where this window cannot open one. */
  readonly openWindow?: ((id: string) => Promise<void>) | undefined;
  /** The window's origin, for copied links. */
  readonly origin: string;
}

/** A row the menu opens for: its id, title and route as the list shows them. */
export interface EntryRef {
  readonly kind: 'folder' | 'document';
  readonly id: string;
  readonly title: string;
  readonly route: string;
  /** The folder it is in (a document's folder, a folder's parent), when known. */
  readonly folder?: string | null;
}

function messageOf(reason: unknown): string {
  return reason instanceof Error ? reason.message : typeof reason === 'string' ? reason : '';
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

const PAGE_TYPES = new Set(['topic', 'person', 'org', 'place', 'project']);

export class NotesActions {
  /** Documents whose note window is being opened: one request per document at a time. */
  private readonly openingWindows = new Set<string>();

  constructor(private readonly deps: NotesDeps) {}

  /** Opens the entry menu of a row at its menu button or at the pointer. */
  openEntryMenu(ref: EntryRef, at: HTMLElement | Point): void {
    const entry = this.entryOf(ref);
    if (entry === null) return;
    const guarded = (action: () => Promise<void> | void) => () => {
      void this.afterFlush(action);
    };
    // A point has coordinates of its own; an element is the menu's anchor.
    const anchor = typeof (at as Partial<Point>).x === 'number' ? null : (at as HTMLElement);
    const items = entryMenuItems(entry, {
      open: guarded(() => this.deps.go(ref.route)),
      openWindow: this.deps.openWindow === undefined ? undefined : guarded(() => this.openWindow(ref.id)),
      newFolderHere: guarded(() => this.newFolder(ref.id)),
      rename: guarded(() => this.rename(ref)),
      move: guarded(() => {
        this.move(ref, anchor);
      }),
      copyLink: guarded(() => this.copyLink(ref.route)),
      archive: guarded(() => this.archive(ref.id)),
      restore: guarded(() => this.restore(ref.id)),
      delete: guarded(() => (ref.kind === 'folder' ? this.deleteFolder(ref.id) : this.deleteRecord(ref.id, ref.title))),
    });
    this.deps.openMenu(at, items, { label: entryMenuLabel(ref.title) });
  }

  /** The dialog "New folder": creates it under `parent`, else the open folder, else the Notes root, and opens it. */
  async newFolder(parent?: string | null): Promise<void> {
    const answer = await this.deps.confirm({
      title: 'New folder',
      input: { label: 'Folder name', required: true },
      confirm: 'Create folder',
    });
    if (!answer.ok) return;
    const title = (answer.value ?? '').trim();
    await this.deps.dispatch(
      'folder.create',
      { tree: 'notes', parent: parent ?? this.deps.openFolder() ?? NOTES_ROOT, title },
      {
        nav: true,
        onError: (error) => {
          this.deps.toast(error.message || CREATE_FOLDER_FAILED, 'error');
        },
      },
    );
  }

  /**
   * The dialog "Rename": asks again with the refusal's message and the name
   * entered until the rename succeeds or the dialog is cancelled. A folder
   * that may not be renamed is refused at once with the core's message.
   */
  async rename(ref: EntryRef): Promise<void> {
    if (ref.kind === 'folder') {
      const checks = this.deps.core.folderChecks(ref.id);
      const refusal = checks.ok ? checks.value.rename : checks.error.message;
      if (refusal !== null) {
        this.deps.toast(refusal, 'error');
        return;
      }
    }
    let value = ref.title;
    let problem: string | undefined;
    for (;;) {
      const answer = await this.deps.confirm({
        title: 'Rename',
        ...(problem === undefined ? {} : { text: problem }),
        input: { label: 'Entry name', value, required: true },
        confirm: 'Save name',
      });
      if (!answer.ok) return;
      value = answer.value ?? '';
      const failed: { error: CoreError | null } = { error: null };
      const result = await this.deps.dispatch(
        ref.kind === 'folder' ? 'folder.rename' : 'page.rename',
        { id: ref.id, title: value.trim() },
        {
          onError: (error) => {
            failed.error = error;
          },
        },
      );
      if (result !== undefined) return;
      // A step-up that was declined leaves nothing to report: the dialog just closes.
      if (failed.error === null) return;
      problem = failed.error.message;
    }
  }

  /** The folder picker for moving an entry; picking runs `page.move`. */
  move(ref: EntryRef, anchor: HTMLElement | null): void {
    const targets = this.deps.core.folderTargets([ref.id]);
    if (!targets.ok) {
      this.deps.toast(targets.error.message, 'error');
      return;
    }
    const currentId = ref.folder ?? this.currentFolderOf(ref.id);
    const currentRecord = currentId === null ? null : this.record(currentId);
    const moveTo = (folder: string) => this.deps.dispatch('page.move', { ids: [ref.id], folder });
    this.deps.openFolderPicker(
      {
        label: moveLabel(ref.title),
        heading: currentRecord?.tree === 'wiki' ? 'Wiki' : 'Notes',
        current: currentRecord === null ? null : { id: currentRecord.id, title: text(currentRecord.title) },
        targets: targets.value,
        pick: (folder) => void moveTo(folder),
        create: (title, parent) => {
          void (async () => {
            const made = await this.deps.dispatch(
              'folder.create',
              { tree: currentRecord?.tree === 'wiki' ? 'wiki' : 'notes', parent, title },
              { quiet: true },
            );
            const created = made?.changes.find((c) => c.kind === 'rec' && c.before === null);
            if (created !== undefined) await moveTo(created.id);
          })();
        },
      },
      anchor,
    );
  }

  /** Writes the page's address to the clipboard; a clipboard failure is silent. */
  async copyLink(route: string): Promise<void> {
    try {
      await this.deps.writeClipboard(`${this.deps.origin}/${route}`);
    } catch {
      return;
    }
    this.deps.toast(COPIED_LINK);
  }

  async archive(id: string): Promise<void> {
    await this.deps.dispatch('page.archive', { id });
  }

  async restore(id: string): Promise<void> {
    await this.deps.dispatch('page.restore', { id });
  }

  /**
   * Deletes a folder: a refusal shows as a toast; a folder with contents asks
   * with its plan first, an empty one asks nothing. When the folder's page is
   * open, the result's target replaces it.
   */
  async deleteFolder(id: string): Promise<void> {
    const checks = this.deps.core.folderChecks(id);
    if (!checks.ok) {
      this.deps.toast(checks.error.message, 'error');
      return;
    }
    if (checks.value.delete !== null) {
      this.deps.toast(checks.value.delete, 'error');
      return;
    }
    if (!checks.value.empty) {
      const { title, text: planText } = folderDeleteDialog(checks.value.plan);
      const answer = await this.deps.confirm({
        title,
        ...(planText === '' ? {} : { text: planText }),
        text2: 'Nothing is deleted except the folder.',
        confirm: 'Delete folder',
        danger: true,
      });
      if (!answer.ok) return;
    }
    const result = await this.deps.dispatch('folder.delete', { id });
    const key = id.startsWith('folder:') ? id.slice('folder:'.length) : id;
    if (result?.nav !== undefined && this.deps.currentHash().includes(`/f/${key}`)) this.deps.replace(result.nav);
  }

  /**
   * Deletes a record: asks first when something links to it or mentions it
   * (or it owns a notes folder), offering to archive it or to move its notes
   * instead; leaves its page for the result's target when it was open.
   */
  async deleteRecord(id: string, title?: string): Promise<void> {
    const record = this.record(id);
    if (record === null) return;
    const impact = this.deps.core.impact(id);
    if (!impact.ok) {
      this.deps.toast(impact.error.message, 'error');
      return;
    }
    const page = PAGE_TYPES.has(record.type) || (record.type === 'item' && record.body != null);
    const question = deleteQuestion({
      title: title ?? (text(record.title) || 'Untitled'),
      type: record.type,
      taskOrEvent: record.type === 'item' && (record.task != null || record.time != null),
      page,
      impact: impact.value,
      invoiceTitles: impact.value.invoices.slice(0, 3).map((invoice) => {
        const found = this.record(invoice);
        return found === null ? invoice : text(found.title) || invoice;
      }),
      ...this.boundFolderOf(id),
    });
    let notes: 'keep' | 'move' = 'keep';
    if (question !== null) {
      const answer = await this.deps.confirm({
        title: question.title,
        ...(question.text === undefined ? {} : { text: question.text }),
        ...(question.text2 === undefined ? {} : { text2: question.text2 }),
        confirm: 'Delete',
        danger: true,
        ...(question.alt === undefined ? {} : { alt: question.alt }),
      });
      if (answer.alt === 'archive') {
        await this.archive(id);
        return;
      }
      if (answer.alt === 'move') notes = 'move';
      else if (!answer.ok) return;
    }
    const routed = this.deps.core.routeOf(id);
    const route = routed.ok ? routed.value : null;
    const result = await this.deps.dispatch('delete', { id, notes });
    if (result === undefined) return;
    const here = this.deps.currentHash().split('?')[0];
    if (route !== null && route === here) this.deps.replace(result.nav ?? '#/inbox');
  }

  /** Opens the document in a note window; a failure shows as an error toast. */
  async openWindow(id: string): Promise<void> {
    const open = this.deps.openWindow;
    if (open === undefined || this.openingWindows.has(id)) return;
    this.openingWindows.add(id);
    try {
      await open(id);
    } catch (reason) {
      this.deps.toast(messageOf(reason) || 'Could not open a note window', 'error');
    } finally {
      this.openingWindows.delete(id);
    }
  }

  private async afterFlush(action: () => Promise<void> | void): Promise<void> {
    try {
      await this.deps.flush();
    } catch (reason) {
      this.deps.toast(messageOf(reason) || 'Could not save your changes', 'error');
      return;
    }
    await action();
  }

  private entryOf(ref: EntryRef): Entry | null {
    if (ref.kind === 'folder') {
      const checks = this.deps.core.folderChecks(ref.id);
      if (!checks.ok) {
        this.deps.toast(checks.error.message, 'error');
        return null;
      }
      const { rename, delete: del, move } = checks.value;
      return { kind: 'folder', id: ref.id, title: ref.title, checks: { rename, delete: del, move } };
    }
    const record = this.record(ref.id);
    if (record === null) return null;
    const body = record.body as { date?: unknown } | null | undefined;
    return {
      kind: 'document',
      id: ref.id,
      title: ref.title,
      archived: isArchived(record),
      daily: typeof body?.date === 'string' && body.date !== '',
    };
  }

  private record(id: string): VaultRecord | null {
    const answer = this.deps.core.recordGet(id);
    return answer.ok ? answer.value : null;
  }

  private currentFolderOf(id: string): string | null {
    const record = this.record(id);
    if (record === null) return null;
    if (record.type === 'folder') return text(record.parent) || null;
    const body = record.body as { folder?: unknown } | null | undefined;
    return text(body?.folder) || text(record.folder) || null;
  }

  /** A place's or project's bound notes folder, with its path and its parent's path. */
  private boundFolderOf(id: string): { boundFolder?: { path: string; parentPath: string } } {
    const folders = this.deps.core.librarySidebar({ mode: 'folders' });
    if (!folders.ok) return {};
    const bound = folders.rows.find((row) => 'bind' in row && row.bind === id);
    if (bound === undefined || !('id' in bound)) return {};
    const checks = this.deps.core.folderChecks(bound.id);
    if (!checks.ok) return {};
    const path = checks.value.path;
    const cut = path.lastIndexOf(' › ');
    return { boundFolder: { path, parentPath: cut < 0 ? '' : path.slice(0, cut) } };
  }
}
