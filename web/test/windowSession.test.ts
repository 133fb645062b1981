// The window session and the note-window bootstrap on an in-memory broadcast
// bus with a controlled clock: which messages count, member bookkeeping,
// prepare requests (answers, refusals, silence, leaving), the answer to
// "lock" waiting for the window's own save, and the key handed over only as
// a non-extractable AES-GCM key object on a fresh token's channel.

import { describe, expect, test, vi } from 'vitest';
import {
  awaitWelcome,
  bootstrapChannelName,
  bootstrapMessages,
  openNoteWindow,
  OPENER_WAIT_MS,
  readWelcome,
  WELCOME_WAIT_MS,
  type Bootstrap,
} from '../src/vault/bootstrap.ts';
import {
  HEARTBEAT_MS,
  PREPARE_TIMEOUT_MS,
  PRESENT_MS,
  readSessionMessage,
  sessionChannelName,
  sessionMessages,
  WindowSession,
  type Port,
  type SessionHooks,
  type Timers,
} from '../src/vault/session.ts';

const SESSION = '0b7f6c1e-3d2a-4c5b-9e8f-7a6b5c4d3e2f';
const PEER = 'a1111111-2222-4333-8444-55555555555e';
const OTHER = '66666666-7777-4888-9999-aaaaaaaaaaaa';
const OWN = 'bbbbbbbb-cccc-4ddd-8eee-ffffffffffff';
const REQUEST = '12345678-9abc-4def-8123-456789abcdef';

/** Timers that move only when told; timeouts run in order of their due time. */
class Clock implements Timers {
  private time = 1_000_000;
  private seq = 0;
  private readonly due = new Map<number, { at: number; run: () => void; every: number }>();

  now(): number {
    return this.time;
  }
  setTimeout(run: () => void, ms: number): unknown {
    this.due.set(++this.seq, { at: this.time + ms, run, every: 0 });
    return this.seq;
  }
  setInterval(run: () => void, ms: number): unknown {
    this.due.set(++this.seq, { at: this.time + ms, run, every: ms });
    return this.seq;
  }
  clearTimeout(handle: unknown): void {
    this.due.delete(handle as number);
  }
  clearInterval(handle: unknown): void {
    this.due.delete(handle as number);
  }
  advance(ms: number): void {
    const end = this.time + ms;
    for (;;) {
      const next = [...this.due].filter(([, t]) => t.at <= end).sort((a, b) => a[1].at - b[1].at)[0];
      if (next === undefined) break;
      const [id, timer] = next;
      this.time = timer.at;
      if (timer.every > 0) timer.at += timer.every;
      else this.due.delete(id);
      timer.run();
    }
    this.time = end;
  }
}

/**
 * Broadcast channels in memory: a post reaches every other open port of the
 * same name, by structured clone, when `deliver` runs (as the platform
 * delivers later, never to the sender).
 */
class Bus {
  readonly log: { name: string; message: Record<string, unknown> }[] = [];
  private readonly ports = new Set<{ name: string; handler: (data: unknown) => void; open: boolean }>();
  private queue: (() => void)[] = [];

  open = (name: string): Port => {
    const end: { name: string; handler: (data: unknown) => void; open: boolean } = {
      name,
      handler: () => undefined,
      open: true,
    };
    this.ports.add(end);
    return {
      post: (message) => {
        const copy = structuredClone(message);
        this.log.push({ name, message: message as Record<string, unknown> });
        for (const other of this.ports) {
          if (other === end || other.name !== name) continue;
          this.queue.push(() => {
            if (other.open) other.handler(copy);
          });
        }
      },
      listen: (handler) => {
        end.handler = handler;
      },
      close: () => {
        end.open = false;
        this.ports.delete(end);
      },
    };
  };

  /** Delivers everything posted, also what the deliveries post in turn. */
  async deliver(): Promise<void> {
    for (let round = 0; round < 20; round++) {
      await Promise.resolve();
      await new Promise((resolve) => setTimeout(resolve, 0));
      const batch = this.queue;
      this.queue = [];
      if (batch.length === 0) return;
      for (const run of batch) run();
    }
  }

  /** A port of `name` the test speaks through, with everything it heard. */
  listener(name: string): { port: Port; heard: Record<string, unknown>[] } {
    const heard: Record<string, unknown>[] = [];
    const port = this.open(name);
    port.listen((data) => heard.push(data as Record<string, unknown>));
    return { port, heard };
  }

  typesOn(name: string): unknown[] {
    return this.log.filter((entry) => entry.name === name).map((entry) => entry.message.type);
  }
}

function hooks(overrides: Partial<SessionHooks> = {}): SessionHooks & { calls: string[] } {
  const calls: string[] = [];
  return {
    calls,
    refresh: () => {
      calls.push('refresh');
      return Promise.resolve();
    },
    prepare: () => {
      calls.push('prepare');
      return Promise.resolve();
    },
    locked: () => {
      calls.push('locked');
    },
    aborted: (text) => {
      calls.push(`aborted: ${text}`);
    },
    ...overrides,
  };
}

function ids(...list: string[]): () => string {
  const left = [...list];
  return () => {
    const next = left.shift();
    if (next === undefined) throw new Error('no identifier left');
    return next;
  };
}

function session(bus: Bus, clock: Clock, h: SessionHooks = hooks(), newId = ids(OWN, REQUEST)): WindowSession {
  return new WindowSession(SESSION, { openPort: bus.open, timers: clock, hooks: h, newId });
}

describe('messages on the session channel', () => {
  const cases: { name: string; data: unknown; read: unknown }[] = [
    { name: 'a heartbeat', data: { type: 'heartbeat', client: PEER }, read: { type: 'heartbeat', client: PEER } },
    { name: 'a lock', data: { type: 'lock', client: PEER }, read: { type: 'lock', client: PEER } },
    {
      name: 'a prepare with its request',
      data: { type: 'prepare', client: PEER, request: REQUEST },
      read: { type: 'prepare', client: PEER, request: REQUEST },
    },
    {
      name: 'a refusal keeps its text',
      data: { type: 'refused', client: PEER, request: REQUEST, error: 'Disk full' },
      read: { type: 'refused', client: PEER, request: REQUEST, error: 'Disk full' },
    },
    {
      name: 'a refusal whose text is no string has none',
      data: { type: 'refused', client: PEER, request: REQUEST, error: 42 },
      read: { type: 'refused', client: PEER, request: REQUEST, error: '' },
    },
    {
      name: 'an abort without text',
      data: { type: 'abort', client: PEER },
      read: { type: 'abort', client: PEER, error: '' },
    },
    {
      name: 'a prepare without a request only tells of its sender',
      data: { type: 'prepare', client: PEER },
      read: { type: 'heard', client: PEER },
    },
    {
      name: 'a prepared with an upper-case request only tells of its sender',
      data: { type: 'prepared', client: PEER, request: REQUEST.toUpperCase() },
      read: { type: 'heard', client: PEER },
    },
    { name: 'an unknown type', data: { type: 'dance', client: PEER }, read: { type: 'heard', client: PEER } },
    { name: 'our own message', data: { type: 'lock', client: OWN }, read: null },
    { name: 'an upper-case sender', data: { type: 'lock', client: PEER.toUpperCase() }, read: null },
    { name: 'a sender without hyphens', data: { type: 'lock', client: PEER.replaceAll('-', '') }, read: null },
    { name: 'no sender', data: { type: 'lock' }, read: null },
    { name: 'a text', data: 'lock', read: null },
    { name: 'null', data: null, read: null },
  ];
  test.each(cases)('$name', ({ data, read }) => {
    expect(readSessionMessage(data, OWN)).toEqual(read);
  });
});

describe('members', () => {
  test('joining says hello, a peer answers, heartbeats go out every second and bye removes the sender', async () => {
    const bus = new Bus();
    const clock = new Clock();
    const name = sessionChannelName(SESSION);
    expect(name).toBe(`quarn-folian-session-${SESSION}`);
    const peer = bus.listener(name);
    const s = session(bus, clock);
    await bus.deliver();
    expect(peer.heard).toEqual([{ type: 'hello', client: OWN }]);

    peer.port.post({ type: 'hello', client: PEER });
    await bus.deliver();
    expect(peer.heard.at(-1)).toEqual({ type: 'heartbeat', client: OWN });
    expect(s.members()).toEqual([OWN, PEER]);

    clock.advance(3 * HEARTBEAT_MS);
    await bus.deliver();
    expect(peer.heard.filter((m) => m.type === 'heartbeat')).toHaveLength(4);

    peer.port.post({ type: 'bye', client: PEER });
    await bus.deliver();
    expect(s.members()).toEqual([OWN]);
  });

  test('messages from our own or a malformed member, and malformed expected peers, change nothing', async () => {
    const bus = new Bus();
    const clock = new Clock();
    const h = hooks();
    const s = session(bus, clock, h);
    const peer = bus.listener(sessionChannelName(SESSION));
    peer.port.post({ type: 'lock', client: OWN });
    peer.port.post({ type: 'changed', client: 'not-a-member' });
    s.expectPeer(OWN);
    s.expectPeer(PEER.toUpperCase());
    s.expectPeer(42);
    // The positive signal: a well-formed message right after them is acted on.
    peer.port.post({ type: 'changed', client: OTHER });
    await bus.deliver();
    expect(h.calls).toEqual(['refresh']);
    expect(s.members()).toEqual([OWN, OTHER]);
  });

  test('a malformed session identifier is refused', () => {
    const make = (id: string) =>
      new WindowSession(id, { openPort: new Bus().open, timers: new Clock(), hooks: hooks(), newId: ids(OWN) });
    expect(() => make(SESSION.toUpperCase())).toThrow(sessionMessages.invalid);
    expect(() => make('')).toThrow(sessionMessages.invalid);
  });

  test('leaving says bye once, stops the heartbeat and fails an open request', async () => {
    const bus = new Bus();
    const clock = new Clock();
    const s = session(bus, clock);
    s.expectPeer(PEER);
    const request = s.flushPeers();
    s.dispose();
    s.dispose();
    await expect(request).rejects.toThrow(sessionMessages.closed);
    clock.advance(5 * HEARTBEAT_MS);
    expect(bus.typesOn(sessionChannelName(SESSION))).toEqual(['hello', 'prepare', 'bye']);
  });
});

describe('prepare requests', () => {
  const name = sessionChannelName(SESSION);

  test('no peer heard within six seconds: done at once, nothing sent', async () => {
    const bus = new Bus();
    const clock = new Clock();
    const s = session(bus, clock);
    s.expectPeer(PEER);
    clock.advance(PRESENT_MS + 1);
    await expect(s.flushPeers()).resolves.toBeUndefined();
    expect(bus.typesOn(name)).not.toContain('prepare');
  });

  test('every present peer must answer; a crashed one stops counting after six seconds', async () => {
    const bus = new Bus();
    const clock = new Clock();
    const s = session(bus, clock);
    const peers = bus.listener(name);
    s.expectPeer(OTHER); // heard now, then never again: it crashed without bye
    clock.advance(PRESENT_MS - 1000);
    peers.port.post({ type: 'heartbeat', client: PEER });
    await bus.deliver();
    clock.advance(1001);
    let done = false;
    const request = s.flushPeers().then(() => {
      done = true;
    });
    await bus.deliver();
    const prepare = peers.heard.find((m) => m.type === 'prepare');
    expect(prepare).toEqual({ type: 'prepare', client: OWN, request: REQUEST });
    // An answer to another request counts for nothing.
    peers.port.post({ type: 'prepared', client: PEER, request: OTHER });
    await bus.deliver();
    expect(done).toBe(false);
    peers.port.post({ type: 'prepared', client: PEER, request: REQUEST });
    await bus.deliver();
    await request;
    expect(done).toBe(true);
  });

  test.each([
    {
      error: 'Save failed. Check free space and export a backup.',
      shown: 'Save failed. Check free space and export a backup.',
    },
    { error: '', shown: sessionMessages.refused },
  ])('a refusal fails the request with “$shown”', async ({ error, shown }) => {
    const bus = new Bus();
    const clock = new Clock();
    const s = session(bus, clock);
    const peers = bus.listener(name);
    s.expectPeer(PEER);
    s.expectPeer(OTHER);
    const outcome = s.flushPeers().catch((e: unknown) => e);
    peers.port.post({ type: 'prepared', client: OTHER, request: REQUEST });
    peers.port.post({ type: 'refused', client: PEER, request: REQUEST, error });
    await bus.deliver();
    expect(await outcome).toEqual(new Error(shown));
  });

  test('a peer that never answers fails the request after ten seconds', async () => {
    const bus = new Bus();
    const clock = new Clock();
    const s = session(bus, clock);
    s.expectPeer(PEER);
    const request = s.flushPeers();
    const outcome = request.catch((e: unknown) => e);
    clock.advance(PREPARE_TIMEOUT_MS - 1);
    await bus.deliver();
    clock.advance(1);
    expect(await outcome).toEqual(new Error(sessionMessages.silent));
  });

  test('asked to prepare, the window saves and answers; a failed save answers its message', async () => {
    const bus = new Bus();
    const clock = new Clock();
    let fail = false;
    const h = hooks({
      prepare: () => (fail ? Promise.reject(new Error('Note could not be saved')) : Promise.resolve()),
    });
    session(bus, clock, h);
    const initiator = bus.listener(name);
    initiator.port.post({ type: 'prepare', client: PEER, request: REQUEST });
    await bus.deliver();
    expect(initiator.heard.at(-1)).toEqual({ type: 'prepared', client: OWN, request: REQUEST });
    fail = true;
    initiator.port.post({ type: 'prepare', client: PEER, request: OTHER });
    await bus.deliver();
    expect(initiator.heard.at(-1)).toEqual({
      type: 'refused',
      client: OWN,
      request: OTHER,
      error: 'Note could not be saved',
    });
  });

  test('"lock" waits for the save the last "prepare" started', async () => {
    const bus = new Bus();
    const clock = new Clock();
    let finish!: () => void;
    const h = hooks({
      prepare: () => {
        h.calls.push('prepare');
        return new Promise<void>((resolve) => {
          finish = resolve;
        });
      },
    });
    session(bus, clock, h);
    const initiator = bus.listener(name);
    initiator.port.post({ type: 'prepare', client: PEER, request: REQUEST });
    initiator.port.post({ type: 'lock', client: PEER });
    await bus.deliver();
    expect(h.calls).toEqual(['prepare']);
    finish();
    await bus.deliver();
    expect(h.calls).toEqual(['prepare', 'locked']);
  });

  test('"changed" reloads, "abort" shows its text or the fallback', async () => {
    const bus = new Bus();
    const clock = new Clock();
    const h = hooks({ refresh: () => Promise.reject(new Error('ignored')) });
    const refresh = vi.spyOn(h, 'refresh');
    session(bus, clock, h);
    const peer = bus.listener(name);
    peer.port.post({ type: 'changed', client: PEER });
    peer.port.post({ type: 'abort', client: PEER, error: 'Import could not complete. Return to your draft.' });
    peer.port.post({ type: 'abort', client: PEER });
    await bus.deliver();
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(h.calls).toEqual([
      'aborted: Import could not complete. Return to your draft.',
      `aborted: ${sessionMessages.aborted}`,
    ]);
  });

  test('two windows: one asks, the other saves and answers', async () => {
    const bus = new Bus();
    const clock = new Clock();
    const second = hooks();
    const a = session(bus, clock, hooks(), ids(OWN, REQUEST));
    const b = session(bus, clock, second, ids(PEER));
    await bus.deliver();
    expect(a.members()).toEqual([OWN, PEER]);
    expect(b.members()).toEqual([PEER, OWN]);
    const request = a.flushPeers();
    await bus.deliver();
    await request;
    expect(second.calls).toEqual(['prepare']);
  });
});

async function aesKey(name: 'AES-GCM' | 'AES-CBC', extractable: boolean): Promise<CryptoKey> {
  return crypto.subtle.generateKey({ name, length: 256 }, extractable, ['encrypt', 'decrypt']);
}

describe('the bootstrap', () => {
  const TOKEN = '0f0e0d0c-0b0a-4908-8706-050403020100';
  const channel = bootstrapChannelName(TOKEN);

  async function bootstrap(): Promise<Bootstrap> {
    return { cohort: SESSION, key: await aesKey('AES-GCM', false), salt: 'c2FsdA==', note: 'item:01', members: [OWN] };
  }

  function opener(
    bus: Bus,
    clock: Clock,
    boot: Bootstrap,
    requestWindow: (token: string) => Promise<void> = () => Promise.resolve(),
  ) {
    return openNoteWindow(boot, {
      openPort: bus.open,
      timers: clock,
      locks: true,
      newId: ids(TOKEN),
      requestWindow,
    });
  }

  test('the first hello gets the key object, a second gets nothing; ready ends the opening', async () => {
    expect(channel).toBe(`quarn-folian-window-${TOKEN}`);
    const bus = new Bus();
    const clock = new Clock();
    const requested: string[] = [];
    const boot = await bootstrap();
    const opening = opener(bus, clock, boot, (token) => {
      requested.push(token);
      return Promise.resolve();
    });
    const windowSide = bus.listener(channel);
    windowSide.port.post({ type: 'hello' });
    windowSide.port.post({ type: 'hello' });
    await bus.deliver();
    expect(requested).toEqual([TOKEN]);
    expect(windowSide.heard.map((m) => m.type)).toEqual(['welcome']);
    const welcome = readWelcome(windowSide.heard[0]);
    expect(welcome?.key).toBeInstanceOf(CryptoKey);
    expect(welcome).toMatchObject({ cohort: SESSION, salt: 'c2FsdA==', note: 'item:01', members: [OWN] });
    windowSide.port.post({ type: 'ready', client: 'NOT-A-MEMBER' });
    windowSide.port.post({ type: 'ready', client: PEER });
    await bus.deliver();
    await expect(opening).resolves.toBe(PEER);
  });

  test.each([
    {
      name: 'the host refuses the window',
      fault: 'host' as const,
      message: 'Up to eight note windows can be open at once',
    },
    { name: 'the new window stays silent', fault: 'silent' as const, message: bootstrapMessages.silent },
    { name: 'the key object cannot be sent', fault: 'clone' as const, message: bootstrapMessages.cannotOpen },
  ])('the opening fails when $name', async ({ fault, message }) => {
    const bus = new Bus();
    const clock = new Clock();
    const boot = await bootstrap();
    const sent = fault === 'clone' ? { ...boot, key: () => undefined } : boot;
    const opening = opener(bus, clock, sent as unknown as Bootstrap, () =>
      fault === 'host' ? Promise.reject(new Error(message)) : Promise.resolve(),
    ).catch((e: unknown) => e);
    const windowSide = bus.listener(channel);
    if (fault === 'clone') windowSide.port.post({ type: 'hello' });
    await bus.deliver();
    if (fault === 'silent') clock.advance(OPENER_WAIT_MS);
    expect(await opening).toEqual(new Error(message));
    if (fault === 'clone') expect(windowSide.heard).toEqual([{ type: 'error', error: bootstrapMessages.cannotShare }]);
  });

  test('without named locks no window is asked for', async () => {
    const requestWindow = vi.fn(() => Promise.resolve());
    const boot = await bootstrap();
    const opening = openNoteWindow(boot, {
      openPort: new Bus().open,
      timers: new Clock(),
      locks: false,
      newId: ids(TOKEN),
      requestWindow,
    });
    await expect(opening).rejects.toThrow(bootstrapMessages.noLocks);
    expect(requestWindow).not.toHaveBeenCalled();
  });

  test('the new window takes only a non-extractable AES-GCM key and says ready as its member', async () => {
    const bus = new Bus();
    const clock = new Clock();
    const openerSide = bus.listener(channel);
    const wait = awaitWelcome(TOKEN, bus.open, clock);
    await bus.deliver();
    expect(openerSide.heard).toEqual([{ type: 'hello' }]);
    const good = await bootstrap();
    openerSide.port.post({ type: 'welcome', bootstrap: { ...good, key: await aesKey('AES-GCM', true) } });
    openerSide.port.post({ type: 'welcome', bootstrap: { ...good, key: await aesKey('AES-CBC', false) } });
    openerSide.port.post({ type: 'welcome', bootstrap: { ...good, cohort: SESSION.toUpperCase() } });
    openerSide.port.post({ type: 'welcome', bootstrap: { ...good, salt: '' } });
    openerSide.port.post({ type: 'welcome', bootstrap: { ...good, members: [PEER, 'x', 7] } });
    await bus.deliver();
    const taken = await wait.bootstrap;
    expect(taken.key.extractable).toBe(false);
    expect(taken.members).toEqual([PEER]);
    wait.ready(OTHER);
    await bus.deliver();
    expect(openerSide.heard.at(-1)).toEqual({ type: 'ready', client: OTHER });
  });

  test.each([
    {
      name: 'a malformed token',
      token: TOKEN.toUpperCase(),
      step: 'none' as const,
      message: bootstrapMessages.invalidToken,
    },
    { name: 'only unfit welcomes', token: TOKEN, step: 'extractable' as const, message: bootstrapMessages.noWelcome },
    { name: 'the opener’s error', token: TOKEN, step: 'error' as const, message: bootstrapMessages.cannotShare },
  ])('the new window fails with $name', async ({ token, step, message }) => {
    const bus = new Bus();
    const clock = new Clock();
    const openerSide = bus.listener(channel);
    const wait = awaitWelcome(token, bus.open, clock);
    const outcome = wait.bootstrap.catch((e: unknown) => e);
    if (step === 'extractable') {
      const good = await bootstrap();
      openerSide.port.post({ type: 'welcome', bootstrap: { ...good, key: await aesKey('AES-GCM', true) } });
    }
    if (step === 'error') openerSide.port.post({ type: 'error', error: bootstrapMessages.cannotShare });
    await bus.deliver();
    if (step === 'extractable') clock.advance(WELCOME_WAIT_MS);
    expect(await outcome).toEqual(new Error(message));
    if (step === 'none') expect(openerSide.heard).toEqual([]);
  });
});
