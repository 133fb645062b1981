// The question asked before a record is deleted: what links to it, what
// mentions it, and what happens to its notes. Pure; the caller gathers the
// impact from the core and shows the dialog.

import type { Impact } from '../../core/vault.ts';

export interface DeleteSubject {
  readonly title: string;
  /** The record's type: `item`, `person`, `org`, `place`, `project`, … */
  readonly type: string;
  /** An item that is also a todo or an event. */
  readonly taskOrEvent: boolean;
  /** Whether the record is a page (it may be archived instead). */
  readonly page: boolean;
  readonly impact: Impact;
  /** Titles of the linking invoices, in the impact's order. */
  readonly invoiceTitles: readonly string[];
  /** A place's or project's bound notes folder: its path and its parent's path (empty at the top). */
  readonly boundFolder?: { readonly path: string; readonly parentPath: string };
}

export interface DeleteQuestion {
  readonly title: string;
  readonly text?: string;
  readonly text2?: string;
  readonly alt?: { readonly label: string; readonly value: 'move' | 'archive' };
}

function counted(n: number, one: string, many: string): string {
  return `${String(n)} ${n === 1 ? one : many}`;
}

/** "a", "a and b", "a, b and c". */
function joinAnd(parts: readonly string[]): string {
  if (parts.length <= 1) return parts.join('');
  return `${parts.slice(0, -1).join(', ')} and ${parts[parts.length - 1] ?? ''}`;
}

function linkedText(subject: DeleteSubject): string | null {
  const { impact } = subject;
  const parts: string[] = [];
  if (impact.invoices.length > 0) {
    const titles = subject.invoiceTitles.slice(0, 3).join(', ');
    parts.push(`${counted(impact.invoices.length, 'invoice', 'invoices')}${titles === '' ? '' : ` (${titles})`}`);
  }
  const plain: [readonly string[], string, string][] = [
    [impact.stays, 'stay', 'stays'],
    [impact.todos, 'todo', 'todos'],
    [impact.bills, 'bill', 'bills'],
    [impact.projects, 'project', 'projects'],
    [impact.people, 'person', 'people'],
  ];
  for (const [list, one, many] of plain) if (list.length > 0) parts.push(counted(list.length, one, many));
  return parts.length === 0 ? null : `Linked to ${joinAnd(parts)}.`;
}

function pagesText(pages: readonly { readonly title: string }[]): string | null {
  if (pages.length === 0) return null;
  if (pages.length === 1) return `1 page links here (${pages[0]?.title ?? ''}); its link turns into broken links.`;
  const titles = pages
    .slice(0, 3)
    .map((p) => p.title)
    .join(', ');
  const more = pages.length > 3 ? ', …' : '';
  return `${String(pages.length)} pages link here (${titles}${more}); their links turn into broken links.`;
}

/** The dialog to show before deleting, or null when nothing is affected and nothing needs asking. */
export function deleteQuestion(subject: DeleteSubject): DeleteQuestion | null {
  const { impact, type } = subject;
  const boundOwner = type === 'place' || type === 'project';
  const texts: string[] = [];
  const linked = linkedText(subject);
  if (linked !== null) texts.push(linked);
  if ((type === 'person' || type === 'org') && impact.invoices.length > 0) {
    texts.push(
      impact.invoices.length === 1 ? 'The invoice keeps its printed name.' : 'The invoices keep their printed name.',
    );
  }
  const pages = pagesText(impact.pages ?? []);
  if (pages !== null) texts.push(pages);
  if (subject.taskOrEvent && impact.text === true) texts.push('Its note is deleted with it.');

  const notes = boundOwner && subject.boundFolder !== undefined ? impact.notes : 0;
  const text2 =
    notes > 0 && subject.boundFolder !== undefined
      ? `Delete keeps its ${counted(notes, 'note', 'notes')} in ${subject.boundFolder.path}; the folder becomes a normal folder.`
      : undefined;
  if (texts.length === 0 && text2 === undefined && !boundOwner) return null;

  let alt: DeleteQuestion['alt'];
  if (notes > 0 && subject.boundFolder !== undefined && subject.boundFolder.parentPath !== '') {
    alt = {
      label: `${notes === 1 ? 'Move note' : 'Move notes'} to ${subject.boundFolder.parentPath}`,
      value: 'move',
    };
  } else if (subject.page) {
    alt = { label: 'Archive instead', value: 'archive' };
  }
  return {
    title: `Delete ${subject.title}?`,
    ...(texts.length === 0 ? {} : { text: texts.join(' ') }),
    ...(text2 === undefined ? {} : { text2 }),
    ...(alt === undefined ? {} : { alt }),
  };
}
