// The reminder scheduler of one window: every second, and whenever the page
// becomes visible again, it fires the reminders that are due and announces
// every new firing (this window's or another's) with a system notification
// and a banner. React-free; the clock, the core and the page's events come in
// as dependencies, so tests drive it with a controlled clock.

import type { Announcement, DueReminder, Firing, Stamp } from '../../core/reminders.ts';

export const CHECK_MS = 1000;
/** A failed firing is tried again after this long, never sooner. */
export const BACKOFF_MS = 300_000;
/** Firings older than this are not announced (another window announced them, or the app was closed). */
export const ANNOUNCE_WITHIN_MS = 600_000;

export interface SchedulerCore {
  remindersDue(now: Stamp): { ok: true; due: DueReminder[] } | { ok: false };
  remindersFirings(): { ok: true; value: Firing[] } | { ok: false };
  reminderAnnouncement(id: string, key: string, now: Stamp): { ok: true; value: Announcement | null } | { ok: false };
}

/** The events a scheduler listens to: the document's visibility change and the window's page show. */
export interface SchedulerPage {
  visible(): boolean;
  listen(listener: () => void): () => void;
  every(ms: number, tick: () => void): () => void;
}

export interface SchedulerDeps {
  core: SchedulerCore;
  /** The wall time as a Stamp. */
  clock: () => Stamp;
  /** Real milliseconds, for back-off times. */
  realNow: () => number;
  page: SchedulerPage;
  /** Runs `reminder.fire` as the rule actor, quietly; answers whether it ran. */
  fire: (id: string, key: string, at: Stamp) => Promise<boolean>;
  /** A locked vault fires and announces nothing. */
  locked: () => boolean;
  /** Shows the system notification, when the platform lets it. */
  notify: (announcement: Announcement) => void;
  /** Pushes the banner. */
  banner: (announcement: Announcement) => void;
}

const pairOf = (id: string, key: string) => `${id}#${key}`;

/** Naive milliseconds of a Stamp. */
function msOf(stamp: Stamp): number {
  return Date.parse(`${stamp}Z`);
}

export class ReminderScheduler {
  /** The `fired` value of every entry seen, by pair. */
  private readonly known = new Map<string, Stamp>();
  private readonly inFlight = new Set<string>();
  private readonly backoff = new Map<string, number>();
  private queue: { id: string; key: string; fired: Stamp }[] = [];
  private current: Promise<void> | null = null;
  private again = false;
  private closed = false;
  private readonly stops: (() => void)[] = [];

  constructor(private readonly deps: SchedulerDeps) {}

  /** Records the firings already made, checks at once, then every second and on becoming visible. */
  start(): void {
    const firings = this.deps.core.remindersFirings();
    if (firings.ok) for (const f of firings.value) this.known.set(pairOf(f.id, f.key), f.fired);
    this.stops.push(this.deps.page.every(CHECK_MS, () => void this.check()));
    this.stops.push(this.deps.page.listen(() => void this.check()));
    void this.check();
  }

  /** Stops for good: no check runs after this. */
  close(): void {
    this.closed = true;
    for (const stop of this.stops.splice(0)) stop();
  }

  /** One check; a check asked for while one runs runs once after it, and both resolve when that ends. */
  check(): Promise<void> {
    if (this.closed) return Promise.resolve();
    if (this.current !== null) {
      this.again = true;
      return this.current;
    }
    const run = async () => {
      try {
        do {
          this.again = false;
          await this.checkOnce();
        } while (this.askedAgain());
      } finally {
        this.current = null;
      }
    };
    this.current = run();
    return this.current;
  }

  private askedAgain(): boolean {
    return this.again && !this.closed;
  }

  private async checkOnce(): Promise<void> {
    const { deps } = this;
    const { core } = deps;
    if (deps.locked()) return;
    const now = deps.clock();
    const due = core.remindersDue(now);
    if (due.ok) {
      for (const d of due.due) {
        const pair = pairOf(d.id, d.key);
        if (this.inFlight.has(pair) || (this.backoff.get(pair) ?? -Infinity) > deps.realNow()) continue;
        if (this.closed || deps.locked()) return;
        this.inFlight.add(pair);
        let fired: boolean;
        try {
          fired = await deps.fire(d.id, d.key, now);
        } catch {
          fired = false;
        }
        if (fired) this.backoff.delete(pair);
        else this.backoff.set(pair, deps.realNow() + BACKOFF_MS);
        this.inFlight.delete(pair);
      }
    }
    if (this.closed || deps.locked()) return;
    this.announceNew(now);
    if (deps.page.visible()) this.flush(now);
  }

  /** Announces each firing not seen before, unless it is quiet or older than ten minutes. */
  private announceNew(now: Stamp): void {
    const firings = this.deps.core.remindersFirings();
    if (!firings.ok) return;
    const seen = new Set<string>();
    for (const f of firings.value) {
      const pair = pairOf(f.id, f.key);
      seen.add(pair);
      if (this.known.get(pair) === f.fired) continue;
      this.known.set(pair, f.fired);
      if (f.quiet || msOf(now) - msOf(f.fired) > ANNOUNCE_WITHIN_MS) continue;
      const answer = this.deps.core.reminderAnnouncement(f.id, f.key, now);
      if (!answer.ok || answer.value === null) continue;
      this.deps.notify(answer.value);
      if (this.deps.page.visible()) this.deps.banner(answer.value);
      else this.queue.push({ id: f.id, key: f.key, fired: f.fired });
    }
    for (const pair of [...this.known.keys()]) if (!seen.has(pair)) this.known.delete(pair);
  }

  /** Shows the banners that waited for the page, for the reminders that are still live and unchanged. */
  private flush(now: Stamp): void {
    for (const waiting of this.queue.splice(0)) {
      const answer = this.deps.core.reminderAnnouncement(waiting.id, waiting.key, now);
      if (!answer.ok || answer.value === null) continue;
      if (answer.value.live && answer.value.fired === waiting.fired) this.deps.banner(answer.value);
    }
  }
}

/** The page's visibility, its visibility-change and page-show events, and its interval timer. */
export function browserSchedulerPage(win: Window): SchedulerPage {
  return {
    visible: () => win.document.visibilityState === 'visible',
    listen(listener) {
      win.document.addEventListener('visibilitychange', listener);
      win.addEventListener('pageshow', listener);
      return () => {
        win.document.removeEventListener('visibilitychange', listener);
        win.removeEventListener('pageshow', listener);
      };
    },
    every(ms, tick) {
      const timer = win.setInterval(tick, ms);
      return () => {
        win.clearInterval(timer);
      };
    },
  };
}
