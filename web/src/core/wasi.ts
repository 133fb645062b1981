// WASI preview 1 host functions for the core module: the few a wasi-libc
// build reaches for (stdio writes, clocks, randomness, arguments and
// environment, exit). The core does no I/O of its own: stdout and stderr go to
// a log, there are no files, no arguments and no environment. A WASI function
// the module imports that is not implemented here answers ENOSYS.

export const WASI_MODULE = 'wasi_snapshot_preview1';

export const Errno = {
  success: 0,
  badf: 8,
  inval: 28,
  nosys: 52,
  spipe: 70,
} as const;

const CLOCK_REALTIME = 0;
const CLOCK_MONOTONIC = 1;
const FILETYPE_CHARACTER_DEVICE = 2;
const RIGHT_FD_READ = 1n << 1n;
const RIGHT_FD_WRITE = 1n << 6n;
/** crypto.getRandomValues fills at most this many bytes per call. */
const RANDOM_CHUNK = 65_536;

/** Thrown by `proc_exit`; unwinds the wasm stack back to the caller. */
export class ProcExit extends Error {
  readonly exitCode: number;
  constructor(exitCode: number) {
    super(`The core module exited with code ${String(exitCode)}.`);
    this.name = 'ProcExit';
    this.exitCode = exitCode;
  }
}

export interface WasiOptions {
  /** Receives each complete line written to fd 1 (`stdout`) or fd 2 (`stderr`). */
  log?: (stream: 'stdout' | 'stderr', line: string) => void;
}

type HostFunction = (...args: never[]) => number | undefined;

/**
 * Host state for one module instance. Bind the instance's memory with
 * `attach` before calling any export.
 */
export class Wasi {
  private memory: WebAssembly.Memory | null = null;
  private readonly log: (stream: 'stdout' | 'stderr', line: string) => void;
  private readonly pending = new Map<number, string>();
  private readonly decoders = new Map<number, TextDecoder>();

  constructor(options: WasiOptions = {}) {
    this.log =
      options.log ??
      ((stream, line) => {
        if (stream === 'stderr') console.error(line);
        else console.log(line);
      });
  }

  attach(memory: WebAssembly.Memory): void {
    this.memory = memory;
  }

  /** The functions this host implements, by import name. */
  readonly functions: Readonly<Record<string, HostFunction>> = {
    args_sizes_get: (countPtr: number, sizePtr: number) => this.writeZeroPair(countPtr, sizePtr),
    args_get: () => Errno.success,
    environ_sizes_get: (countPtr: number, sizePtr: number) => this.writeZeroPair(countPtr, sizePtr),
    environ_get: () => Errno.success,

    clock_time_get: (id: number, _precision: bigint, timePtr: number) => {
      let ns: bigint;
      if (id === CLOCK_REALTIME) ns = BigInt(Date.now()) * 1_000_000n;
      else if (id === CLOCK_MONOTONIC) ns = BigInt(Math.round(performance.now() * 1_000_000));
      else return Errno.inval;
      this.view().setBigUint64(timePtr, ns, true);
      return Errno.success;
    },

    fd_write: (fd: number, iovs: number, iovsLen: number, nwrittenPtr: number) => {
      if (fd !== 1 && fd !== 2) return Errno.badf;
      const view = this.view();
      const bytes = new Uint8Array(view.buffer);
      let written = 0;
      for (let i = 0; i < iovsLen; i++) {
        const base = view.getUint32(iovs + i * 8, true);
        const length = view.getUint32(iovs + i * 8 + 4, true);
        this.emit(fd, bytes.subarray(base, base + length));
        written += length;
      }
      view.setUint32(nwrittenPtr, written, true);
      return Errno.success;
    },
    fd_seek: (fd: number) => (fd <= 2 ? Errno.spipe : Errno.badf),
    fd_close: (fd: number) => (fd <= 2 ? Errno.success : Errno.badf),
    fd_fdstat_get: (fd: number, statPtr: number) => {
      if (fd > 2) return Errno.badf;
      const view = this.view();
      // struct fdstat { u8 filetype; u16 flags; u64 rights_base; u64 rights_inheriting; }
      view.setUint8(statPtr, FILETYPE_CHARACTER_DEVICE);
      view.setUint16(statPtr + 2, 0, true);
      view.setBigUint64(statPtr + 8, fd === 0 ? RIGHT_FD_READ : RIGHT_FD_WRITE, true);
      view.setBigUint64(statPtr + 16, 0n, true);
      return Errno.success;
    },
    // No preopened directories: EBADF ends libc's scan for them.
    fd_prestat_get: () => Errno.badf,

    random_get: (ptr: number, length: number) => {
      const bytes = new Uint8Array(this.view().buffer, ptr, length);
      for (let offset = 0; offset < length; offset += RANDOM_CHUNK) {
        crypto.getRandomValues(bytes.subarray(offset, Math.min(length, offset + RANDOM_CHUNK)));
      }
      return Errno.success;
    },

    proc_exit: (code: number) => {
      this.flush();
      throw new ProcExit(code);
    },
  };

  /**
   * The import object for `module`: every `wasi_snapshot_preview1` function it
   * imports, implemented or answering ENOSYS. Throws when the module imports
   * anything else, since such a module was not built for this host.
   */
  importsFor(module: WebAssembly.Module): WebAssembly.Imports {
    const wasi: Record<string, HostFunction> = {};
    for (const entry of WebAssembly.Module.imports(module)) {
      if (entry.module !== WASI_MODULE || entry.kind !== 'function') {
        throw new Error(
          `The core module imports ${entry.module}.${entry.name} (${entry.kind}), which this host does not provide.`,
        );
      }
      wasi[entry.name] = this.functions[entry.name] ?? (() => Errno.nosys);
    }
    return { [WASI_MODULE]: wasi };
  }

  /** Writes out any partial lines still buffered. */
  flush(): void {
    for (const [fd, text] of this.pending) {
      if (text !== '') this.log(fd === 2 ? 'stderr' : 'stdout', text);
    }
    this.pending.clear();
  }

  private emit(fd: number, chunk: Uint8Array): void {
    let decoder = this.decoders.get(fd);
    if (decoder === undefined) {
      decoder = new TextDecoder();
      this.decoders.set(fd, decoder);
    }
    const lines = ((this.pending.get(fd) ?? '') + decoder.decode(chunk, { stream: true })).split('\n');
    this.pending.set(fd, lines.pop() ?? '');
    for (const line of lines) this.log(fd === 2 ? 'stderr' : 'stdout', line);
  }

  private writeZeroPair(first: number, second: number): number {
    const view = this.view();
    view.setUint32(first, 0, true);
    view.setUint32(second, 0, true);
    return Errno.success;
  }

  private view(): DataView {
    if (this.memory === null) throw new Error('WASI host used before its memory was attached');
    return new DataView(this.memory.buffer);
  }
}
