// The one open menu of a window: `openMenu` replaces any open one, `closeMenu`
// closes it and gives focus back to its anchor. React-free; `MenuHost` shows it.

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
  point?: Point;
  items: readonly MenuItem[];
  options: MenuOptions;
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
    this.open = {
      id: ++this.counter,
      anchor,
      ...(anchor === null ? { point: at as Point } : {}),
      items,
      options,
    };
    this.changed();
  }

  /** Closes the menu; focus returns to its anchor unless `refocus` is false. */
  closeMenu(refocus = true): void {
    const open = this.open;
    if (open === null) return;
    this.open = null;
    this.changed();
    if (refocus && open.anchor?.isConnected) open.anchor.focus();
  }

  private changed(): void {
    for (const listener of [...this.listeners]) listener();
  }
}
