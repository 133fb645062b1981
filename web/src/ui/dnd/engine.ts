// The drag engine: one per window. Pages register drop targets and make
// elements draggable; the engine does the pointer work (threshold, long press
// on touch screens, frame-throttled moves), finds the target under the
// pointer, keeps the drag state the ghost view draws, announces what happens
// and runs a drop's operations through its host. It knows no record kind or
// operation of its own: everything product-specific comes from the targets
// and the host.

import { Announcer, liveRegion } from './announcer.ts';
import {
  IDLE,
  LONG_PRESS_MS,
  acceptsAll,
  defaultLocate,
  draggedIds,
  mouseGoesLive,
  placeLine,
  touchStep,
  whatOf,
  worthProcessing,
  type Box,
  type DragHandler,
  type DragPlan,
  type DragState,
  type DropOp,
  type DropPosition,
  type DropTarget,
  type OpsContext,
  type Point,
  type StartHook,
  type TouchPhase,
} from './model.ts';

/** What the engine needs of the page it serves. */
export interface DndHost {
  /** The current state handed to targets. */
  state(): unknown;
  /** The context of a drop's operations; `value` is a picker's choice. */
  context(value?: unknown): OpsContext;
  /** The kinds of a record (for example "todo", "event"), or null when it no longer exists. */
  kindsOf(id: string): readonly string[] | null;
  /** A record's display title. */
  titleOf(id: string): string;
  /** Runs a drop's operations with its done text; answers whether they were applied. */
  run(ops: readonly DropOp[], done: string): Promise<boolean>;
  /** Shows a toast (`error` for refusals). */
  toast(text: string, error?: boolean): void;
  /** Whether long-press dragging on touch screens is switched on. */
  touchEnabled(): boolean;
}

export const CANCELLED = 'Cancelled, back in place';

/** Presses on these (inside a draggable) stay with the control and start no drag. */
const CONTROLS =
  'input, textarea, select, [role="checkbox"], [contenteditable]:not([contenteditable="false"]), [data-no-drag], [data-open], details[open]';

interface Press {
  readonly pointerId: number;
  readonly element: HTMLElement;
  readonly plan: DragPlan;
  readonly press: Point;
  readonly touch: boolean;
  touchPhase: TouchPhase;
  holdTimer: ReturnType<typeof setTimeout> | null;
  handler: DragHandler | null;
  hookData: unknown;
  live: boolean;
  ids: readonly string[];
  latest: Point;
  processed: Point | null;
  frame: number | null;
  dropElement: HTMLElement | null;
  target: DropTarget | null;
  position: DropPosition | null;
  refusal: string;
  label: string;
}

function seconds(text: string, fallback: number): number {
  const value = text.trim();
  if (value.endsWith('ms')) return Number.parseFloat(value) || 0;
  if (value.endsWith('s')) return (Number.parseFloat(value) || 0) * 1000;
  return fallback;
}

function box(element: Element): Box {
  const r = element.getBoundingClientRect();
  return { top: r.top, bottom: r.bottom, left: r.left, width: r.width };
}

export class DragEngine {
  private readonly targetsById = new Map<string, DropTarget>();
  private readonly plans = new Map<HTMLElement, { plan: DragPlan; off: () => void }>();
  private readonly hooks = new Set<StartHook>();
  private readonly listeners = new Set<() => void>();
  private current: DragState = IDLE;
  private pressed: Press | null = null;
  private announcer: Announcer | null = null;
  private returnTimer: ReturnType<typeof setTimeout> | null = null;
  private flashTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly host: DndHost,
    private readonly doc: Document = document,
  ) {}

  // --- Registration -------------------------------------------------------

  /** Registers a drop target; a second registration of the same id is ignored. */
  register(target: DropTarget): void {
    if (!this.targetsById.has(target.id)) this.targetsById.set(target.id, target);
  }

  target(id: string): DropTarget | undefined {
    return this.targetsById.get(id);
  }

  targets(): readonly DropTarget[] {
    return [...this.targetsById.values()];
  }

  /** Makes `element` draggable with `plan` (or updates its plan); answers the removal. */
  draggable(element: HTMLElement, plan: DragPlan): () => void {
    const known = this.plans.get(element);
    element.dataset.dragId = plan.id;
    if (known !== undefined) {
      known.plan = plan;
      return known.off;
    }
    const onDown = (event: PointerEvent): void => {
      this.onPointerDown(element, event);
    };
    const noNative = (event: Event): void => {
      event.preventDefault();
    };
    element.addEventListener('pointerdown', onDown);
    element.addEventListener('dragstart', noNative);
    element.draggable = false;
    const entry = {
      plan,
      off: () => {
        if (this.plans.get(element) !== entry) return;
        this.plans.delete(element);
        element.removeEventListener('pointerdown', onDown);
        element.removeEventListener('dragstart', noNative);
        delete element.dataset.dragId;
      },
    };
    this.plans.set(element, entry);
    return entry.off;
  }

  /**
   * Makes every element under `root` that carries `data-drag-id` draggable,
   * with the plan `planOf` gives it at the press (none: not draggable);
   * answers the removal. Suits long lists whose rows come and go.
   */
  delegate(root: HTMLElement, planOf: (element: HTMLElement) => DragPlan | null): () => void {
    const onDown = (event: PointerEvent): void => {
      const hit = event.target instanceof Element ? event.target.closest<HTMLElement>('[data-drag-id]') : null;
      if (hit === null || !root.contains(hit) || this.plans.has(hit)) return;
      const plan = planOf(hit);
      if (plan !== null) this.press(hit, plan, event);
    };
    const noNative = (event: Event): void => {
      event.preventDefault();
    };
    root.addEventListener('pointerdown', onDown);
    root.addEventListener('dragstart', noNative);
    return () => {
      root.removeEventListener('pointerdown', onDown);
      root.removeEventListener('dragstart', noNative);
    };
  }

  /** Adds a hook consulted when a drag starts; answers its removal. */
  addStartHook(hook: StartHook): () => void {
    this.hooks.add(hook);
    return () => {
      this.hooks.delete(hook);
    };
  }

  // --- State --------------------------------------------------------------

  readonly state = (): DragState => this.current;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  /** Whether a press or drag is in progress. */
  get active(): boolean {
    return this.pressed !== null || this.current.returning !== null;
  }

  announce(text: string): void {
    this.announcer ??= new Announcer((t) => {
      liveRegion(this.doc).textContent = t;
    });
    this.announcer.announce(text);
  }

  /**
   * Runs a drop of `ids` on `target` at `position` (a pointer drop or a
   * "Move to…" pick): refusals are shown and announced, the operations run
   * with the done text, and the dropped rows flash. Answers whether it applied.
   */
  async drop(
    target: DropTarget,
    ids: readonly string[],
    position: DropPosition,
    value?: unknown,
    ghost: DOMRect | null = null,
  ): Promise<boolean> {
    const refusal = target.can(ids, position, this.host.state());
    if (refusal !== null) {
      this.host.toast(refusal, true);
      this.announce(CANCELLED);
      return false;
    }
    const label = target.label(ids, position, this.host.state());
    const context = this.host.context(value);
    const ops = target.ops(ids, position, context);
    if (ops.length === 0) return false;
    const done = target.done(ids.length, position, context);
    const applied = await this.host.run(ops, done);
    if (!applied) return false;
    this.flash(ids);
    this.announce(done || label);
    target.settled?.(ids, position, ghost);
    return true;
  }

  private set(patch: Partial<DragState>): void {
    this.current = { ...this.current, ...patch };
    for (const listener of [...this.listeners]) listener();
  }

  private win(): Window {
    return this.doc.defaultView ?? window;
  }

  private duration(name: string, fallback: number): number {
    const style = this.win().getComputedStyle(this.doc.documentElement);
    return seconds(style.getPropertyValue(name), fallback);
  }

  // --- Press --------------------------------------------------------------

  private onPointerDown(element: HTMLElement, event: PointerEvent): void {
    const entry = this.plans.get(element);
    if (entry !== undefined) this.press(element, entry.plan, event);
  }

  private press(element: HTMLElement, plan: DragPlan, event: PointerEvent): void {
    if (event.button !== 0 || this.pressed !== null || this.current.returning !== null) return;
    const hit = event.target instanceof Element ? event.target.closest(CONTROLS) : null;
    if (hit !== null && element.contains(hit)) return;
    if (element.matches('[data-open]')) return;
    const touch = event.pointerType === 'touch';
    if (touch && (plan.touch !== true || !this.host.touchEnabled())) return;

    const point = { x: event.clientX, y: event.clientY };
    let handler: DragHandler | null = null;
    let hookData: unknown = undefined;
    for (const hook of this.hooks) {
      const verdict = hook(plan, element, point);
      if (verdict === undefined) continue;
      if ('veto' in verdict) return;
      if (verdict.data !== undefined) hookData = verdict.data;
      if (verdict.handler !== undefined) handler = verdict.handler;
    }

    this.pressed = {
      pointerId: event.pointerId,
      element,
      plan,
      press: point,
      touch,
      touchPhase: 'pending',
      holdTimer: null,
      handler,
      hookData,
      live: false,
      ids: [],
      latest: point,
      processed: null,
      frame: null,
      dropElement: null,
      target: null,
      position: null,
      refusal: '',
      label: '',
    };
    if (touch)
      this.pressed.holdTimer = setTimeout(() => {
        this.onTouch({ type: 'hold' });
      }, LONG_PRESS_MS);
    const win = this.win();
    win.addEventListener('pointermove', this.onMove, true);
    win.addEventListener('pointerup', this.onUp, true);
    win.addEventListener('pointercancel', this.onCancel, true);
    win.addEventListener('keydown', this.onKey, true);
    win.addEventListener('touchmove', this.onTouchMove, { capture: true, passive: false });
    win.addEventListener('contextmenu', this.onContextMenu, true);
  }

  private detach(): void {
    const win = this.win();
    win.removeEventListener('pointermove', this.onMove, true);
    win.removeEventListener('pointerup', this.onUp, true);
    win.removeEventListener('pointercancel', this.onCancel, true);
    win.removeEventListener('keydown', this.onKey, true);
    win.removeEventListener('touchmove', this.onTouchMove, true);
    win.removeEventListener('contextmenu', this.onContextMenu, true);
  }

  private readonly onTouchMove = (event: Event): void => {
    const p = this.pressed;
    if (p !== null && (p.touchPhase === 'lifted' || p.live)) event.preventDefault();
  };

  private readonly onContextMenu = (event: Event): void => {
    const p = this.pressed;
    if (p !== null && p.touch && (p.touchPhase === 'lifted' || p.live)) event.preventDefault();
  };

  private onTouch(event: Parameters<typeof touchStep>[2]): void {
    const p = this.pressed;
    if (p === null) return;
    const [phase, action] = touchStep(p.touchPhase, p.press, event);
    p.touchPhase = phase;
    switch (action) {
      case 'lift': {
        p.holdTimer = null;
        const nav = this.win().navigator;
        if ('vibrate' in nav) nav.vibrate(10);
        this.set({ lifted: true, touch: true });
        break;
      }
      case 'live':
        if (event.type === 'move') this.goLive(event.point);
        break;
      case 'abandon':
        this.reset();
        break;
      case 'long': {
        const long = p.plan.long;
        this.reset();
        this.swallowClick();
        long?.();
        break;
      }
      case 'reset':
      case 'none':
        break;
    }
  }

  // --- Moving -------------------------------------------------------------

  private readonly onMove = (event: PointerEvent): void => {
    const p = this.pressed;
    if (event.pointerId !== p?.pointerId) return;
    const point = { x: event.clientX, y: event.clientY };
    p.latest = point;
    if (!p.live) {
      if (p.touch) this.onTouch({ type: 'move', point });
      else if (mouseGoesLive(p.press, point)) this.goLive(point);
      return;
    }
    if (p.frame !== null) return;
    const once = { ran: false };
    const frame = this.win().requestAnimationFrame(() => {
      once.ran = true;
      p.frame = null;
      if (this.pressed === p) this.process(p, p.latest);
    });
    // A frame that ran at once (a test's clock) leaves nothing pending.
    if (!once.ran) p.frame = frame;
  };

  private goLive(point: Point): void {
    const p = this.pressed;
    if (p === null) return;
    this.win().getSelection()?.removeAllRanges();
    p.live = true;
    if (p.holdTimer !== null) clearTimeout(p.holdTimer);
    p.holdTimer = null;
    const base = { live: true, touch: p.touch, lifted: p.touch, pointer: point, hookData: p.hookData };
    if (p.handler !== null) {
      p.ids = [p.plan.id];
      this.set({ ...base, ids: p.ids, mode: 'resize' });
      p.handler.move(point);
      return;
    }
    const title = this.host.titleOf(p.plan.id);
    if (p.plan.readOnly !== undefined) {
      p.ids = [p.plan.id];
      p.refusal = p.plan.readOnly;
      this.set({ ...base, ids: p.ids, title, what: title, refusal: p.refusal, mode: 'move' });
      return;
    }
    const ids = draggedIds(p.plan);
    const kinds = ids.flatMap((id) => {
      const k = this.host.kindsOf(id);
      return k === null ? [] : [k];
    });
    if (kinds.length !== ids.length) {
      this.reset();
      return;
    }
    p.ids = ids;
    const allTodos = kinds.every((k) => k.includes('todo'));
    const what = whatOf(ids.length, this.host.titleOf(ids[0] ?? p.plan.id), allTodos);
    let card = null;
    if (p.plan.card === true) {
      const r = p.element.getBoundingClientRect();
      card = { dx: p.press.x - r.left, dy: p.press.y - r.top, width: r.width, height: r.height };
    }
    const idSet = new Set(ids);
    for (const el of this.doc.querySelectorAll<HTMLElement>('[data-drag-id]')) {
      if (idSet.has(el.dataset.dragId ?? '')) el.dataset.dragSource = '';
    }
    for (const el of this.doc.querySelectorAll<HTMLElement>('[data-drop]')) {
      const target = this.targetsById.get(el.dataset.drop ?? '');
      if (target === undefined || !acceptsAll(target.accepts, kinds)) el.dataset.dropDim = '';
    }
    this.set({ ...base, ids, title: this.host.titleOf(p.plan.id), what, card, mode: 'move' });
    this.announce(`Picked up ${what}`);
    this.process(p, point);
  }

  /** Finds the target under `point` and updates the hover state, the line and the marks. */
  private process(p: Press, point: Point): void {
    if (!worthProcessing(p.processed, point)) return;
    p.processed = point;
    if (p.handler !== null) {
      this.set({ pointer: point });
      p.handler.move(point);
      return;
    }
    const hit = this.doc.elementFromPoint(point.x, point.y);
    const overSource = hit !== null && p.element.contains(hit);
    if (p.plan.readOnly !== undefined) {
      this.set({ pointer: point, overSource });
      return;
    }
    const dropElement = hit?.closest<HTMLElement>('[data-drop]') ?? null;
    const target = dropElement === null ? undefined : this.targetsById.get(dropElement.dataset.drop ?? '');
    let position: DropPosition | null = null;
    if (dropElement !== null && target !== undefined) {
      const kinds = p.ids.map((id) => this.host.kindsOf(id) ?? []);
      if (acceptsAll(target.accepts, kinds)) {
        position = target.locate
          ? target.locate(dropElement, point.x, point.y, { ids: p.ids })
          : this.locateRows(dropElement, point.y, p.ids);
      }
    }
    if (dropElement === null || target === undefined || position === null) {
      this.markOver(p, null, '');
      p.target = null;
      p.position = null;
      p.refusal = '';
      p.label = '';
      this.set({ pointer: point, overSource, target: null, position: null, refusal: '', label: '', line: null });
      return;
    }
    const state = this.host.state();
    const refusal = target.can(p.ids, position, state) ?? '';
    const label = refusal === '' ? target.label(p.ids, position, state) : '';
    // A list may be one drop element over several groups: a new key is a new place too.
    const changed = p.dropElement !== dropElement || p.position?.key !== position.key;
    this.markOver(p, dropElement, refusal);
    p.target = target;
    p.position = position;
    p.refusal = refusal;
    p.label = label;
    const line = this.lineFor(dropElement, position);
    this.set({ pointer: point, overSource, target: target.id, position, refusal, label, line });
    if (changed) this.announce(refusal === '' ? label : refusal);
  }

  private rowsOf(dropElement: HTMLElement): HTMLElement[] {
    return [...dropElement.querySelectorAll<HTMLElement>('[data-drag-id]')];
  }

  private locateRows(dropElement: HTMLElement, y: number, ids: readonly string[]): DropPosition {
    const rows = this.rowsOf(dropElement).map((el) => ({ id: el.dataset.dragId ?? '', ...box(el) }));
    return defaultLocate(rows, y, new Set(ids), dropElement.dataset.dropKey ?? '');
  }

  private lineFor(dropElement: HTMLElement, position: DropPosition) {
    const placed = position.after !== undefined || position.before !== undefined;
    const anchor = [...dropElement.querySelectorAll<HTMLElement>('[data-drop-anchor]')].find(
      (el) => el.dataset.dropAnchor === position.key,
    );
    if (!placed && anchor === undefined) return null;
    const rows = this.rowsOf(dropElement);
    const rowBox = (id: string): Box | null => {
      const el = rows.find((r) => r.dataset.dragId === id);
      return el === undefined ? null : box(el);
    };
    const inset = Number.parseFloat(dropElement.dataset.dropInset ?? '0') || 0;
    return placeLine(position, rowBox, box(dropElement), anchor === undefined ? null : box(anchor), inset);
  }

  private markOver(p: Press, element: HTMLElement | null, refusal: string): void {
    if (p.dropElement !== null && p.dropElement !== element) delete p.dropElement.dataset.dropOver;
    p.dropElement = element;
    if (element !== null) element.dataset.dropOver = refusal === '' ? 'ok' : 'refused';
  }

  // --- Ending -------------------------------------------------------------

  private readonly onUp = (event: PointerEvent): void => {
    const p = this.pressed;
    if (event.pointerId !== p?.pointerId) return;
    const point = { x: event.clientX, y: event.clientY };
    if (!p.live) {
      if (p.touch) this.onTouch({ type: 'release' });
      this.reset();
      return;
    }
    this.swallowClick();
    if (p.frame !== null) this.win().cancelAnimationFrame(p.frame);
    p.frame = null;
    p.processed = null;
    if (p.handler !== null) {
      const handler = p.handler;
      this.reset();
      handler.drop(point);
      return;
    }
    if (p.plan.readOnly !== undefined) {
      const text = p.plan.readOnly;
      this.reset();
      this.host.toast(text, true);
      return;
    }
    this.process(p, point);
    if (p.target === null || p.position === null || p.refusal !== '') {
      this.cancel(p.refusal);
      return;
    }
    const target = p.target;
    const position = p.position;
    const ids = p.ids;
    const ghost = this.doc.querySelector('[data-dnd-ghost]')?.getBoundingClientRect() ?? null;
    this.reset();
    void this.drop(target, ids, position, undefined, ghost);
  };

  private readonly onCancel = (event: PointerEvent): void => {
    if (event.pointerId === this.pressed?.pointerId) this.cancel('');
  };

  private readonly onKey = (event: KeyboardEvent): void => {
    if (event.key !== 'Escape' || this.pressed === null) return;
    event.preventDefault();
    event.stopPropagation();
    this.cancel('');
  };

  /** Cancels the drag in progress: shows the refusal, announces it and flies the ghost back when it was live. */
  cancel(refusal = ''): void {
    const p = this.pressed;
    if (p === null) return;
    if (!p.live || p.handler !== null) {
      p.handler?.cancel();
      this.reset();
      return;
    }
    if (refusal !== '') this.host.toast(refusal, true);
    this.announce(CANCELLED);
    const r = p.element.isConnected ? p.element.getBoundingClientRect() : null;
    const back =
      r === null ? p.press : { x: r.left + (this.current.card?.dx ?? 0), y: r.top + (this.current.card?.dy ?? 0) };
    this.release();
    this.set({ returning: back, pointer: back, line: null, label: '', refusal: '', target: null, position: null });
    this.returnTimer = setTimeout(
      () => {
        this.returnTimer = null;
        this.set(IDLE);
      },
      this.duration('--duration-slow', 240),
    );
  }

  /** Ends listening and clears the marks, keeping the state for a fly-back. */
  private release(): void {
    const p = this.pressed;
    if (p === null) return;
    if (p.holdTimer !== null) clearTimeout(p.holdTimer);
    if (p.frame !== null) this.win().cancelAnimationFrame(p.frame);
    if (p.dropElement !== null) delete p.dropElement.dataset.dropOver;
    for (const el of this.doc.querySelectorAll<HTMLElement>('[data-drag-source]')) delete el.dataset.dragSource;
    for (const el of this.doc.querySelectorAll<HTMLElement>('[data-drop-dim]')) delete el.dataset.dropDim;
    this.pressed = null;
    this.detach();
  }

  private reset(): void {
    this.release();
    if (this.returnTimer !== null) clearTimeout(this.returnTimer);
    this.returnTimer = null;
    if (this.current !== IDLE) this.set(IDLE);
  }

  private swallowClick(): void {
    const win = this.win();
    const swallow = (event: Event): void => {
      event.preventDefault();
      event.stopPropagation();
      stop();
    };
    const stop = (): void => {
      win.removeEventListener('click', swallow, true);
    };
    win.addEventListener('click', swallow, true);
    setTimeout(stop, 0);
  }

  private flash(ids: readonly string[]): void {
    const set = new Set(ids);
    // The rows may be drawn anew in their new place: mark them on the next frame.
    this.win().requestAnimationFrame(() => {
      for (const el of this.doc.querySelectorAll<HTMLElement>('[data-drag-id]')) {
        if (set.has(el.dataset.dragId ?? '')) el.dataset.dndFlash = '';
      }
    });
    this.set({ dropped: ids });
    if (this.flashTimer !== null) clearTimeout(this.flashTimer);
    this.flashTimer = setTimeout(
      () => {
        this.flashTimer = null;
        for (const el of this.doc.querySelectorAll<HTMLElement>('[data-dnd-flash]')) delete el.dataset.dndFlash;
        if (this.pressed === null && this.current.returning === null) this.set(IDLE);
      },
      this.duration('--duration-flash', 700) + this.duration('--duration-slow', 240),
    );
  }
}
