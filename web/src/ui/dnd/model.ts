// The drag engine's vocabulary and its pure decisions: when a press becomes a
// drag, which moves are worth processing, where a drop lands among rows and
// where the insertion line goes. No DOM and no timers here; the engine feeds
// these with measured boxes and pointer points.

/** Pixels a mouse or pen press must travel before the drag goes live. */
export const DRAG_THRESHOLD = 4;
/** Moves closer than this to the last processed point are ignored. */
export const MOVE_MIN = 2;
/** A touch press held this long without moving lifts the item. */
export const LONG_PRESS_MS = 400;
/** Touch movement that abandons a press before the lift, or makes a lifted drag live. */
export const TOUCH_SLOP = 8;
/** How long the live region remembers its last text. */
export const ANNOUNCE_MEMORY_MS = 1500;
/** The touch ghost sits this far left of and above the finger (phones lift it higher). */
export const TOUCH_LIFT = { x: 24, y: 48, phoneY: 56 } as const;

export interface Point {
  readonly x: number;
  readonly y: number;
}

export interface Box {
  readonly top: number;
  readonly bottom: number;
  readonly left: number;
  readonly width: number;
}

/**
 * Where a drop lands: the target element's drop key and, for a placement
 * between rows, the rows after which and before which the dragged ones go
 * (null at either end of the list).
 */
export interface DropPosition {
  readonly key: string;
  readonly after?: string | null;
  readonly before?: string | null;
}

/** A step of a drop: one operation call. */
export interface DropOp {
  readonly op: string;
  readonly args?: Record<string, unknown>;
}

/** What a target's `ops` and `done` receive. */
export interface OpsContext {
  readonly state: unknown;
  /** The current Day. */
  readonly today: string;
  /** The current Stamp. */
  readonly now: string;
  /** A fresh record identifier with the given type prefix. */
  readonly newId: (type: string) => string;
  /** The value a "Move to…" entry's picker chose, when it has one. */
  readonly value?: unknown;
}

/** One entry a target offers to "Move to…". */
export interface MoveEntry {
  readonly position: DropPosition;
  readonly label: string;
  /** The heading the entry is listed under. */
  readonly group: string;
  /** The refusal, when the target knows it already; else `can` is asked. */
  readonly refusal?: string;
}

/** What the engine tells `locate` about the drag. */
export interface DragInfo {
  readonly ids: readonly string[];
}

export interface DropTarget {
  readonly id: string;
  /** Record kinds taken; a drag is offered only when every dragged record is of one of them. */
  readonly accepts: readonly string[];
  /** Where in `element` a drop at (x, y) lands; the default locate when absent. */
  locate?(element: HTMLElement, x: number, y: number, drag: DragInfo): DropPosition | null;
  /** A refusal text, or null when the drop is allowed. */
  can(ids: readonly string[], position: DropPosition, state: unknown): string | null;
  /** The text shown while hovering; empty for none. */
  label(ids: readonly string[], position: DropPosition, state: unknown): string;
  /** The entries offered to "Move to…". */
  targets?(ids: readonly string[], state: unknown): readonly MoveEntry[];
  ops(ids: readonly string[], position: DropPosition, context: OpsContext): readonly DropOp[];
  /** The toast text after the drop, or empty. */
  done(count: number, position: DropPosition, context: OpsContext): string;
  /** Called after a successful drop with the ghost's last rectangle. */
  settled?(ids: readonly string[], position: DropPosition, ghost: DOMRect | null): void;
}

/** What a draggable element carries. */
export interface DragPlan {
  /** The record id. */
  readonly id: string;
  /** May be dragged on touch screens (after a long press). */
  readonly touch?: boolean;
  /** The ghost keeps the element's size and grab offset. */
  readonly card?: boolean;
  /** The current selection: dragging an element of it drags all of it. */
  readonly group?: readonly string[];
  /** What a long press does on touch screens when no drag follows. */
  readonly long?: () => void;
  /** The item can be picked up but never dropped; the text says why. */
  readonly readOnly?: string;
}

/** What a start hook decides about a drag that is starting. */
export type StartVerdict =
  { readonly veto: true } | { readonly data?: unknown; readonly handler?: DragHandler } | undefined;

/** A handler that took a drag over (resizing, for example). */
export interface DragHandler {
  move(point: Point): void;
  drop(point: Point): void;
  cancel(): void;
}

export type StartHook = (plan: DragPlan, element: HTMLElement, point: Point) => StartVerdict;

export interface InsertionLine {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  /** Indent for text lists, from the element's left edge. */
  readonly inset: number;
}

export interface CardGeometry {
  /** Grab offset from the card's top left corner. */
  readonly dx: number;
  readonly dy: number;
  readonly width: number;
  readonly height: number;
}

/** The drag state the ghost view and the styling of sources and targets read. */
export interface DragState {
  readonly ids: readonly string[];
  readonly live: boolean;
  readonly pointer: Point | null;
  readonly refusal: string;
  readonly label: string;
  readonly title: string;
  readonly what: string;
  readonly overSource: boolean;
  readonly line: InsertionLine | null;
  readonly card: CardGeometry | null;
  /** Where a cancelled ghost flies back to; set while it is returning. */
  readonly returning: Point | null;
  readonly lifted: boolean;
  readonly touch: boolean;
  readonly hookData: unknown;
  readonly target: string | null;
  readonly position: DropPosition | null;
  /** The ids just dropped, for a flash. */
  readonly dropped: readonly string[];
  readonly mode: 'move' | 'resize';
}

export const IDLE: DragState = Object.freeze({
  ids: [],
  live: false,
  pointer: null,
  refusal: '',
  label: '',
  title: '',
  what: '',
  overSource: false,
  line: null,
  card: null,
  returning: null,
  lifted: false,
  touch: false,
  hookData: undefined,
  target: null,
  position: null,
  dropped: [],
  mode: 'move',
});

export function distance(a: Point, b: Point): number {
  return Math.hypot(a.x - b.x, a.y - b.y);
}

/** Whether a mouse or pen drag goes live at `point` for a press at `press`. */
export function mouseGoesLive(press: Point, point: Point): boolean {
  return distance(press, point) >= DRAG_THRESHOLD;
}

/** Whether a move to `point` is worth processing after `last` (none processed yet: always). */
export function worthProcessing(last: Point | null, point: Point): boolean {
  return last === null || distance(last, point) >= MOVE_MIN;
}

export type TouchPhase = 'pending' | 'lifted' | 'live' | 'abandoned';

export type TouchEvent = { type: 'move'; point: Point } | { type: 'hold' } | { type: 'release' };

/** What the engine does after a touch event. */
export type TouchAction = 'none' | 'lift' | 'live' | 'abandon' | 'long' | 'reset';

/**
 * The long-press rule of a touch press at `press`: holding still lifts the
 * item, moving while lifted makes the drag live, moving before the lift
 * abandons it (the page scrolls), releasing while lifted without moving runs
 * the long-press action.
 */
export function touchStep(phase: TouchPhase, press: Point, event: TouchEvent): [TouchPhase, TouchAction] {
  if (phase === 'abandoned' || phase === 'live') {
    return [phase, event.type === 'release' ? 'reset' : 'none'];
  }
  switch (event.type) {
    case 'hold':
      return phase === 'pending' ? ['lifted', 'lift'] : [phase, 'none'];
    case 'release':
      return phase === 'lifted' ? ['abandoned', 'long'] : ['abandoned', 'reset'];
    case 'move': {
      if (distance(press, event.point) <= TOUCH_SLOP) return [phase, 'none'];
      return phase === 'pending' ? ['abandoned', 'abandon'] : ['live', 'live'];
    }
  }
}

export interface RowBox {
  readonly id: string;
  readonly top: number;
  readonly bottom: number;
}

/**
 * The default placement: the gap before the first row (not being dragged)
 * whose vertical middle is below `y`; `after` is the row before that gap.
 * Rows are in list order.
 */
export function defaultLocate(
  rows: readonly RowBox[],
  y: number,
  dragged: ReadonlySet<string>,
  key: string,
): DropPosition {
  let after: string | null = null;
  for (const row of rows) {
    if (dragged.has(row.id)) continue;
    if ((row.top + row.bottom) / 2 > y) return { key, after, before: row.id };
    after = row.id;
  }
  return { key, after, before: null };
}

/**
 * Where the insertion line goes: at the top (minus 1 pixel) of the row after
 * the gap, else at the bottom (plus 1 pixel) of the row before it, else under
 * the drop anchor of the key, else at the top of the element.
 */
export function placeLine(
  position: DropPosition,
  rowBox: (id: string) => Box | null,
  element: Box,
  anchor: Box | null,
  inset = 0,
): InsertionLine {
  const line = (box: Box, y: number): InsertionLine => ({ x: box.left, y, width: box.width, inset });
  const before = position.before ? rowBox(position.before) : null;
  if (before !== null) return line(before, before.top - 1);
  const after = position.after ? rowBox(position.after) : null;
  if (after !== null) return line(after, after.bottom + 1);
  if (anchor !== null) return line(element, anchor.bottom);
  return line(element, element.top);
}

/**
 * The "what" of a drag: the title for one record, else the count and
 * "todos" when every record is a todo, else "items".
 */
export function whatOf(count: number, title: string, allTodos: boolean): string {
  if (count <= 1) return title;
  return `${String(count)} ${allTodos ? 'todos' : 'items'}`;
}

/** Whether every dragged record has one of the accepted kinds. */
export function acceptsAll(accepts: readonly string[], kinds: readonly (readonly string[])[]): boolean {
  return kinds.every((k) => k.some((kind) => accepts.includes(kind)));
}

/** The dragged ids: the selection when it holds the item, else the item alone. */
export function draggedIds(plan: DragPlan): readonly string[] {
  const group = plan.group ?? [];
  return group.includes(plan.id) ? group : [plan.id];
}
