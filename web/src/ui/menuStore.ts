// The one open menu of a window: `openMenu` replaces any open one, `closeMenu`
// closes it and gives focus back to its anchor, or to where it was.
// React-free; `MenuHost` shows it.

import type { MenuItem } from './menuModel.ts';
import type { Point } from './placement.ts';

export interface MenuOptions {
  /** The menu's accessible name; "Actions" when absent. */
  label?: string;
  /** The placeholder of a filter field; no field without it. */
  search?: string;
  minWidth?: number;
  /** Runs on Backspace in an empty filter. */
  back?: () => void;
}

export interface OpenMenu {
  id: number;
  anchor: HTMLElement | null;
  /** Where focus goes back to: the anchor, else what had focus on opening. */
  returnTo: HTMLElement | null;
  point?: Point;
  items: readonly MenuItem[];
  options: MenuOptions;
}

function activeElement(): HTMLElement | null {
  if (typeof document === 'undefined') return null;
  const active = document.activeElement;
  return active instanceof HTMLElement && active !== document.body ? active : null;
}

export class MenuStore {
  private open: OpenMenu | null = null;
  private readonly listeners = new Set<() => void>();
  private counter = 0;

  readonly current = (): OpenMenu | null => this.open;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  openMenu(at: HTMLElement | Point, items: readonly MenuItem[], options: MenuOptions = {}): void {
    const anchor = at instanceof HTMLElement ? at : null;
    const focused = this.open?.returnTo ?? activeElement();
    this.open = {
      id: ++this.counter,
      anchor,
      returnTo: anchor ?? focused,
      ...(anchor === null ? { point: at as Point } : {}),
      items,
      options,
    };
    this.changed();
  }

  /** Closes the menu; focus returns to its anchor (else where it was) unless `refocus` is false. */
  closeMenu(refocus = true): void {
    const open = this.open;
    if (open === null) return;
    this.open = null;
    this.changed();
    if (refocus && open.returnTo?.isConnected) open.returnTo.focus();
  }

  private changed(): void {
    for (const listener of [...this.listeners]) listener();
  }
}
