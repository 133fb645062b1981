// The window session: the windows that share one unlocked vault meet on one
// broadcast channel, "quarn-folian-session-" + the session identifier. Each
// window is a member with a fresh identifier; members hear of each other by
// heartbeats, learn of each other's saves ("changed") and take them in, ask
// each other to save before one of them locks ("prepare" → "prepared" or
// "refused"), and lock together ("lock", or "abort" when the lock gave up).
//
// Everything that reaches the channel comes from some window of the same
// origin, so nothing in a message is trusted: an identifier of any form other
// than a lower-case UUID counts as absent, and a message from an absent or
// from our own member identifier changes nothing.

import { appDescriptor } from './descriptor.ts';

export const sessionMessages = {
  invalid: 'Invalid window session',
  noLocks: 'This system cannot coordinate note windows',
  silent: 'A note window did not respond. Return to your draft and try again.',
  refused: 'Another window could not save its draft',
  aborted: 'Another window could not save. Return to your draft.',
  closed: 'Window session closed',
} as const;

export const HEARTBEAT_MS = 1000;
/** A peer counts toward a prepare request when heard from within this time. */
export const PRESENT_MS = 6000;
export const PREPARE_TIMEOUT_MS = 10_000;

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

/** Session, member and request identifiers and window tokens: lower-case UUIDs only. */
export function wellFormedId(value: unknown): value is string {
  return typeof value === 'string' && UUID.test(value);
}

export function sessionChannelName(id: string): string {
  return `quarn-${appDescriptor.kind}-session-${id}`;
}

/** One end of a broadcast channel: what is posted reaches every other end of that name. */
export interface Port {
  post(message: object): void;
  listen(handler: (data: unknown) => void): void;
  close(): void;
}

export type OpenPort = (name: string) => Port;

/** The platform's broadcast channel; its posts pass objects (also key objects) by structured clone. */
export function broadcastPort(name: string): Port {
  const channel = new BroadcastChannel(name);
  return {
    post: (message) => {
      channel.postMessage(message);
    },
    listen: (handler) => {
      channel.onmessage = (event: MessageEvent<unknown>) => {
        handler(event.data);
      };
    },
    close: () => {
      channel.onmessage = null;
      channel.close();
    },
  };
}

/** Time and timers, replaced in tests by a controlled clock. */
export interface Timers {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export const realTimers: Timers = {
  now: () => Date.now(),
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (handle) => {
    clearTimeout(handle as ReturnType<typeof setTimeout>);
  },
  setInterval: (run, ms) => setInterval(run, ms),
  clearInterval: (handle) => {
    clearInterval(handle as ReturnType<typeof setInterval>);
  },
};

/** A session message as it is acted on; `heard` only records its sender. */
export type SessionMessage =
  | { readonly type: 'hello' | 'heartbeat' | 'bye' | 'changed' | 'lock' | 'heard'; readonly client: string }
  | { readonly type: 'prepare' | 'prepared'; readonly client: string; readonly request: string }
  | { readonly type: 'refused'; readonly client: string; readonly request: string; readonly error: string }
  | { readonly type: 'abort'; readonly client: string; readonly error: string };

const PLAIN_TYPES = new Set(['hello', 'heartbeat', 'bye', 'changed', 'lock']);

/**
 * Reads what arrived on the session channel: null when it is no object or its
 * sender is malformed or `own`; a message whose request is malformed, or of a
 * type this window does not know, only tells that its sender is there.
 */
export function readSessionMessage(data: unknown, own: string): SessionMessage | null {
  if (typeof data !== 'object' || data === null) return null;
  const { type, client, request, error } = data as Record<string, unknown>;
  if (!wellFormedId(client) || client === own) return null;
  const text = typeof error === 'string' ? error : '';
  if (typeof type === 'string' && PLAIN_TYPES.has(type)) return { type: type as 'hello', client };
  if (type === 'abort') return { type, client, error: text };
  if ((type === 'prepare' || type === 'prepared' || type === 'refused') && wellFormedId(request)) {
    return type === 'refused' ? { type, client, request, error: text } : { type, client, request };
  }
  return { type: 'heard', client };
}

/** What the session asks of the window that holds it. */
export interface SessionHooks {
  /** Takes in the vault another window saved. */
  refresh(): Promise<void>;
  /** Saves this window's work before another window locks; rejects with why it could not. */
  prepare(): Promise<void>;
  /** Locks this window (forced). */
  locked(): void;
  /** Another window's lock gave up with this text. */
  aborted(text: string): void;
}

export interface SessionDeps {
  readonly openPort: OpenPort;
  readonly hooks: SessionHooks;
  readonly timers: Timers;
  /** A fresh lower-case UUID. */
  newId(): string;
}

interface OpenRequest {
  readonly waiting: Set<string>;
  readonly done: (error: Error | null) => void;
}

export class WindowSession {
  /** This window's member identifier, fresh for every session object. */
  readonly client: string;
  /** Member identifier → when it was last heard from (ms). */
  readonly peers = new Map<string, number>();
  private readonly pending = new Map<string, OpenRequest>();
  /** The latest save started for a "prepare". */
  private preparation: Promise<void> | null = null;
  private closed = false;
  private readonly port: Port;
  private readonly heartbeat: unknown;

  constructor(
    readonly id: string,
    private readonly deps: SessionDeps,
  ) {
    if (!wellFormedId(id)) throw new Error(sessionMessages.invalid);
    this.client = deps.newId();
    this.port = deps.openPort(sessionChannelName(id));
    this.port.listen((data) => {
      this.receive(data);
    });
    this.send({ type: 'hello' });
    this.heartbeat = deps.timers.setInterval(() => {
      this.send({ type: 'heartbeat' });
    }, HEARTBEAT_MS);
  }

  get isClosed(): boolean {
    return this.closed;
  }

  /** This window first, then every peer ever heard and not gone. */
  members(): string[] {
    return [this.client, ...this.peers.keys()];
  }

  /** A member another window told of (a new note window, the opener's peers): heard now. */
  expectPeer(client: unknown): void {
    if (wellFormedId(client) && client !== this.client) this.peers.set(client, this.deps.timers.now());
  }

  changed(): void {
    this.send({ type: 'changed' });
  }

  lock(): void {
    this.send({ type: 'lock' });
  }

  abort(text: string): void {
    this.send({ type: 'abort', error: text });
  }

  /**
   * Asks every peer heard within the last six seconds to save its work;
   * resolves when each has answered "prepared", rejects at the first
   * refusal, after ten seconds without every answer, or when the window
   * leaves meanwhile.
   */
  flushPeers(): Promise<void> {
    const { timers } = this.deps;
    if (this.closed) return Promise.reject(new Error(sessionMessages.closed));
    const since = timers.now() - PRESENT_MS;
    const waiting = new Set([...this.peers].filter(([, heard]) => heard >= since).map(([client]) => client));
    if (waiting.size === 0) return Promise.resolve();
    const request = this.deps.newId();
    return new Promise<void>((resolve, reject) => {
      const timer = timers.setTimeout(() => {
        done(new Error(sessionMessages.silent));
      }, PREPARE_TIMEOUT_MS);
      const done = (error: Error | null): void => {
        if (!this.pending.delete(request)) return;
        timers.clearTimeout(timer);
        if (error === null) resolve();
        else reject(error);
      };
      this.pending.set(request, { waiting, done });
      this.send({ type: 'prepare', request });
    });
  }

  /** Leaves the session: "bye", no more heartbeats, every open request failed. */
  dispose(): void {
    if (this.closed) return;
    this.send({ type: 'bye' });
    this.closed = true;
    this.deps.timers.clearInterval(this.heartbeat);
    for (const request of [...this.pending.values()]) request.done(new Error(sessionMessages.closed));
    this.port.close();
  }

  /** Acts on one message from the channel. */
  receive(data: unknown): void {
    if (this.closed) return;
    const message = readSessionMessage(data, this.client);
    if (message === null) return;
    this.peers.set(message.client, this.deps.timers.now());
    const { hooks } = this.deps;
    switch (message.type) {
      case 'hello':
        this.send({ type: 'heartbeat' });
        break;
      case 'bye':
        this.peers.delete(message.client);
        break;
      case 'changed':
        hooks.refresh().catch(() => undefined);
        break;
      case 'prepare':
        this.prepare(message.request);
        break;
      case 'prepared': {
        const open = this.pending.get(message.request);
        if (open === undefined) break;
        open.waiting.delete(message.client);
        if (open.waiting.size === 0) open.done(null);
        break;
      }
      case 'refused':
        this.pending.get(message.request)?.done(new Error(message.error || sessionMessages.refused));
        break;
      case 'lock': {
        const saved = this.preparation ?? Promise.resolve();
        void saved.then(
          () => {
            hooks.locked();
          },
          () => {
            hooks.locked();
          },
        );
        break;
      }
      case 'abort':
        hooks.aborted(message.error || sessionMessages.aborted);
        break;
      case 'heartbeat':
      case 'heard':
        break;
    }
  }

  private prepare(request: string): void {
    const saving = (async () => this.deps.hooks.prepare())();
    this.preparation = saving;
    saving.then(
      () => {
        this.send({ type: 'prepared', request });
      },
      (reason: unknown) => {
        const error = reason instanceof Error ? reason.message : typeof reason === 'string' ? reason : '';
        this.send({ type: 'refused', request, error });
      },
    );
  }

  private send(message: { type: string } & Record<string, unknown>): void {
    if (this.closed) return;
    this.port.post({ ...message, client: this.client });
  }
}
