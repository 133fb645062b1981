// Compiles and instantiates the core module. The module is a WASI reactor:
// `_initialize` runs once per instance, before any other export.

import { Wasi, type WasiOptions } from './wasi.ts';

/** The C boundary of the core. Every value crossing it is an i32. */
export interface CoreExports {
  readonly memory: WebAssembly.Memory;
  folian_alloc(size: number): number;
  folian_free(ptr: number): void;
  folian_session_new(): number;
  folian_session_free(handle: number): void;
  /** The session's input buffer, with room for at least `size` bytes; kept until a larger one is asked for. */
  folian_input(handle: number, size: number): number;
  /** Address of the 32-bit word that holds the length of the session's last answer. */
  folian_response_length_at(handle: number): number;
  /** Response bytes stay owned by the session until its next call. */
  folian_call(handle: number, reqPtr: number, reqLen: number): number;
  /** Answers a request whose call's argument named by `textArg` is the UTF-8 text at textPtr. */
  folian_call_text(handle: number, reqPtr: number, reqLen: number, textPtr: number, textLen: number): number;
  folian_response_length(handle: number): number;
  /** Loads a vault document from plaintext bytes; answers like doc.load. */
  folian_load_document(handle: number, ptr: number, len: number): number;
  /**
   * Block nodes of a text given as UTF-8 bytes (`foreign` 0 or 1); answers like md.blocks, except
   * that long texts standing unchanged in the text come as `{type:'text', at, n}` (UTF-16 offsets)
   * and the answer's `slices` counts them.
   */
  folian_md_blocks(handle: number, ptr: number, len: number, foreign: number): number;
  /** The loaded document's plaintext bytes (0 before a load); length as for a call. */
  folian_document(handle: number): number;
  /** The prepared operation's document bytes (0 when none); length as for a call. */
  folian_pending_document(handle: number): number;
  /** Checks an envelope's text; answers like envelope.parse and keeps an envelope that passes. */
  folian_parse_envelope(handle: number, ptr: number, len: number): number;
  /** A decoded part of the kept envelope (0 salt, 1 IV, 2 ciphertext), read in place; 0 when none is kept. */
  folian_envelope_part(handle: number, part: number): number;
  folian_envelope_part_length(handle: number, part: number): number;
  /** An envelope's text from the salt text and raw IV and ciphertext; length as for a call. */
  folian_write_envelope(
    handle: number,
    saltPtr: number,
    saltLen: number,
    ivPtr: number,
    ivLen: number,
    ciphertextPtr: number,
    ciphertextLen: number,
  ): number;
}

const REQUIRED_FUNCTIONS = [
  'folian_alloc',
  'folian_free',
  'folian_session_new',
  'folian_session_free',
  'folian_input',
  'folian_response_length_at',
  'folian_call',
  'folian_call_text',
  'folian_response_length',
  'folian_load_document',
  'folian_md_blocks',
  'folian_document',
  'folian_pending_document',
  'folian_parse_envelope',
  'folian_envelope_part',
  'folian_envelope_part_length',
  'folian_write_envelope',
] as const;

/** Where the module comes from: its bytes, or a fetch of it. */
export type CoreSource = BufferSource | Response | PromiseLike<Response>;

/** Compiles the module, streaming when given a fetch that can stream. */
export async function compileCore(source: CoreSource): Promise<WebAssembly.Module> {
  if (source instanceof ArrayBuffer || ArrayBuffer.isView(source)) {
    return WebAssembly.compile(source);
  }
  const response = await source;
  if (!response.ok) {
    throw new Error(`The core module could not be fetched (HTTP ${String(response.status)}).`);
  }
  if (
    typeof WebAssembly.compileStreaming === 'function' &&
    response.headers.get('Content-Type') === 'application/wasm'
  ) {
    return WebAssembly.compileStreaming(response);
  }
  return WebAssembly.compile(await response.arrayBuffer());
}

/**
 * A fresh, initialised instance of a compiled core. Synchronous, so a caller
 * can replace a trapped instance without awaiting.
 */
export function instantiateCore(module: WebAssembly.Module, options: WasiOptions = {}): CoreExports {
  const wasi = new Wasi(options);
  const instance = new WebAssembly.Instance(module, wasi.importsFor(module));
  const exports = instance.exports;
  const memory = exports.memory;
  if (!(memory instanceof WebAssembly.Memory)) throw new Error('The core module exports no memory.');
  for (const name of REQUIRED_FUNCTIONS) {
    if (typeof exports[name] !== 'function') throw new Error(`The core module lacks the export ${name}.`);
  }
  wasi.attach(memory);
  const initialize = exports._initialize;
  if (typeof initialize !== 'function') throw new Error('The core module is not a reactor: it lacks _initialize.');
  (initialize as () => void)();
  return exports as unknown as CoreExports;
}
