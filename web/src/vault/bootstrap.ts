// Handing the unlocked vault to a note window. The opener makes a fresh
// one-time token, listens on "quarn-folian-window-" + token and only then asks
// for the window, whose address carries the token; the new page says "hello",
// gets the bootstrap (the session to join, the key object itself, its salt,
// the note to show and the members it knows) and answers "ready" with its
// member identifier once its workspace is up.
//
// The key travels only as the non-extractable key object, by structured
// clone: never as bytes or text, and only on a channel whose name nobody knew
// before the window was created for it.

import { appDescriptor } from './descriptor.ts';
import { wellFormedId, type OpenPort, type Port, type Timers } from './session.ts';

export const bootstrapMessages = {
  noLocks: 'This system cannot coordinate note windows.',
  silent: 'The new window did not finish opening. Your tab is still here.',
  cannotShare: 'This system cannot securely share the unlocked vault.',
  cannotOpen: 'This system cannot securely open another unlocked window.',
  blocked: 'The new window was blocked. Allow local app windows and try again.',
  invalidToken: 'Invalid note window',
  noWelcome: 'Could not connect to the original window. Close this window and try again.',
} as const;

export const OPENER_WAIT_MS = 15_000;
export const WELCOME_WAIT_MS = 12_000;

export function bootstrapChannelName(token: string): string {
  return `quarn-${appDescriptor.kind}-window-${token}`;
}

/** What the opener hands to the new window. */
export interface Bootstrap {
  /** The opener's session identifier. */
  readonly cohort: string;
  readonly key: CryptoKey;
  readonly salt: string;
  /** The note the new window shows first. */
  readonly note: string;
  /** The opener's member identifier first, then its peers. */
  readonly members: readonly string[];
}

/** A key the new window may take: a non-extractable AES-GCM key object. */
function sharedKey(value: unknown): value is CryptoKey {
  return (
    typeof CryptoKey !== 'undefined' &&
    value instanceof CryptoKey &&
    !value.extractable &&
    value.algorithm.name === 'AES-GCM'
  );
}

/** The bootstrap of a "welcome", or null when the message is anything else or its bootstrap is unfit. */
export function readWelcome(data: unknown): Bootstrap | null {
  if (typeof data !== 'object' || data === null) return null;
  const { type, bootstrap } = data as Record<string, unknown>;
  if (type !== 'welcome' || typeof bootstrap !== 'object' || bootstrap === null) return null;
  const { cohort, key, salt, note, members } = bootstrap as Record<string, unknown>;
  if (!wellFormedId(cohort) || !sharedKey(key) || typeof salt !== 'string' || salt === '') return null;
  return {
    cohort,
    key,
    salt,
    note: typeof note === 'string' ? note : '',
    members: Array.isArray(members) ? members.filter(wellFormedId) : [],
  };
}

export interface OpenerDeps {
  readonly openPort: OpenPort;
  readonly timers: Timers;
  /** Whether the platform has named locks, without which windows cannot share writes. */
  readonly locks: boolean;
  newId(): string;
  /** Creates the window for the token (the host command, or a popup); rejects with the text to show. */
  requestWindow(token: string): Promise<void>;
}

/**
 * The opener's side: resolves with the new window's member identifier once
 * it reports ready, or rejects with the text to show. The first "hello" gets
 * the bootstrap; later ones get nothing.
 */
export function openNoteWindow(bootstrap: Bootstrap, deps: OpenerDeps): Promise<string> {
  if (!deps.locks) return Promise.reject(new Error(bootstrapMessages.noLocks));
  const token = deps.newId();
  const port = deps.openPort(bootstrapChannelName(token));
  return new Promise<string>((resolve, reject) => {
    let welcomed = false;
    let settled = false;
    const end = (error: Error | null, client = ''): void => {
      if (settled) return;
      settled = true;
      deps.timers.clearTimeout(timer);
      port.close();
      if (error === null) resolve(client);
      else reject(error);
    };
    const timer = deps.timers.setTimeout(() => {
      end(new Error(bootstrapMessages.silent));
    }, OPENER_WAIT_MS);
    port.listen((data) => {
      if (typeof data !== 'object' || data === null) return;
      const { type, client } = data as Record<string, unknown>;
      if (type === 'hello' && !welcomed) {
        welcomed = true;
        try {
          port.post({ type: 'welcome', bootstrap });
        } catch {
          // The key object cannot cross here; it is never sent in another form.
          port.post({ type: 'error', error: bootstrapMessages.cannotShare });
          end(new Error(bootstrapMessages.cannotOpen));
        }
      } else if (type === 'ready' && wellFormedId(client)) {
        end(null, client);
      }
    });
    deps.requestWindow(token).catch((reason: unknown) => {
      end(reason instanceof Error ? reason : new Error(String(reason)));
    });
  });
}

/** The new window's side of one bootstrap channel. */
export interface WelcomeWait {
  /** The first fit bootstrap; rejects with the opener's error or when none came in time. */
  readonly bootstrap: Promise<Bootstrap>;
  /** Tells the opener that this window is open, as this member. */
  ready(client: string): void;
  /** Leaves the channel. */
  close(): void;
}

/** Joins the token's bootstrap channel, says "hello" and waits for the welcome. */
export function awaitWelcome(token: unknown, openPort: OpenPort, timers: Timers): WelcomeWait {
  if (!wellFormedId(token)) {
    return {
      bootstrap: Promise.reject(new Error(bootstrapMessages.invalidToken)),
      ready: () => undefined,
      close: () => undefined,
    };
  }
  const port: Port = openPort(bootstrapChannelName(token));
  let closed = false;
  let timer: unknown = null;
  const close = (): void => {
    if (closed) return;
    closed = true;
    timers.clearTimeout(timer);
    port.close();
  };
  const bootstrap = new Promise<Bootstrap>((resolve, reject) => {
    timer = timers.setTimeout(() => {
      close();
      reject(new Error(bootstrapMessages.noWelcome));
    }, WELCOME_WAIT_MS);
    port.listen((data) => {
      const welcome = readWelcome(data);
      if (welcome !== null) {
        timers.clearTimeout(timer);
        resolve(welcome);
        return;
      }
      if (typeof data === 'object' && data !== null && (data as { type?: unknown }).type === 'error') {
        const error = (data as { error?: unknown }).error;
        timers.clearTimeout(timer);
        reject(new Error(typeof error === 'string' && error !== '' ? error : bootstrapMessages.cannotShare));
      }
    });
    port.post({ type: 'hello' });
  });
  return {
    bootstrap,
    ready: (client) => {
      if (!closed) port.post({ type: 'ready', client });
    },
    close,
  };
}
