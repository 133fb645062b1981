// The swipe decision for rows on phones, free of the page: a press, moves and
// a release in, the phase, the row's offset, the armed side and the action
// out. Times are milliseconds of the events' own clock.

export const SLOP_PX = 10;
export const SIDEWAYS_RATIO = 1.5;
export const DECIDE_WITHIN_MS = 400;
export const LONG_PRESS_MS = 400;
export const MAX_PX = 160;
export const ARM_PX = 72;
export const SWALLOW_MS = 450;

export type Side = 'right' | 'left';
export type Phase = 'idle' | 'pressed' | 'swiping' | 'scrolling';

export interface SwipeHandlers {
  right: boolean;
  left: boolean;
  longPress: boolean;
}

export class SwipeTracker {
  phase: Phase = 'idle';
  offset = 0;
  private x = 0;
  private y = 0;
  private t = 0;
  /** Clicks before this moment are swallowed (after a swipe or a scroll). */
  private swallowUntil = -Infinity;
  /** The click that follows a long press is swallowed. */
  private swallowNext = false;

  constructor(private readonly handlers: SwipeHandlers) {}

  get armed(): Side | null {
    if (this.phase !== 'swiping') return null;
    if (this.offset > ARM_PX) return 'right';
    if (this.offset < -ARM_PX) return 'left';
    return null;
  }

  /** A primary press; ignored while another is tracked. Answers whether tracking started. */
  press(x: number, y: number, t: number): boolean {
    if (this.phase !== 'idle') return false;
    this.phase = 'pressed';
    this.x = x;
    this.y = y;
    this.t = t;
    this.offset = 0;
    return true;
  }

  move(x: number, y: number, t: number): void {
    const dx = x - this.x;
    const dy = y - this.y;
    if (this.phase === 'pressed') {
      if (Math.abs(dx) <= SLOP_PX && Math.abs(dy) <= SLOP_PX) return;
      const sideways = Math.abs(dx) > SLOP_PX && Math.abs(dx) >= SIDEWAYS_RATIO * Math.abs(dy);
      this.phase = sideways && t - this.t <= DECIDE_WITHIN_MS ? 'swiping' : 'scrolling';
    }
    if (this.phase === 'swiping') {
      const max = this.handlers.right ? MAX_PX : 0;
      const min = this.handlers.left ? -MAX_PX : 0;
      this.offset = Math.min(max, Math.max(min, dx));
    }
  }

  /** Whether a long press is due now: still pressed, held long enough, with a handler. */
  longPressDue(t: number): boolean {
    return this.handlers.longPress && this.phase === 'pressed' && t - this.t >= LONG_PRESS_MS;
  }

  /** The long press was handled: the press ends and the click that follows is swallowed. */
  longPressed(): void {
    this.phase = 'idle';
    this.swallowNext = true;
  }

  /** The release: the action of an armed swipe, else none. The row springs back. */
  release(t: number): Side | null {
    const action = this.armed;
    if (this.phase === 'swiping' || this.phase === 'scrolling') this.swallowUntil = t + SWALLOW_MS;
    this.phase = 'idle';
    this.offset = 0;
    return action;
  }

  /** A press the browser took over (it scrolls): nothing happens, and the click after it is swallowed. */
  cancel(t: number): void {
    this.swallowUntil = t + SWALLOW_MS;
    this.phase = 'idle';
    this.offset = 0;
  }

  /** Whether a click at `t` is swallowed; a swallowed long-press click is used up. */
  swallowClick(t: number): boolean {
    if (this.swallowNext) {
      this.swallowNext = false;
      return true;
    }
    return t <= this.swallowUntil;
  }
}
