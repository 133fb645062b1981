// Timers that dismiss shown messages (toasts, banners) after a while. Hovering
// or focusing a message pauses its timer, keeping what is left of its time,
// but never less than a floor, so a message does not vanish the moment the
// pointer leaves it.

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
