// The shell's logic bound to the real page: history and location for the
// router, the window's size class, and the page reload after a failed module
// load. Kept thin; the rules live in router.ts and lazy.ts.

import type { ReloadPort } from './lazy.ts';
import type { HistoryHost } from './router.ts';

export function browserHistoryHost(win: Window): HistoryHost {
  return {
    hash: () => win.location.hash,
    state: () => win.history.state as unknown,
    push: (state, hash) => {
      win.history.pushState(state, '', hash);
    },
    replace: (state, hash) => {
      if (hash === undefined) win.history.replaceState(state, '');
      else win.history.replaceState(state, '', hash);
    },
    assign: (hash) => {
      win.location.hash = hash;
    },
    back: () => {
      win.history.back();
    },
    forward: () => {
      win.history.forward();
    },
    listen: (onPop, onHashChange) => {
      const pop = (event: PopStateEvent) => {
        onPop(event.state);
      };
      const change = () => {
        onHashChange();
      };
      win.addEventListener('popstate', pop);
      win.addEventListener('hashchange', change);
      return () => {
        win.removeEventListener('popstate', pop);
        win.removeEventListener('hashchange', change);
      };
    },
  };
}

/** Matches a window narrower than 761 px, fractional widths included. */
export const PHONE_MEDIA = 'not all and (min-width: 761px)';

export function isPhone(win: Window): boolean {
  return win.matchMedia(PHONE_MEDIA).matches;
}

/** Calls `onChange` whenever the window crosses 761 px; answers the removal. */
export function watchPhone(win: Window, onChange: (phone: boolean) => void): () => void {
  const query = win.matchMedia(PHONE_MEDIA);
  const change = () => {
    onChange(query.matches);
  };
  query.addEventListener('change', change);
  return () => {
    query.removeEventListener('change', change);
  };
}

export function browserReloadPort(win: Window): ReloadPort {
  return {
    historyState: () => win.history.state as unknown,
    replaceState: (state) => {
      win.history.replaceState(state, '');
    },
    probe: async () => {
      const answer = await win.fetch(win.location.pathname, { method: 'HEAD', cache: 'no-store' });
      return answer.ok;
    },
    reload: () => {
      win.location.reload();
    },
    every: (ms, tick) => {
      const timer = win.setInterval(tick, ms);
      return () => {
        win.clearInterval(timer);
      };
    },
  };
}

/** True while the focused element takes typed text. */
export function editableFocused(doc: Document): boolean {
  const el = doc.activeElement;
  if (el === null) return false;
  if (el instanceof HTMLElement && el.isContentEditable) return true;
  if (el instanceof HTMLTextAreaElement) return !el.readOnly && !el.disabled;
  if (el instanceof HTMLInputElement) {
    const typed = ['text', 'search', 'email', 'url', 'tel', 'password', 'number', 'date', 'time', 'datetime-local'];
    return typed.includes(el.type) && !el.readOnly && !el.disabled;
  }
  return false;
}
