// The Todos page's keys: what a key press means on the page and on a focused
// row or card. Pure; the page decides whether keys are listened to at all
// (never while typing or while an overlay has focus).

export interface KeyPress {
  readonly key: string;
  readonly shiftKey: boolean;
  readonly altKey: boolean;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
}

export type PageKey =
  | 'quick-add'
  | 'new-project'
  | 'layout-list'
  | 'layout-board'
  | 'first-row'
  | 'group-sort'
  | 'rename'
  | 'filter'
  | 'search';

export type RowKey =
  | 'next'
  | 'previous'
  | 'left'
  | 'right'
  | 'open'
  | 'edit'
  | 'toggle'
  | 'move-to'
  | 'when'
  | 'snooze'
  | 'delete'
  | 'up'
  | 'down'
  | 'top'
  | 'bottom'
  | 'menu';

/** A page key; keys held with Ctrl, ⌘ or Alt are not page keys. */
export function pageKeyOf(e: KeyPress): PageKey | null {
  if (e.ctrlKey || e.metaKey || e.altKey) return null;
  if (e.shiftKey) return e.key === 'V' || e.key === 'v' ? 'group-sort' : null;
  switch (e.key) {
    case 'n':
      return 'quick-add';
    case 'c':
      return 'new-project';
    case '1':
      return 'layout-list';
    case '2':
      return 'layout-board';
    case 'j':
      return 'first-row';
    case 'e':
      return 'rename';
    case 'f':
      return 'filter';
    case '/':
      return 'search';
    default:
      return null;
  }
}

/** A key on a focused row (list) or card (board); `mac` makes ⌘ the mod key. */
export function rowKeyOf(e: KeyPress, mac: boolean): RowKey | null {
  const mod = mac ? e.metaKey : e.ctrlKey;
  const vertical = e.key === 'ArrowUp' ? 'up' : e.key === 'ArrowDown' ? 'down' : null;
  if (vertical !== null) {
    if (e.altKey && e.shiftKey) return vertical === 'up' ? 'top' : 'bottom';
    if (e.altKey || mod) return vertical;
    if (e.shiftKey || e.ctrlKey || e.metaKey) return null;
    return vertical === 'up' ? 'previous' : 'next';
  }
  if (e.key === 'F10' && e.shiftKey) return 'menu';
  if (e.key === 'ContextMenu') return 'menu';
  if (mod && e.key === 'Backspace') return 'delete';
  if (e.ctrlKey || e.metaKey || e.altKey || e.shiftKey) return null;
  switch (e.key) {
    case 'j':
      return 'next';
    case 'k':
      return 'previous';
    case 'ArrowLeft':
      return 'left';
    case 'ArrowRight':
      return 'right';
    case 'Enter':
      return 'open';
    case 'e':
      return 'edit';
    case 'd':
      return 'toggle';
    case 'm':
      return 'move-to';
    case 'w':
      return 'when';
    case 'h':
      return 'snooze';
    case '.':
      return 'menu';
    default:
      return null;
  }
}

/** Whether key presses from this element are typing, which the page leaves alone. */
export function isTyping(target: EventTarget | null): boolean {
  if (typeof HTMLElement === 'undefined' || !(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  const tag = target.tagName;
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if (tag !== 'INPUT') return false;
  const type = (target as HTMLInputElement).type;
  return !['checkbox', 'radio', 'button', 'submit', 'reset', 'range', 'color'].includes(type);
}
