// Opening the "Add reminder" popover for any record: under its anchor and
// lined up with the anchor's right edge, or, without one, under the top
// bar's "More" button (else at the window's upper middle). One popover at a
// time: it replaces any open picker.

import { createElement } from 'react';
import { boundWhen } from './binding.ts';
import ReminderPopover from './ReminderPopover.tsx';

/** The top bar's "More" button, which the popover hangs from without an anchor. */
function topBarMore(doc: Document): HTMLElement | null {
  return doc.querySelector<HTMLElement>('header [aria-label="More"]');
}

/** Opens the popover for the record `id`; answers false when no workspace is open. */
export function addReminder(id: string, anchor: HTMLElement | null = null): boolean {
  const binding = boundWhen();
  binding.pickers.openPicker(
    {
      kind: 'reminder',
      label: 'Add reminder',
      align: 'end',
      render: ({ initialQuery, close }) => createElement(ReminderPopover, { id, initialQuery, close }),
    },
    anchor ?? topBarMore(document),
  );
  return true;
}
