// The menu of one entry of the Notes screens (a document or a folder): which
// actions it offers, in which order, and which are disabled with what
// reason. Pure; the actions themselves are handed in.

import type { MenuItem } from '../../ui/menuModel.ts';

export type Entry =
  | {
      readonly kind: 'folder';
      readonly id: string;
      readonly title: string;
      /** The folder's refusals as the core gives them. */
      readonly checks: { readonly rename: string | null; readonly delete: string | null; readonly move: string | null };
    }
  | {
      readonly kind: 'document';
      readonly id: string;
      readonly title: string;
      readonly archived: boolean;
      /** A daily note is named by its date. */
      readonly daily: boolean;
    };

export interface EntryHandlers {
  readonly open: () => void;
  /** Opens a document in a note window; absent where the window cannot open note windows. */
  readonly openWindow?: (() => void) | undefined;
  readonly newFolderHere: () => void;
  readonly rename: () => void;
  readonly move: () => void;
  readonly copyLink: () => void;
  readonly archive: () => void;
  readonly restore: () => void;
  readonly delete: () => void;
}

export const DAILY_RENAME = 'Daily notes are named by their date.';
export const FOLDER_STAYS = 'This folder stays here.';

/** The menu's accessible name. */
export function entryMenuLabel(title: string): string {
  return `Actions for ${title === '' ? 'Untitled' : title}`;
}

/** The entries of the menu; a disabled one carries its reason. */
export function entryMenuItems(entry: Entry, run: EntryHandlers): MenuItem[] {
  const items: MenuItem[] = [{ id: 'open', label: 'Open', run: run.open }];
  if (entry.kind === 'folder') {
    items.push({ id: 'new-folder', label: 'New folder here', run: run.newFolderHere });
  }
  if (entry.kind === 'document' && run.openWindow !== undefined) {
    items.push({ id: 'new-window', label: 'Open in new window', run: run.openWindow });
  }
  const renameRefusal = entry.kind === 'folder' ? entry.checks.rename : entry.daily ? DAILY_RENAME : null;
  items.push({
    id: 'rename',
    label: 'Rename',
    ...(renameRefusal === null ? {} : { disabled: renameRefusal }),
    run: run.rename,
  });
  const moveRefusal = entry.kind === 'folder' && entry.checks.move !== null ? FOLDER_STAYS : null;
  items.push({
    id: 'move',
    label: 'Move to…',
    ...(moveRefusal === null ? {} : { disabled: moveRefusal }),
    run: run.move,
  });
  items.push({ id: 'copy-link', label: 'Copy link', run: run.copyLink });
  if (entry.kind === 'document') {
    items.push(
      entry.archived
        ? { id: 'restore', label: 'Restore', run: run.restore }
        : { id: 'archive', label: 'Archive', run: run.archive },
    );
  }
  items.push({ id: 'separator', label: '', separator: true });
  const deleteRefusal = entry.kind === 'folder' ? entry.checks.delete : null;
  items.push({
    id: 'delete',
    label: 'Delete…',
    danger: true,
    ...(deleteRefusal === null ? {} : { disabled: deleteRefusal }),
    run: run.delete,
  });
  return items;
}

/** The folder picker's label for moving an entry. */
export function moveLabel(title: string): string {
  return `Move “${title === '' ? 'Untitled' : title}” to…`;
}

/** The delete dialog of a non-empty folder from its plan: the title up to the first "?", the rest as text. */
export function folderDeleteDialog(plan: string): { title: string; text: string } {
  const mark = plan.indexOf('?');
  if (mark < 0) return { title: plan, text: '' };
  return { title: plan.slice(0, mark + 1), text: plan.slice(mark + 1).trim() };
}
