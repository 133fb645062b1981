// Timers that dismiss shown messages (toasts, banners) after a while. Hovering
// or focusing a message pauses its timer, keeping what is left of its time,
// but never less than a floor, so a message does not vanish the moment the
// pointer leaves it.

import type { FocusEvent } from 'react';

interface Timing {
  remaining: number;
  startedAt: number;
  timer: ReturnType<typeof setTimeout> | null;
}

export class DismissTimers {
  private readonly timings = new Map<number, Timing>();

  constructor(
    private readonly minRemaining: number,
    private readonly expire: (id: number) => void,
  ) {}

  /** Starts a timer of `ms` for the message. */
  start(id: number, ms: number): void {
    this.timings.set(id, { remaining: ms, startedAt: 0, timer: null });
    this.resume(id);
  }

  /** Stops the timer, keeping what is left of its time (at least the floor). */
  pause(id: number): void {
    const timing = this.timings.get(id);
    if (timing?.timer == null) return;
    clearTimeout(timing.timer);
    timing.timer = null;
    timing.remaining = Math.max(this.minRemaining, timing.remaining - (Date.now() - timing.startedAt));
  }

  /** Restarts a paused timer with the time it has left. */
  resume(id: number): void {
    const timing = this.timings.get(id);
    if (timing?.timer !== null) return;
    timing.startedAt = Date.now();
    timing.timer = setTimeout(() => {
      this.expire(id);
    }, timing.remaining);
  }

  /** Forgets the message's timer. */
  stop(id: number): void {
    const timing = this.timings.get(id);
    if (timing?.timer != null) clearTimeout(timing.timer);
    this.timings.delete(id);
  }
}

/**
 * A window's list of timed messages (toasts, banners): the newest `limit`,
 * each dismissed after its time unless paused. React-free and observable;
 * timers are the platform's own, so tests drive them with fake timers.
 */
export class TimedMessages<T extends { id: number }> {
  private shown: readonly T[] = [];
  private readonly timers: DismissTimers;
  private readonly listeners = new Set<() => void>();
  private nextId = 1;

  constructor(
    private readonly limit: number,
    minRemaining: number,
  ) {
    this.timers = new DismissTimers(minRemaining, (id) => {
      this.dismiss(id);
    });
  }

  /** The messages shown, oldest first; a new array after every change. */
  readonly list = (): readonly T[] => this.shown;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  dismiss(id: number): void {
    if (!this.shown.some((m) => m.id === id)) return;
    this.timers.stop(id);
    this.shown = this.shown.filter((m) => m.id !== id);
    this.changed();
  }

  /** Stops the message's timer, keeping what is left of its time (at least the floor). */
  pause(id: number): void {
    this.timers.pause(id);
  }

  /** Restarts a paused message's timer with the time it has left. */
  resume(id: number): void {
    this.timers.resume(id);
  }

  /**
   * Shows the message `make` builds for a new id, for `ms`, after taking
   * away those `replaces` picks; beyond the limit, the oldest go. Answers
   * the new id.
   */
  protected add(make: (id: number) => T, ms: number, replaces?: (shown: T) => boolean): number {
    const id = this.nextId++;
    const replaced = replaces === undefined ? [] : this.shown.filter(replaces);
    for (const old of replaced) this.timers.stop(old.id);
    const kept = [...this.shown.filter((m) => !replaced.includes(m)), make(id)];
    for (const dropped of kept.splice(0, Math.max(0, kept.length - this.limit))) this.timers.stop(dropped.id);
    this.shown = kept;
    this.timers.start(id, ms);
    this.changed();
    return id;
  }

  private changed(): void {
    for (const listener of [...this.listeners]) listener();
  }
}

/**
 * The handlers that pause a shown message's timer while the pointer is over
 * it or focus is inside it, and resume it when both have left.
 */
export function pauseWhileHeld(messages: { pause(id: number): void; resume(id: number): void }, id: number) {
  return {
    onMouseEnter: () => {
      messages.pause(id);
    },
    onMouseLeave: () => {
      messages.resume(id);
    },
    onFocus: () => {
      messages.pause(id);
    },
    onBlur: (event: FocusEvent) => {
      if (!(event.relatedTarget instanceof Node && event.currentTarget.contains(event.relatedTarget))) {
        messages.resume(id);
      }
    },
  };
}
