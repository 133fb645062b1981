// Key hints as the platform names them: Mod is ⌘ on a Mac and Ctrl elsewhere.

export function isMac(agent: string = typeof navigator === 'undefined' ? '' : navigator.userAgent): boolean {
  return /Mac|iPhone|iPad|iPod/.test(agent);
}

/** "Ctrl Z" or "⌘ Z" for `Mod` followed by `key`. */
export function modHint(key: string, mac: boolean = isMac()): string {
  return `${mac ? '⌘' : 'Ctrl'} ${key}`;
}

/** True when Ctrl (or ⌘ on a Mac) is held, as the Mod shortcuts expect. */
export function modHeld(event: { ctrlKey: boolean; metaKey: boolean }): boolean {
  return event.ctrlKey || event.metaKey;
}
