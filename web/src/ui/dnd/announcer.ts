// Announcements for assistive technology: one polite live region per page.
// The same text is not repeated while it is remembered; the memory of the
// last text is cleared after a while so that a later identical event is
// announced again.

import { ANNOUNCE_MEMORY_MS } from './model.ts';

export interface AnnounceTimers {
  set(run: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

const platformTimers: AnnounceTimers = {
  set: (run, ms) => setTimeout(run, ms),
  clear: (handle) => {
    clearTimeout(handle as ReturnType<typeof setTimeout>);
  },
};

export class Announcer {
  private last = '';
  private timer: unknown = null;

  /** `write` puts the text into the live region. */
  constructor(
    private readonly write: (text: string) => void,
    private readonly timers: AnnounceTimers = platformTimers,
  ) {}

  /** Announces `text` unless it is empty or the same as the remembered one; answers whether it did. */
  announce(text: string): boolean {
    if (text === '' || text === this.last) return false;
    this.last = text;
    this.write(text);
    if (this.timer !== null) this.timers.clear(this.timer);
    this.timer = this.timers.set(() => {
      this.timer = null;
      this.last = '';
    }, ANNOUNCE_MEMORY_MS);
    return true;
  }
}

/** The page's live region, made on first use and kept for the document's life. */
export function liveRegion(doc: Document): HTMLElement {
  const found = doc.querySelector<HTMLElement>('[data-dnd-live]');
  if (found !== null) return found;
  const region = doc.createElement('div');
  region.setAttribute('data-dnd-live', '');
  region.setAttribute('role', 'status');
  region.setAttribute('aria-live', 'polite');
  region.className = 'dnd-live';
  doc.body.appendChild(region);
  return region;
}
