// What deleting a page asks first: nothing when nothing links to it, else a
// danger dialog that names what is linked and the pages whose links break,
// with "Archive instead" beside "Delete". Pure; the counts come from the
// core's `impact`.

import type { Impact } from '../../core/vault.ts';
import type { ConfirmOptions } from '../../ui/confirmStore.ts';

function counted(n: number, one: string, many: string): string {
  return `${String(n)} ${n === 1 ? one : many}`;
}

/** "a", "a and b", "a, b and c". */
function joinAnd(parts: readonly string[]): string {
  if (parts.length <= 1) return parts.join('');
  return `${parts.slice(0, -1).join(', ')} and ${parts.at(-1) ?? ''}`;
}

/**
 * The dialog shown before deleting the page `title`; null when nothing links
 * to it, so it is deleted at once (its toast offers Undo). `titleOf` names an
 * invoice for the list.
 */
export function deleteQuestion(title: string, impact: Impact, titleOf: (id: string) => string): ConfirmOptions | null {
  const parts: string[] = [];
  if (impact.invoices.length > 0) {
    const names = impact.invoices.slice(0, 3).map(titleOf).join(', ');
    parts.push(`${counted(impact.invoices.length, 'invoice', 'invoices')} (${names})`);
  }
  const plain: [readonly string[], string, string][] = [
    [impact.stays, 'stay', 'stays'],
    [impact.todos, 'todo', 'todos'],
    [impact.bills, 'bill', 'bills'],
    [impact.projects, 'project', 'projects'],
    [impact.people, 'person', 'people'],
  ];
  for (const [ids, one, many] of plain) if (ids.length > 0) parts.push(counted(ids.length, one, many));
  const texts = parts.length === 0 ? [] : [`Linked to ${joinAnd(parts)}.`];
  const pages = impact.pages ?? [];
  if (pages.length === 1) {
    texts.push(`1 page links here (${pages[0]?.title ?? ''}); its link turns into broken links.`);
  } else if (pages.length > 1) {
    const names =
      pages
        .slice(0, 3)
        .map((p) => p.title)
        .join(', ') + (pages.length > 3 ? ', …' : '');
    texts.push(`${String(pages.length)} pages link here (${names}); their links turn into broken links.`);
  }
  if (texts.length === 0) return null;
  return {
    title: `Delete ${title}?`,
    text: texts.join(' '),
    confirm: 'Delete',
    danger: true,
    alt: { label: 'Archive instead', value: 'archive' },
  };
}
