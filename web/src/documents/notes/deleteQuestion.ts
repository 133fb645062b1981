// What deleting a page asks first, as the confirm dialog's options: nothing
// when nothing links to it, else a danger dialog that names what is linked
// and the pages whose links break, with "Archive instead" beside "Delete".
// The texts are the delete question's (deleteDialog.ts); the counts come from
// the core's `impact`.

import type { Impact } from '../../core/vault.ts';
import type { ConfirmOptions } from '../../ui/confirmStore.ts';
import { deleteQuestion as question } from './deleteDialog.ts';

/**
 * The dialog shown before deleting the note `title`; null when nothing links
 * to it, so it is deleted at once (its toast offers Undo). `titleOf` names an
 * invoice for the list.
 */
export function deleteQuestion(title: string, impact: Impact, titleOf: (id: string) => string): ConfirmOptions | null {
  const asked = question({
    title,
    type: 'item',
    taskOrEvent: false,
    page: true,
    impact,
    invoiceTitles: impact.invoices.slice(0, 3).map(titleOf),
  });
  if (asked === null) return null;
  return {
    title: asked.title,
    ...(asked.text === undefined ? {} : { text: asked.text }),
    ...(asked.text2 === undefined ? {} : { text2: asked.text2 }),
    confirm: 'Delete',
    danger: true,
    ...(asked.alt === undefined ? {} : { alt: { label: asked.alt.label, value: asked.alt.value } }),
  };
}
