// The browser page as the window's platform: clock, visibility, reload,
// downloads, randomness and, inside the desktop host, its invoke bridge.

import type { WindowPlatform } from './vaultWindow.ts';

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
  };
}
