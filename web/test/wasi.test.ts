import { describe, expect, test } from 'vitest';
import { Errno, ProcExit, Wasi, WASI_MODULE } from '../src/core/wasi.ts';

/** A module made only of imports of `() -> ()` functions and, optionally, memories. */
function moduleImporting(imports: { module: string; name: string; kind: 'function' | 'memory' }[]): WebAssembly.Module {
  const bytes: number[] = [];
  const name = (s: string) => {
    const b = new TextEncoder().encode(s);
    return [b.length, ...b];
  };
  const section = (id: number, body: number[]) => {
    bytes.push(id, body.length, ...body); // bodies here stay under 128 bytes
  };
  bytes.push(0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00);
  section(1, [1, 0x60, 0, 0]);
  const entries = imports.flatMap((i) => [
    ...name(i.module),
    ...name(i.name),
    ...(i.kind === 'function' ? [0x00, 0] : [0x02, 0x00, 1]),
  ]);
  section(2, [imports.length, ...entries]);
  return new WebAssembly.Module(new Uint8Array(bytes));
}

/** A host on four pages of fresh memory. */
function hostWithMemory() {
  const lines: [string, string][] = [];
  const wasi = new Wasi({ log: (stream, line) => lines.push([stream, line]) });
  const memory = new WebAssembly.Memory({ initial: 4 });
  wasi.attach(memory);
  const call = (fn: string, ...args: (number | bigint)[]) =>
    (wasi.functions[fn] as unknown as (...a: (number | bigint)[]) => number)(...args);
  return { wasi, memory, lines, call, view: new DataView(memory.buffer), bytes: new Uint8Array(memory.buffer) };
}

describe('imports', () => {
  test('every WASI function the module imports is provided; unknown ones answer ENOSYS', () => {
    const wasi = new Wasi();
    const imports = wasi.importsFor(
      moduleImporting([
        { module: WASI_MODULE, name: 'fd_write', kind: 'function' },
        { module: WASI_MODULE, name: 'path_open', kind: 'function' },
      ]),
    );
    const provided = imports[WASI_MODULE] as Record<string, () => number>;
    expect(Object.keys(provided).sort()).toEqual(['fd_write', 'path_open']);
    expect(provided.fd_write).toBe(wasi.functions.fd_write);
    expect(provided.path_open?.()).toBe(Errno.nosys);
  });

  test.each([
    ['a function of another module', { module: 'env', name: 'abort', kind: 'function' as const }],
    ['a WASI memory', { module: WASI_MODULE, name: 'memory', kind: 'memory' as const }],
  ])('a module importing %s is refused', (_name, entry) => {
    expect(() => new Wasi().importsFor(moduleImporting([entry]))).toThrow(entry.name);
  });
});

describe('fd_write', () => {
  /** Lays out iovecs for `chunks` at 1024 and their bytes from 2048; returns the iovec address. */
  function iovecs(view: DataView, bytes: Uint8Array, chunks: Uint8Array[]): number {
    let at = 2048;
    chunks.forEach((chunk, i) => {
      bytes.set(chunk, at);
      view.setUint32(1024 + i * 8, at, true);
      view.setUint32(1024 + i * 8 + 4, chunk.length, true);
      at += chunk.length;
    });
    return 1024;
  }

  test('stdout and stderr reach the log line by line, multibyte characters split across writes intact', () => {
    const { call, view, bytes, lines, wasi } = hostWithMemory();
    const text = new TextEncoder().encode('héllo\nwör');
    const cut = 2; // inside the two bytes of "é"
    expect(call('fd_write', 1, iovecs(view, bytes, [text.subarray(0, cut), text.subarray(cut)]), 2, 16)).toBe(
      Errno.success,
    );
    expect(view.getUint32(16, true)).toBe(text.length);
    expect(lines).toEqual([['stdout', 'héllo']]);

    expect(call('fd_write', 2, iovecs(view, bytes, [new TextEncoder().encode('oops\n')]), 1, 16)).toBe(Errno.success);
    expect(call('fd_write', 1, iovecs(view, bytes, [new TextEncoder().encode('ld\n')]), 1, 16)).toBe(Errno.success);
    expect(lines).toEqual([
      ['stdout', 'héllo'],
      ['stderr', 'oops'],
      ['stdout', 'wörld'],
    ]);

    call('fd_write', 1, iovecs(view, bytes, [new TextEncoder().encode('no newline')]), 1, 16);
    wasi.flush();
    expect(lines.at(-1)).toEqual(['stdout', 'no newline']);
  });

  test.each([0, 3, 100])('fd %i is refused with EBADF', (fd) => {
    const { call, view, bytes, lines } = hostWithMemory();
    expect(call('fd_write', fd, iovecs(view, bytes, [new TextEncoder().encode('x\n')]), 1, 16)).toBe(Errno.badf);
    expect(lines).toEqual([]);
  });
});

test('clock_time_get writes nanoseconds for the realtime and monotonic clocks and refuses others', () => {
  const { call, view } = hostWithMemory();
  const before = BigInt(Date.now()) * 1_000_000n;
  expect(call('clock_time_get', 0, 1000n, 64)).toBe(Errno.success);
  const realtime = view.getBigUint64(64, true);
  expect(realtime >= before && realtime <= BigInt(Date.now()) * 1_000_000n).toBe(true);

  expect(call('clock_time_get', 1, 1000n, 64)).toBe(Errno.success);
  const first = view.getBigUint64(64, true);
  const until = performance.now() + 2;
  while (performance.now() < until) {
    // let the monotonic clock move
  }
  expect(call('clock_time_get', 1, 1000n, 64)).toBe(Errno.success);
  expect(view.getBigUint64(64, true) - first).toBeGreaterThanOrEqual(1_000_000n);

  expect(call('clock_time_get', 2, 1000n, 64)).toBe(Errno.inval);
});

test('random_get fills requests larger than one getRandomValues call allows', () => {
  const { call, bytes } = hostWithMemory();
  const length = 65_536 + 1000;
  expect(call('random_get', 100, length)).toBe(Errno.success);
  // The odds of 1000 zero bytes from a working generator are nil.
  expect(bytes.subarray(100 + 65_536, 100 + length).some((b) => b !== 0)).toBe(true);
  expect(bytes[100 + length]).toBe(0);
});

test('fd_fdstat_get describes stdio as character devices and refuses other descriptors', () => {
  const { call, view } = hostWithMemory();
  for (const fd of [0, 1, 2]) {
    expect(call('fd_fdstat_get', fd, 256)).toBe(Errno.success);
    expect(view.getUint8(256)).toBe(2);
  }
  expect(view.getBigUint64(256 + 8, true) & (1n << 6n)).not.toBe(0n);
  expect(call('fd_fdstat_get', 3, 256)).toBe(Errno.badf);
  expect(call('fd_seek', 1, 0n, 0, 512)).toBe(Errno.spipe);
  expect(call('fd_prestat_get', 3, 512)).toBe(Errno.badf);
});

test('an empty environment and argument list', () => {
  const { call, view } = hostWithMemory();
  view.setUint32(8, 7, true);
  view.setUint32(12, 7, true);
  expect(call('environ_sizes_get', 8, 12)).toBe(Errno.success);
  expect([view.getUint32(8, true), view.getUint32(12, true)]).toEqual([0, 0]);
  view.setUint32(8, 7, true);
  expect(call('args_sizes_get', 8, 12)).toBe(Errno.success);
  expect(view.getUint32(8, true)).toBe(0);
});

test('proc_exit unwinds with the exit code after flushing pending output', () => {
  const { call, lines, memory } = hostWithMemory();
  const text = new TextEncoder().encode('last words');
  const view = new DataView(memory.buffer);
  new Uint8Array(memory.buffer).set(text, 2048);
  view.setUint32(1024, 2048, true);
  view.setUint32(1028, text.length, true);
  call('fd_write', 2, 1024, 1, 16);
  expect(lines).toEqual([]);
  let thrown: unknown;
  try {
    call('proc_exit', 3);
  } catch (error) {
    thrown = error;
  }
  expect(thrown).toBeInstanceOf(ProcExit);
  expect((thrown as ProcExit).exitCode).toBe(3);
  expect(lines).toEqual([['stderr', 'last words']]);
});
