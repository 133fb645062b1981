// The workspace's keyboard: how a key press is named, the table of workspace
// actions and their shortcuts, the document-level dispatcher that runs them,
// and F6 navigation between the app's regions. React-free; Workspace.tsx
// installs the dispatcher and supplies what each action does.

import { isMac } from '../ui/keys.ts';

/** The parts of a key press a combo is made from. */
export interface KeyPress {
  readonly key: string;
  readonly code: string;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
  readonly altKey: boolean;
  readonly shiftKey: boolean;
}

// Punctuation keys are named by their physical key while Mod or Alt is held:
// Alt (Option on a Mac) turns them into other characters, and layouts move them.
const PUNCTUATION_CODES: ReadonlyMap<string, string> = new Map([
  ['BracketLeft', 'bracketleft'],
  ['BracketRight', 'bracketright'],
  ['Backslash', 'backslash'],
  ['Slash', 'slash'],
  ['Comma', 'comma'],
  ['Period', 'period'],
  ['Backquote', 'backquote'],
  ['Semicolon', 'semicolon'],
  ['Quote', 'quote'],
  ['Minus', 'minus'],
  ['Equal', 'equal'],
]);

// The same names for the characters a written shortcut may end with.
// "-" is the separator of written shortcuts, so it has no entry.
const PUNCTUATION_CHARS: ReadonlyMap<string, string> = new Map([
  ['[', 'bracketleft'],
  [']', 'bracketright'],
  ['\\', 'backslash'],
  ['/', 'slash'],
  [',', 'comma'],
  ['.', 'period'],
  ['`', 'backquote'],
  [';', 'semicolon'],
  ["'", 'quote'],
  ['=', 'equal'],
]);

/** Lower-case letters and digits keep Shift in a combo; other single characters already show it. */
const SHIFT_KEEPING = /^[\p{Ll}\p{Nd}]$/u;

function joinCombo(mod: boolean, alt: boolean, shift: boolean, name: string): string {
  const parts: string[] = [];
  if (mod) parts.push('mod');
  if (alt) parts.push('alt');
  if (shift) parts.push('shift');
  parts.push(name);
  return parts.join('+');
}

/**
 * The combo a key press makes: "mod", "alt" and "shift" as held, in that
 * order, then the key's name, joined by "+". Mod is ⌘ on a Mac and Ctrl
 * elsewhere; the other of the two is not part of any combo.
 */
export function comboOfEvent(event: KeyPress, mac: boolean = isMac()): string {
  const mod = mac ? event.metaKey : event.ctrlKey;
  const alt = event.altKey;
  let name: string;
  const physical = mod || alt ? PUNCTUATION_CODES.get(event.code) : undefined;
  // On a Mac, Option turns letters and digits into other characters (Option+A
  // types "å"), so there they are named by the physical key.
  const optioned = mac && alt ? /^(?:Key([A-Z])|Digit(\d))$/.exec(event.code) : null;
  if (physical !== undefined) name = physical;
  else if (optioned !== null) name = (optioned[1] ?? optioned[2] ?? '').toLowerCase();
  else name = event.key.toLowerCase();
  if (name === ' ') name = 'space';
  // Shift+1 arrives as "!" and Shift+/ as "?": the character already carries the Shift.
  const shift = event.shiftKey && (name.length !== 1 || SHIFT_KEEPING.test(name));
  return joinCombo(mod, alt, shift, name);
}

/** The combo of a written shortcut such as "Mod-Shift-z" ("mod+shift+z"). */
export function comboOfShortcut(shortcut: string): string {
  const pieces = shortcut.toLowerCase().split('-');
  const last = pieces.pop() ?? '';
  let mod = false;
  let alt = false;
  let shift = false;
  for (const piece of pieces) {
    if (piece === 'mod') mod = true;
    else if (piece === 'alt') alt = true;
    else if (piece === 'shift') shift = true;
    else throw new RangeError(`Unknown modifier "${piece}" in the shortcut "${shortcut}"`);
  }
  return joinCombo(mod, alt, shift, PUNCTUATION_CHARS.get(last) ?? last);
}

/** A written shortcut as the platform shows it ("Ctrl + Shift + Z", "⌘ + K"); "—" when there is none. */
export function shortcutLabel(shortcut: string | undefined, mac: boolean = isMac()): string {
  if (shortcut === undefined || shortcut === '') return '—';
  return shortcut
    .split('-')
    .map((piece) => {
      const lower = piece.toLowerCase();
      if (lower === 'mod') return mac ? '⌘' : 'Ctrl';
      if (lower === 'alt') return mac ? '⌥' : 'Alt';
      if (lower === 'shift') return 'Shift';
      return piece === '\\' ? piece : piece.toUpperCase();
    })
    .join(' + ');
}

/** The focus inside `el`'s open shadow roots, innermost first; `el` itself when there is none. */
function innermostFocus(el: Element | null): Element | null {
  let inner = el;
  while (inner?.shadowRoot?.activeElement) inner = inner.shadowRoot.activeElement;
  return inner;
}

/** The focused element, following open shadow roots to the innermost one. */
export function deepActiveElement(doc: Document): Element | null {
  return innermostFocus(doc.activeElement);
}

/** Input types that take no typing, so the workspace's keys stay live on them. */
const NON_TEXT_INPUTS: ReadonlySet<string> = new Set(['checkbox', 'radio', 'button', 'submit', 'range', 'color']);

function isContentEditable(el: Element): boolean {
  if ((el as Partial<HTMLElement>).isContentEditable === true) return true;
  // Without layout (and in older engines) isContentEditable may be missing; the attribute decides.
  const host = el.closest('[contenteditable]');
  return host !== null && host.getAttribute('contenteditable')?.toLowerCase() !== 'false';
}

/** True when the element (or the focus inside its open shadow root) takes typed text. */
export function isTextInput(element: Element | null): boolean {
  const el = innermostFocus(element);
  if (el === null) return false;
  switch (el.localName) {
    case 'textarea':
    case 'select':
      return true;
    case 'input':
      return !NON_TEXT_INPUTS.has((el as HTMLInputElement).type);
    default:
      return isContentEditable(el);
  }
}

/** The window event the F1 key raises; the keyboard-help dialog opens on it. */
export const KEYBOARD_HELP_EVENT = 'quarn-keyboard-help';

export type WorkspaceActionId =
  | 'settings'
  | 'help'
  | 'search'
  | 'new-note'
  | 'new-tab'
  | 'close-tab'
  | 'next-tab'
  | 'previous-tab'
  | 'split'
  | 'pane-1'
  | 'pane-2'
  | 'pane-3'
  | 'focus-mode'
  | 'navigation'
  | 'details'
  | 'files'
  | 'recent'
  | 'bookmarks'
  | 'all-notes'
  | 'region-next'
  | 'region-previous'
  | 'undo'
  | 'redo'
  | 'rename';

export type WorkspaceActionGroup = 'Workspace' | 'Tabs & panes' | 'Navigation' | 'Editing';

export interface WorkspaceAction {
  readonly id: WorkspaceActionId;
  readonly label: string;
  /** The written shortcut shown for the action; absent when it has none. */
  readonly key?: string;
  /** Further shortcuts that run the action without being shown. */
  readonly aliases?: readonly string[];
  readonly group: WorkspaceActionGroup;
}

/** Every workspace action, in the order the shortcut list shows them. */
export const WORKSPACE_ACTIONS: readonly WorkspaceAction[] = [
  { id: 'settings', label: 'Open Settings', key: 'Mod-,', group: 'Workspace' },
  { id: 'help', label: 'Keyboard shortcuts', key: 'F1', group: 'Workspace' },
  { id: 'search', label: 'Search documents and commands', key: 'Mod-k', group: 'Workspace' },
  {
    id: 'new-note',
    label: 'New document in the active pane',
    key: 'Mod-n',
    aliases: ['Mod-Shift-n'],
    group: 'Workspace',
  },
  { id: 'new-tab', label: 'New tab in the active pane', key: 'Mod-t', group: 'Tabs & panes' },
  { id: 'close-tab', label: 'Close active tab', key: 'Mod-w', group: 'Tabs & panes' },
  { id: 'next-tab', label: 'Next tab', key: 'Mod-Tab', group: 'Tabs & panes' },
  { id: 'previous-tab', label: 'Previous tab', key: 'Mod-Shift-Tab', group: 'Tabs & panes' },
  { id: 'split', label: 'Toggle split view', key: 'Mod-Shift-\\', group: 'Tabs & panes' },
  { id: 'pane-1', label: 'Focus pane 1', key: 'Mod-1', group: 'Tabs & panes' },
  { id: 'pane-2', label: 'Focus pane 2', key: 'Mod-2', group: 'Tabs & panes' },
  { id: 'pane-3', label: 'Focus pane 3', key: 'Mod-3', group: 'Tabs & panes' },
  { id: 'focus-mode', label: 'Toggle focus mode', key: 'Mod-Alt-Shift-f', group: 'Navigation' },
  { id: 'navigation', label: 'Toggle left sidebar', key: 'Mod-\\', group: 'Navigation' },
  { id: 'details', label: 'Toggle right sidebar', key: 'Mod-Alt-\\', group: 'Navigation' },
  { id: 'files', label: 'Open Files and focus search', key: 'Mod-Shift-e', group: 'Navigation' },
  { id: 'recent', label: 'Open Recent and focus search', key: 'Mod-Shift-r', group: 'Navigation' },
  { id: 'bookmarks', label: 'Open Bookmarks and focus search', key: 'Mod-Shift-b', group: 'Navigation' },
  { id: 'all-notes', label: 'Open All documents', key: 'Mod-Alt-a', group: 'Navigation' },
  { id: 'region-next', label: 'Focus next app region', key: 'F6', group: 'Navigation' },
  { id: 'region-previous', label: 'Focus previous app region', key: 'Shift-F6', group: 'Navigation' },
  { id: 'undo', label: 'Undo', key: 'Mod-z', group: 'Editing' },
  { id: 'redo', label: 'Redo', key: 'Mod-Shift-z', aliases: ['Mod-y'], group: 'Editing' },
  // Renaming is reached from the document's own controls; it has no shortcut of its own yet.
  { id: 'rename', label: 'Rename document', group: 'Editing' },
];

let byCombo: Map<string, WorkspaceAction> | null = null;

function comboTable(): Map<string, WorkspaceAction> {
  if (byCombo !== null) return byCombo;
  const table = new Map<string, WorkspaceAction>();
  for (const action of WORKSPACE_ACTIONS) {
    const shortcuts = [...(action.key === undefined ? [] : [action.key]), ...(action.aliases ?? [])];
    for (const shortcut of shortcuts) {
      const combo = comboOfShortcut(shortcut);
      const taken = table.get(combo);
      if (taken !== undefined) throw new Error(`"${shortcut}" runs both ${taken.id} and ${action.id}`);
      table.set(combo, action);
    }
  }
  byCombo = table;
  return table;
}

/** The action a combo runs, through its shortcut or one of its aliases. */
export function actionForCombo(combo: string): WorkspaceAction | undefined {
  return comboTable().get(combo);
}

export interface ShortcutDeps {
  /** True while the workspace takes no keys (locked, closing). */
  inert(): boolean;
  /** True while a dialog, menu, sheet or other overlay holds the keyboard. */
  overlayOpen(): boolean;
  paletteOpen(): boolean;
  closePalette(): void;
  /** Runs an action; false when it did nothing, so the key press goes on to the page. */
  // eslint-disable-next-line @typescript-eslint/no-invalid-void-type -- actions that always act return nothing
  run(id: WorkspaceActionId, event: KeyboardEvent): boolean | Promise<boolean> | void;
  readonly doc: Document;
  readonly mac?: boolean;
}

/** Engines that report composition only through the key code send 229 for every key of it. */
function composing(event: KeyboardEvent): boolean {
  // eslint-disable-next-line @typescript-eslint/no-deprecated -- the only composition signal some engines give
  return event.isComposing || event.keyCode === 229;
}

/**
 * The workspace's keydown handler, for the document in the capturing phase so
 * it sees shortcuts before the editor and the page do. A key press that runs
 * an action, or that an open overlay keeps from running one, goes no further.
 */
export function createShortcutHandler(deps: ShortcutDeps): (event: KeyboardEvent) => void {
  const mac = deps.mac ?? isMac();
  return (event) => {
    if (deps.inert() || event.defaultPrevented || composing(event)) return;
    // AltGr types characters on many layouts; those are text, not shortcuts.
    if (event.key === 'Dead' || event.getModifierState('AltGraph')) return;
    const action = actionForCombo(comboOfEvent(event, mac));
    if (action === undefined) return;

    const focus = deepActiveElement(deps.doc);
    if ((action.id === 'undo' || action.id === 'redo') && isTextInput(focus)) return;
    if (action.id === 'rename' && (focus?.closest('[data-pane]') ?? null) === null) return;

    if (action.id === 'search' && deps.paletteOpen()) {
      deps.closePalette();
    } else {
      // An overlay keeps the action from running but still takes the key press,
      // so the page under it does not act on it either.
      const blocked = deps.overlayOpen() || (action.id === 'help' && deps.paletteOpen());
      if (!blocked && deps.run(action.id, event) === false) return;
    }
    event.preventDefault();
    event.stopPropagation();
  };
}

/** The app's regions in the order F6 visits them. */
export const REGION_ORDER = [
  'rail',
  'folders',
  'tabs-1',
  'pane-1',
  'tabs-2',
  'pane-2',
  'tabs-3',
  'pane-3',
  'details',
  'settings',
] as const;

export type RegionName = (typeof REGION_ORDER)[number];

/** Whether an element has a box on screen. */
export type VisibleCheck = (el: Element) => boolean;

const hasBox: VisibleCheck = (el) => el.getClientRects().length > 0;

function shown(el: Element, visible: VisibleCheck): boolean {
  if (!el.isConnected || el.closest('[inert],[hidden]') !== null || !visible(el)) return false;
  const style = el.ownerDocument.defaultView?.getComputedStyle(el);
  return style?.visibility !== 'hidden' && style?.display !== 'none';
}

const FOCUSABLE = 'input, button, select, textarea, a[href], [tabindex]';

function canFocus(el: Element): el is HTMLElement {
  return typeof (el as Partial<HTMLElement>).focus === 'function';
}

/** A control the keyboard can reach: shown, enabled and in the tab order. */
function reachable(el: Element, visible: VisibleCheck): el is HTMLElement {
  if (!canFocus(el) || !shown(el, visible) || el.tabIndex < 0) return false;
  if ((el as Partial<HTMLButtonElement>).disabled === true) return false;
  return !(el.localName === 'input' && (el as HTMLInputElement).type === 'hidden');
}

/**
 * Where the focus may go in a region, best first: its editor, its selected
 * tab, its search field, its first control, then the region itself when it
 * is made focusable. Content of a region nested inside it is not its own.
 */
function focusTargets(region: Element, visible: VisibleCheck): HTMLElement[] {
  const own = (selector: string) =>
    Array.from(region.querySelectorAll(selector)).filter((el) => el.closest('[data-region]') === region);
  const targets: HTMLElement[] = [];
  for (const selector of ['[data-editor-input]', '[role="tab"][aria-selected="true"]', 'input[type="search"]']) {
    const found = own(selector).find((el) => canFocus(el) && shown(el, visible));
    if (found !== undefined && canFocus(found)) targets.push(found);
  }
  const first = own(FOCUSABLE).find((el) => reachable(el, visible));
  if (first !== undefined && canFocus(first)) targets.push(first);
  if (region.hasAttribute('tabindex') && canFocus(region)) targets.push(region);
  return targets;
}

function focusInRegion(region: Element, visible: VisibleCheck): boolean {
  if (!shown(region, visible)) return false;
  const doc = region.ownerDocument;
  for (const target of focusTargets(region, visible)) {
    target.focus();
    const now = deepActiveElement(doc);
    if (now === target || (now !== null && target.contains(now))) return true;
  }
  return false;
}

/** Every region element on the page, by the region order and then by document order. */
function orderedRegions(doc: Document): Element[] {
  return REGION_ORDER.flatMap((name) => Array.from(doc.querySelectorAll(`[data-region="${name}"]`)));
}

/** The innermost region holding the element, looking out through shadow roots. */
function regionOf(el: Element | null, regions: readonly Element[]): Element | null {
  let node: Node | null = el;
  while (node !== null) {
    if (node instanceof Element && regions.includes(node)) return node;
    const parent: Node | null = node.parentNode;
    node = parent instanceof ShadowRoot ? parent.host : parent;
  }
  return null;
}

/**
 * Moves the focus to the next (1) or previous (-1) region that can take it,
 * wrapping around. Returns false when no other region takes the focus.
 */
export function focusRegion(doc: Document, direction: 1 | -1, visible: VisibleCheck = hasBox): boolean {
  const regions = orderedRegions(doc);
  const count = regions.length;
  if (count === 0) return false;
  const current = regionOf(deepActiveElement(doc), regions);
  const from = current === null ? (direction === 1 ? -1 : count) : regions.indexOf(current);
  const tries = current === null ? count : count - 1;
  for (let step = 1; step <= tries; step++) {
    const region = regions[(((from + direction * step) % count) + count) % count];
    if (region !== undefined && focusInRegion(region, visible)) return true;
  }
  return false;
}

/** Moves the focus into the named region; false when it is absent or cannot take focus. */
export function focusRegionByName(doc: Document, name: RegionName, visible: VisibleCheck = hasBox): boolean {
  return Array.from(doc.querySelectorAll(`[data-region="${name}"]`)).some((region) => focusInRegion(region, visible));
}
