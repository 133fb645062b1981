// The browser page as the window's platform: clock, visibility, reload,
// downloads, randomness, the address, broadcast channels and popups for
// note windows and, inside the desktop host, its invoke bridge.

import { broadcastPort, realTimers } from './session.ts';
import type { WindowLinks, WindowPlatform } from './vaultWindow.ts';

interface HostBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    __QUARN_HOST__?: HostBridge;
  }
}

/** Offers `text` as a file; the object URL is released a second later. */
export function downloadText(name: string, text: string, type: string): void {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.style.display = 'none';
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => {
    URL.revokeObjectURL(url);
  }, 1000);
}

export function browserPlatform(): WindowPlatform {
  const bridge = window.__QUARN_HOST__;
  return {
    now: () => Date.now(),
    isHidden: () => document.visibilityState === 'hidden',
    reload: () => {
      window.location.reload();
    },
    download: downloadText,
    invokeHost: bridge ? (command, args) => bridge.invoke(command, args) : undefined,
    randomBytes: (length) => crypto.getRandomValues(new Uint8Array(length)),
    showTheme: (theme) => {
      document.documentElement.dataset.theme = theme;
    },
    windows: typeof BroadcastChannel === 'undefined' ? undefined : browserWindowLinks(),
  };
}

/** The page's address, broadcast channels and popups; named locks where the browser has Web Locks. */
function browserWindowLinks(): WindowLinks {
  return {
    address: () => window.location.href,
    replaceAddress: (url) => {
      window.history.replaceState(window.history.state, '', url);
    },
    openPort: broadcastPort,
    timers: realTimers,
    locks: 'locks' in navigator,
    newId: () => crypto.randomUUID(),
    popup: (url, name) => {
      const opened = window.open(url, name, 'popup,width=1000,height=760');
      if (opened === null) return false;
      // The note window shares the vault through the session only, never through a handle on this page.
      opened.opener = null;
      return true;
    },
  };
}
