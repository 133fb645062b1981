// Opening the When popover for a todo: a dialog "When: " and the todo's text
// on the picker layer, beside its anchor, at a point, or at the window's
// upper middle. What is typed before its field has the focus goes into the
// field, so its contents are drawn at once rather than loaded.

import { createElement } from 'react';
import type { Point } from '../../ui/placement.ts';
import { boundWhen, todayOf } from './binding.ts';
import { todoView, type WhenMode } from './whenModel.ts';
import WhenPopover from './WhenPopover.tsx';

/** Where the popover goes without an anchor or a point: 180 px left of the middle, a fifth of the way down. */
export function whenPopoverPoint(win: { innerWidth: number; innerHeight: number }): Point {
  return { x: win.innerWidth / 2 - 180, y: win.innerHeight * 0.2 };
}

/**
 * Opens the When popover for the todo `id`; any open picker closes first.
 * Answers false when no workspace is open or no todo has the id.
 */
export function openWhenPopover(id: string, at: Element | Point | null = null, mode: WhenMode = 'when'): boolean {
  const binding = boundWhen();
  const view = todoView(binding.core, id, todayOf(binding));
  if (view === null) return false;
  const anchor = at instanceof HTMLElement ? at : null;
  const point = at === null || at instanceof Element ? whenPopoverPoint(window) : at;
  binding.pickers.openPicker(
    {
      kind: 'when',
      label: `When: ${view.text}`,
      point,
      keepOnPressIn: '.menu, .toast-stack',
      render: ({ initialQuery, close }) => createElement(WhenPopover, { id, mode, initialQuery, close }),
    },
    anchor,
  );
  return true;
}
