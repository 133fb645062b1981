// The typed client of the core. Requests cross into the module as UTF-8 JSON
// bytes and answers come back the same way; nothing else crosses the boundary.
//
// A trap (or a `proc_exit`) leaves an instance's memory in an unknown state, so
// the client drops that instance: the call that trapped is answered with an
// `invalid` error and the next call runs on a fresh instance and session.

import { compileCore, instantiateCore, type CoreExports, type CoreSource } from './module.ts';
import type { WasiOptions } from './wasi.ts';
import type { CoreResponse, ErrorCode, Failure, RefsResponse, ValueResponse } from './types.ts';
import type {
  DateBatchResponse,
  DateCall,
  Day,
  HoursEntry,
  Month,
  QuickChip,
  QuickResponse,
  QuickResult,
  TimeOfDay,
} from './dateTypes.ts';
import type { BlockNode, Cell, Completion, InlineNode, MdHeading, MdRef, MdSection } from './markdown.ts';
import type {
  ActivityEntry,
  BodyInfo,
  DocResponse,
  Impact,
  OpCall,
  OpDefinition,
  OpResponse,
  OpResult,
  Prefs,
  TypeInfo,
  VaultInfo,
  VaultRecord,
} from './vault.ts';
import type { AppDescriptorInfo, EnvelopePart, EnvelopeResponse, LoadResponse } from './envelope.ts';
import type { Announcement, DueResponse, Firing, SnoozeChoice, Stamp } from './reminders.ts';
import type {
  TodosDropRequest,
  TodosBulkRequest,
  TodosBulkResponse,
  TodosDropResponse,
  TodosMoveResponse,
  TodosNavResponse,
  TodosPageQuery,
  TodosPageResponse,
  TodosTargetsResponse,
  TodosViewsResponse,
} from './todosPage.ts';
import type {
  FolderChecks,
  FolderTarget,
  LibraryListResponse,
  LibraryQuery,
  LibrarySidebarResponse,
  SidebarQuery,
} from './library.ts';

interface Engine {
  readonly exports: CoreExports;
  readonly session: number;
  /** The session's input buffer: its address, and the room last asked for (0 before the first). */
  input: number;
  inputRoom: number;
  /** Where the module writes the length of every answer. */
  readonly lengthAt: number;
  /** Views of module memory, taken again once it has grown. */
  bytes: Uint8Array;
  words: Uint32Array;
}

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', { fatal: true });

// Texts up to this many UTF-16 units are given room for three UTF-8 bytes each.
const SHORT_TEXT = 1 << 16;
// Requests needing up to this many bytes (three per UTF-16 unit of a text) go
// into the session's input buffer, which is kept; longer ones get a block of
// their own, freed after the call, so one long request does not hold its room.
const INPUT_ROOM = 1 << 16;

/** Bytes placed in module memory: [address, length]. */
type Placed = readonly [number, number];
const NO_TEXT: Placed = [0, 0];

const ENVELOPE_PARTS: readonly EnvelopePart[] = ['salt', 'iv', 'ciphertext'];

type Invoke = (exports: CoreExports, session: number, ptr: number, len: number, text: Placed) => number;
const CALL: Invoke = (e, s, ptr, len) => e.folian_call(s, ptr, len);

export const TRAP_MESSAGE = 'The local core stopped unexpectedly and was restarted. Try again.';

export function failure(code: ErrorCode, message: string): Failure {
  return { ok: false, error: { code, message } };
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Whether `value` has the shape of an answer: `{ok:true,...}` or `{ok:false,error:{code,message,...}}`. */
export function isCoreResponse(value: unknown): value is CoreResponse {
  if (!isObject(value)) return false;
  if (value.ok === true) return true;
  if (value.ok !== false) return false;
  const error = value.error;
  return isObject(error) && typeof error.code === 'string' && typeof error.message === 'string';
}

/** Parses answer bytes; anything that is not UTF-8 JSON of an answer's shape becomes an `invalid` failure. */
export function decodeResponse(bytes: Uint8Array): CoreResponse {
  let value: unknown;
  try {
    value = JSON.parse(decoder.decode(bytes));
  } catch {
    return failure('invalid', 'The local core sent an unreadable answer.');
  }
  return isCoreResponse(value) ? value : failure('invalid', 'The local core sent an answer of an unknown shape.');
}

/**
 * The text as the core reads it: each lone surrogate, which crosses as the
 * UTF-8 of U+FFFD, becomes U+FFFD, so that the core's UTF-16 offsets fit it.
 */
function wellFormed(text: string): string {
  const t = text as string & { isWellFormed?: () => boolean; toWellFormed?: () => string };
  if (t.isWellFormed !== undefined && t.toWellFormed !== undefined) return t.isWellFormed() ? text : t.toWellFormed();
  return replaceLoneSurrogates(text);
}

/** `text` with each lone surrogate replaced by U+FFFD: for engines without `toWellFormed`. */
export function replaceLoneSurrogates(text: string): string {
  let out = '';
  let from = 0;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (unit < 0xd800 || unit > 0xdfff) continue;
    if (unit <= 0xdbff && i + 1 < text.length) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        i++;
        continue;
      }
    }
    out += text.slice(from, i) + '\uFFFD';
    from = i + 1;
  }
  return from === 0 ? text : out + text.slice(from);
}

/**
 * Replaces the first `count` text nodes answered as `{type:'text', at, n}`
 * (UTF-16 offset and length into `source`) with `{type:'text', v}` in place.
 * Returns how many are still to be found.
 */
function fillSlices(nodes: unknown[], source: string, count: number): number {
  for (let i = 0; i < nodes.length && count > 0; i++) {
    const node = nodes[i];
    if (typeof node !== 'object' || node === null) continue;
    if (Array.isArray(node)) {
      count = fillSlices(node, source, count);
      continue;
    }
    const fields = node as Record<string, unknown>;
    if (fields.type === 'text') {
      const { at, n } = fields;
      if (typeof at === 'number' && typeof n === 'number') {
        nodes[i] = { type: 'text', v: source.slice(at, at + n) };
        count--;
      }
      continue;
    }
    for (const key in fields) {
      const child = fields[key];
      if (Array.isArray(child)) count = fillSlices(child, source, count);
    }
  }
  return count;
}

export class CoreClient {
  private engine: Engine | null;

  /** Compiles the module from `source` and opens a session on a first instance. */
  static async load(source: CoreSource, options: WasiOptions = {}): Promise<CoreClient> {
    const module = await compileCore(source);
    return new CoreClient(() => instantiateCore(module, options));
  }

  /**
   * `spawn` makes a fresh, initialised instance; it runs now and again after
   * every trap. Throws when the first instance or session cannot be made.
   */
  constructor(private readonly spawn: () => CoreExports) {
    this.engine = this.start();
  }

  /**
   * A separate session on a fresh instance of the same module: for opening a
   * document (a backup, a re-key) without touching this session's vault.
   */
  sibling(): CoreClient {
    return new CoreClient(this.spawn);
  }

  /** Sends any request object; for commands without a typed method, and for tests. */
  call(request: object): CoreResponse {
    let json: string | undefined;
    try {
      json = JSON.stringify(request);
    } catch {
      json = undefined;
    }
    if (json === undefined) return failure('invalid', 'The request cannot be written as JSON.');
    // Encoded straight into the module's memory, without a byte copy first.
    return this.guarded(json, CALL);
  }

  /** Sends request bytes exactly as given and parses the answer. */
  callBytes(request: Uint8Array): CoreResponse {
    return this.guarded(request, CALL);
  }

  /**
   * The answer to request bytes where it stands in module memory, neither
   * copied nor decoded: good only until the module runs again. Null when the
   * module trapped or the request could not be placed. For measuring the
   * boundary apart from reading answers.
   */
  answerView(request: Uint8Array): Uint8Array | null {
    try {
      const answer = this.exchange(request, CALL);
      return answer instanceof Uint8Array ? answer : null;
    } catch {
      this.engine = null;
      return null;
    }
  }

  /**
   * Loads a vault document from its plaintext UTF-8 bytes, which never become
   * a JavaScript string. Answers like `docLoad`; over 64 MiB is refused.
   */
  loadDocumentBytes(bytes: Uint8Array): LoadResponse {
    return this.guarded(bytes, (e, s, ptr, len) => e.folian_load_document(s, ptr, len)) as LoadResponse;
  }

  /** The loaded vault's document as plaintext UTF-8 bytes; null before a load or after a restart. */
  documentBytes(): Uint8Array | null {
    return this.bytesOut((e, s) => e.folian_document(s));
  }

  /** The document of the prepared operation, to seal and save before `opCommit`; null when none. */
  pendingDocumentBytes(): Uint8Array | null {
    return this.bytesOut((e, s) => e.folian_pending_document(s));
  }

  /**
   * The same bytes where they stand in module memory, not copied: for sealing
   * at once, since Web Crypto copies its input when called. The view is good
   * only until the module runs again: any call replaces the answer, and one
   * that grows memory detaches the view (it then reads as empty).
   */
  pendingDocumentView(): Uint8Array | null {
    return this.bytesOut((e, s) => e.folian_pending_document(s), false);
  }

  /**
   * Checks an envelope's text, which is written into the module as UTF-8
   * without an intermediate copy. An envelope that passes stays in the session
   * for `envelopePart` until the next check; one that fails drops it.
   */
  envelopeParse(text: string): EnvelopeResponse {
    return this.guarded(text, (e, s, ptr, len) => e.folian_parse_envelope(s, ptr, len)) as EnvelopeResponse;
  }

  /** A decoded part of the kept envelope, copied out; null when none is kept. */
  envelopePart(part: EnvelopePart): Uint8Array | null {
    const index = ENVELOPE_PARTS.indexOf(part);
    try {
      this.engine ??= this.start();
      const { exports, session } = this.engine;
      const ptr = exports.folian_envelope_part(session, index) >>> 0;
      if (ptr === 0) return null;
      return this.copyOut(exports, ptr, exports.folian_envelope_part_length(session, index) >>> 0);
    } catch {
      this.engine = null;
      return null;
    }
  }

  /** The text of an envelope of this app; null when the module cannot take the bytes. */
  writeEnvelope(salt: string, iv: Uint8Array, ciphertext: Uint8Array): string | null {
    const saltBytes = encoder.encode(salt);
    const ivAt = saltBytes.length;
    const ciphertextAt = ivAt + iv.length;
    const total = ciphertextAt + ciphertext.length;
    try {
      this.engine ??= this.start();
      const { exports, session } = this.engine;
      const base = exports.folian_alloc(Math.max(total, 1)) >>> 0;
      if (base === 0) return null;
      const block = new Uint8Array(exports.memory.buffer, base, total);
      block.set(saltBytes, 0);
      block.set(iv, ivAt);
      block.set(ciphertext, ciphertextAt);
      const ptr =
        exports.folian_write_envelope(
          session,
          base,
          saltBytes.length,
          base + ivAt,
          iv.length,
          base + ciphertextAt,
          ciphertext.length,
        ) >>> 0;
      const text =
        ptr === 0 ? null : decoder.decode(this.copyOut(exports, ptr, exports.folian_response_length(session) >>> 0));
      exports.folian_free(base);
      return text;
    } catch {
      this.engine = null;
      return null;
    }
  }

  /** The additional authenticated data of an envelope of `kind` sealed with `salt`. */
  envelopeAad(kind: string, salt: string): ValueResponse<string> {
    return this.call({ cmd: 'envelope.aad', kind, salt }) as ValueResponse<string>;
  }

  appDescriptor(): ValueResponse<AppDescriptorInfo> {
    return this.call({ cmd: 'app.descriptor' }) as ValueResponse<AppDescriptorInfo>;
  }

  /** Ends the session. A later call starts afresh on a new instance. */
  dispose(): void {
    const engine = this.engine;
    this.engine = null;
    if (engine !== null) engine.exports.folian_session_free(engine.session);
  }

  version(): ValueResponse<string> {
    return this.call({ cmd: 'version' }) as ValueResponse<string>;
  }

  textNormalize(text: string): ValueResponse<string> {
    return this.call({ cmd: 'text.normalize', text }) as ValueResponse<string>;
  }

  textSlugify(text: string, max?: number): ValueResponse<string> {
    const request = max === undefined ? { cmd: 'text.slugify', text } : { cmd: 'text.slugify', text, max };
    return this.call(request) as ValueResponse<string>;
  }

  textBlobHash(text: string): ValueResponse<string> {
    return this.call({ cmd: 'text.blobHash', text }) as ValueResponse<string>;
  }

  textShortName(record: Record<string, unknown>): ValueResponse<string> {
    return this.call({ cmd: 'text.shortName', record }) as ValueResponse<string>;
  }

  /** `bytes` are the random part of the id, each 0..255. */
  idEncode(ms: number, bytes: readonly number[]): ValueResponse<string> {
    return this.call({ cmd: 'id.encode', ms, bytes }) as ValueResponse<string>;
  }

  idType(id: string): ValueResponse<string> {
    return this.call({ cmd: 'id.type', id }) as ValueResponse<string>;
  }

  idSuffix(id: string): ValueResponse<string> {
    return this.call({ cmd: 'id.suffix', id }) as ValueResponse<string>;
  }

  jsonDeepEqual(a: unknown, b: unknown): ValueResponse<boolean> {
    return this.call({ cmd: 'json.deepEqual', a, b }) as ValueResponse<boolean>;
  }

  refsScan(text: string): RefsResponse {
    return this.call({ cmd: 'refs.scan', text }) as RefsResponse;
  }

  /** The Day a typed text names ("fri", "jutri", "+3d", "5. 3."), or null. `near` completes a day without a year. */
  dateParseDay(text: string, today: Day, near?: Day): ValueResponse<Day | null> {
    const request =
      near === undefined ? { cmd: 'date.parseDay', text, today } : { cmd: 'date.parseDay', text, today, near };
    return this.call(request) as ValueResponse<Day | null>;
  }

  dateParseMonth(text: string, today: Day): ValueResponse<Month | null> {
    return this.call({ cmd: 'date.parseMonth', text, today }) as ValueResponse<Month | null>;
  }

  dateParseTime(text: string): ValueResponse<TimeOfDay | null> {
    return this.call({ cmd: 'date.parseTime', text }) as ValueResponse<TimeOfDay | null>;
  }

  /** Any other date function by name, e.g. `dateCall('addMonths', ['2024-01-31', 1])`. */
  dateCall<T = unknown>(fn: string, args: readonly unknown[]): ValueResponse<T> {
    return this.call({ cmd: 'date.call', fn, args }) as ValueResponse<T>;
  }

  /** Many date calls in one crossing, their values in order: what a list uses for its labels. */
  dateBatch(calls: readonly DateCall[]): DateBatchResponse {
    return this.call({ cmd: 'date.batch', calls }) as DateBatchResponse;
  }

  /**
   * Reads a quick-entry line. `records` stands in for the loaded vault's people,
   * organizations, places and projects; without either nothing resolves.
   */
  quickParse(text: string, today: Day, records?: readonly object[]): QuickResponse {
    const request =
      records === undefined ? { cmd: 'quick.parse', text, today } : { cmd: 'quick.parse', text, today, records };
    return this.call(request) as QuickResponse;
  }

  /** The text with the result's suggestion put in; unchanged without one. */
  quickAccept(text: string, result: QuickResult): ValueResponse<string> {
    return this.call({ cmd: 'quick.accept', text, result }) as ValueResponse<string>;
  }

  /** The text with the chip's range in double quotes, so that it stays in the title. */
  quickUnparse(text: string, chip: Pick<QuickChip, 'start' | 'end'>): ValueResponse<string> {
    return this.call({ cmd: 'quick.unparse', text, chip }) as ValueResponse<string>;
  }

  hoursParse(text: string, today: Day): ValueResponse<HoursEntry | null> {
    return this.call({ cmd: 'hours.parse', text, today }) as ValueResponse<HoursEntry | null>;
  }

  /**
   * Block nodes of a note text; `foreign` for text from outside the workspace.
   * The text crosses as its UTF-8 bytes, not inside a JSON request: a long
   * note costs no JSON writing and reading on the way in.
   */
  mdBlocks(text: string, foreign = false): ValueResponse<BlockNode[]> {
    const answer = this.guarded(text, (e, s, ptr, len) => e.folian_md_blocks(s, ptr, len, foreign ? 1 : 0));
    if (!answer.ok || !('slices' in answer)) return answer as ValueResponse<BlockNode[]>;
    // Long texts came as offsets into the text, which the page already holds:
    // they are sliced from it rather than decoded and parsed from the answer.
    const { value, slices } = answer as unknown as { value: BlockNode[]; slices: number };
    fillSlices(value, wellFormed(text), slices);
    return { ok: true, value };
  }

  mdInline(text: string, foreign = false): ValueResponse<InlineNode[]> {
    return this.call({ cmd: 'md.inline', text, foreign }) as ValueResponse<InlineNode[]>;
  }

  /** Plain text from the start of a document, at most `limit` characters (400 when absent). */
  mdExcerpt(text: string, limit?: number): ValueResponse<string> {
    const request = limit === undefined ? { cmd: 'md.excerpt', text } : { cmd: 'md.excerpt', text, limit };
    return this.call(request) as ValueResponse<string>;
  }

  mdHeadings(text: string): ValueResponse<MdHeading[]> {
    return this.call({ cmd: 'md.headings', text }) as ValueResponse<MdHeading[]>;
  }

  mdSections(text: string): ValueResponse<MdSection[]> {
    return this.call({ cmd: 'md.sections', text }) as ValueResponse<MdSection[]>;
  }

  mdNumericCell(cell: Cell): ValueResponse<boolean> {
    return this.call({ cmd: 'md.numericCell', cell }) as ValueResponse<boolean>;
  }

  /** The text with the task box on `line` swapped; unchanged when that line holds no task. */
  mdToggleTask(text: string, line: number): ValueResponse<string> {
    return this.call({ cmd: 'md.toggleTask', text, line }) as ValueResponse<string>;
  }

  /** References in text with their targets in the loaded vault (null when unresolved). */
  mdRefs(text: string): ValueResponse<MdRef[]> {
    return this.call({ cmd: 'md.refs', text }) as ValueResponse<MdRef[]>;
  }

  /** Makes a new vault, loads it and answers with its document. */
  docNew(): DocResponse {
    return this.call({ cmd: 'doc.new' }) as DocResponse;
  }

  /** Checks and loads a document; nothing changes when it fails. */
  docLoad(doc: unknown): LoadResponse {
    return this.call({ cmd: 'doc.load', doc }) as LoadResponse;
  }

  docGet(): DocResponse {
    return this.call({ cmd: 'doc.get' }) as DocResponse;
  }

  recordGet(id: string): ValueResponse<VaultRecord | null> {
    return this.call({ cmd: 'record.get', id }) as ValueResponse<VaultRecord | null>;
  }

  stateInfo(): ValueResponse<VaultInfo> {
    return this.call({ cmd: 'state.info' }) as ValueResponse<VaultInfo>;
  }

  refResolve(key: string): ValueResponse<string | null> {
    return this.call({ cmd: 'ref.resolve', key }) as ValueResponse<string | null>;
  }

  routeOf(id: string): ValueResponse<string> {
    return this.call({ cmd: 'route.of', id }) as ValueResponse<string>;
  }

  /**
   * Runs one operation on the loaded vault and adopts its state. Here, in this
   * method and in `journalGet`, a body change names its record only: its texts
   * stay in the core for undo and redo, and a large note's text is not carried
   * back twice on every save.
   */
  op(call: OpCall, online = false): OpResponse {
    return this.callOp('op', call, online);
  }

  /** Runs an operation but holds its state until `opCommit` (after the save) or `opDiscard`. */
  opPrepare(call: OpCall, online = false): OpResponse {
    return this.callOp('op.prepare', call, online);
  }

  /**
   * A call's text argument `body` goes beside the request as UTF-8 bytes:
   * escaping a note of a megabyte into JSON and reading it back out costs
   * more than the rest of the call.
   */
  private callOp(cmd: 'op' | 'op.prepare', call: OpCall, online: boolean): OpResponse {
    const { body, ...args } = call.args ?? {};
    if (typeof body !== 'string') return this.call({ cmd, call, online, bodyTexts: false }) as OpResponse;
    let json: string;
    try {
      json = JSON.stringify({ cmd, call: { ...call, args }, online, bodyTexts: false, textArg: 'body' });
    } catch {
      return failure('invalid', 'The request cannot be written as JSON.');
    }
    return this.guarded(
      json,
      (e, s, ptr, len, [textPtr, textLen]) => e.folian_call_text(s, ptr, len, textPtr, textLen),
      body,
    ) as OpResponse;
  }

  opCommit(txId: string): ValueResponse<{ rev: number }> {
    return this.call({ cmd: 'op.commit', txId }) as ValueResponse<{ rev: number }>;
  }

  opDiscard(): ValueResponse<true> {
    return this.call({ cmd: 'op.discard' }) as ValueResponse<true>;
  }

  /** What links to a record, for the delete confirmation. */
  impact(id: string): ValueResponse<Impact> {
    return this.call({ cmd: 'impact', id }) as ValueResponse<Impact>;
  }

  /** Every operation the engine knows, in registration order; `registered` tells which can run yet. */
  opCatalogue(): ValueResponse<OpDefinition[]> {
    return this.call({ cmd: 'op.catalogue' }) as ValueResponse<OpDefinition[]>;
  }

  /** The journal's result of a transaction; null once it has left the journal (or never entered it). */
  journalGet(txId: string): ValueResponse<OpResult | null> {
    return this.call({ cmd: 'journal.get', txId, bodyTexts: false }) as ValueResponse<OpResult | null>;
  }

  /** The loaded vault's preferences. */
  prefsGet(): ValueResponse<Prefs> {
    return this.call({ cmd: 'prefs.get' }) as ValueResponse<Prefs>;
  }

  /**
   * Sets and removes preferences in a pending document (no revision, no
   * activity), to save and then adopt with `prefsCommit`; answers the new preferences.
   */
  prefsPrepare(set: Prefs, remove: readonly string[]): ValueResponse<Prefs> {
    return this.call({ cmd: 'prefs.prepare', set, remove }) as ValueResponse<Prefs>;
  }

  prefsCommit(): ValueResponse<true> {
    return this.call({ cmd: 'prefs.commit' }) as ValueResponse<true>;
  }

  /** The body of the record an identifier or former identifier names, with its content hash. */
  bodyGet(id: string): ValueResponse<BodyInfo> {
    return this.call({ cmd: 'body.get', id }) as ValueResponse<BodyInfo>;
  }

  /** The last `limit` (10 when absent) activity lines about a record and its former identifiers, newest first. */
  activityOf(id: string, limit?: number): ValueResponse<ActivityEntry[]> {
    const request = limit === undefined ? { cmd: 'activity.of', id } : { cmd: 'activity.of', id, limit };
    return this.call(request) as ValueResponse<ActivityEntry[]>;
  }

  activityCount(): ValueResponse<number> {
    return this.call({ cmd: 'activity.count' }) as ValueResponse<number>;
  }

  /** Whether the last document load replaced no state, or one of another revision, other records or bodies. */
  docLoadChanged(): ValueResponse<boolean> {
    return this.call({ cmd: 'doc.loadChanged' }) as ValueResponse<boolean>;
  }

  /** Forgets the loaded vault, its journal and any prepared change. */
  docClose(): ValueResponse<true> {
    return this.call({ cmd: 'doc.close' }) as ValueResponse<true>;
  }

  /** The route of a record value, stored or not. */
  routeOfRecord(record: VaultRecord): ValueResponse<string> {
    return this.call({ cmd: 'route.of', record }) as ValueResponse<string>;
  }

  /** Where to go when the record at hand is gone: its folder, its place, or the list of its kind. */
  routeParent(record: VaultRecord): ValueResponse<string> {
    return this.call({ cmd: 'route.parent', record }) as ValueResponse<string>;
  }

  /** The record types in table order, with their labels, trees and whether each is a page type. */
  typesList(): ValueResponse<TypeInfo[]> {
    return this.call({ cmd: 'types.list' }) as ValueResponse<TypeInfo[]>;
  }

  /** Whether a record reads as a page: a page type, or an item with a body. */
  recordPageLike(record: VaultRecord): ValueResponse<boolean> {
    return this.call({ cmd: 'record.pageLike', record }) as ValueResponse<boolean>;
  }

  /** The documents library's list for a view, category, folder and search text, in the order it shows them. */
  libraryList(query: LibraryQuery): LibraryListResponse {
    return this.call({ cmd: 'library.list', ...query }) as LibraryListResponse;
  }

  /** The folder sidebar's rows for a mode. */
  librarySidebar(query: SidebarQuery): LibrarySidebarResponse {
    return this.call({ cmd: 'library.sidebar', ...query }) as LibrarySidebarResponse;
  }

  /** Whether the body's first non-blank line is the heading that repeats the title. */
  notesStartsWithTitle(body: string, title: string): ValueResponse<boolean> {
    return this.call({ cmd: 'notes.startsWithTitle', body, title }) as ValueResponse<boolean>;
  }

  /**
   * What the text before the caret is completing (a wiki link, a mention or a
   * tag) with its candidates, or null; `after` is the text after the caret.
   */
  editorComplete(before: string, after = ''): ValueResponse<Completion | null> {
    return this.call({ cmd: 'editor.complete', before, after }) as ValueResponse<Completion | null>;
  }

  /** The identifier of the note with this slug, archived or not, or null. */
  notesBySlug(slug: string): ValueResponse<string | null> {
    return this.call({ cmd: 'notes.bySlug', slug }) as ValueResponse<string | null>;
  }

  /** The reminders due at `now`, in firing order, and the next moment one falls due. */
  remindersDue(now: Stamp): DueResponse {
    return this.call({ cmd: 'reminders.due', now }) as DueResponse;
  }

  /** Every reminder entry that has fired. */
  remindersFirings(): ValueResponse<Firing[]> {
    return this.call({ cmd: 'reminders.firings' }) as ValueResponse<Firing[]>;
  }

  /** What one entry announces at `now`, or null when its record or the entry is gone. */
  reminderAnnouncement(id: string, key: string, now: Stamp): ValueResponse<Announcement | null> {
    return this.call({ cmd: 'reminders.announcement', id, key, now }) as ValueResponse<Announcement | null>;
  }

  /** The moment a snooze choice puts a reminder off to. */
  snoozeUntil(choice: string, now: Stamp): ValueResponse<Stamp> {
    return this.call({ cmd: 'reminders.snoozeUntil', choice, now }) as ValueResponse<Stamp>;
  }

  /** The snooze choices a banner offers, in order. */
  snoozeChoices(): ValueResponse<SnoozeChoice[]> {
    return this.call({ cmd: 'reminders.snoozeChoices' }) as ValueResponse<SnoozeChoice[]>;
  }

  /** A Todos view's groups (or board columns) in the order the page shows them. */
  todosPage(query: TodosPageQuery): TodosPageResponse {
    return this.call({ cmd: 'todos.page', ...query }) as TodosPageResponse;
  }

  /** The todo views of the rows on screen; null for an id that is no todo. */
  todosViews(ids: readonly string[], today: string): TodosViewsResponse {
    return this.call({ cmd: 'todos.views', ids, today }) as TodosViewsResponse;
  }

  /** The Todos navigation: the five views with counts, projects by status, places. */
  todosNav(today: string): TodosNavResponse {
    return this.call({ cmd: 'todos.nav', today }) as TodosNavResponse;
  }

  /** What dropping todos on a drop key does: the operations, or the refusal. */
  todosDrop(request: TodosDropRequest): TodosDropResponse {
    return this.call({ cmd: 'todos.drop', ...request }) as TodosDropResponse;
  }

  /** The one order-key change that moves a todo within its group of the view; none at the ends. */
  todosMove(id: string, dir: 'up' | 'down' | 'top' | 'bottom', query: TodosPageQuery): TodosMoveResponse {
    return this.call({ cmd: 'todos.move', id, dir, ...query }) as TodosMoveResponse;
  }

  /** What a bulk action does to the selected todos, or why it cannot. */
  todosBulk(request: TodosBulkRequest): TodosBulkResponse {
    return this.call({ cmd: 'todos.bulk', ...request }) as TodosBulkResponse;
  }

  /** The entries "Move to…" offers for the todos, each with its refusal. */
  todosTargets(
    ids: readonly string[],
    today: string,
    now: string,
    layout: 'list' | 'board' = 'list',
  ): TodosTargetsResponse {
    return this.call({ cmd: 'todos.targets', ids, layout, today, now }) as TodosTargetsResponse;
  }

  /** A folder's rename, delete and move refusals, its delete plan and path. */
  folderChecks(id: string): ValueResponse<FolderChecks> {
    return this.call({ cmd: 'folder.checks', id }) as ValueResponse<FolderChecks>;
  }

  /** The folders every one of `ids` may move to, sorted by path. */
  folderTargets(ids: readonly string[]): ValueResponse<FolderTarget[]> {
    return this.call({ cmd: 'folder.targets', ids }) as ValueResponse<FolderTarget[]>;
  }

  private bytesOut(get: (exports: CoreExports, session: number) => number, copy = true): Uint8Array | null {
    try {
      this.engine ??= this.start();
      const { exports, session } = this.engine;
      const ptr = get(exports, session) >>> 0;
      if (ptr === 0) return null;
      const length = exports.folian_response_length(session) >>> 0;
      return copy ? this.copyOut(exports, ptr, length) : this.viewOf(exports, ptr, length);
    } catch {
      this.engine = null;
      return null;
    }
  }

  private guarded(bytes: Uint8Array | string, invoke: Invoke, text?: string): CoreResponse {
    let answer: Uint8Array | Failure;
    try {
      answer = this.exchange(bytes, invoke, text);
    } catch {
      this.engine = null;
      return failure('invalid', TRAP_MESSAGE);
    }
    return answer instanceof Uint8Array ? decodeResponse(answer) : answer;
  }

  private copyOut(exports: CoreExports, ptr: number, len: number): Uint8Array {
    return this.viewOf(exports, ptr, len).slice();
  }

  /** Module memory at [ptr, ptr + len), not copied: good until the module runs again. */
  private viewOf(exports: CoreExports, ptr: number, len: number): Uint8Array {
    const memory = exports.memory.buffer;
    if (ptr + len > memory.byteLength) throw new Error('the core answered outside its memory');
    return new Uint8Array(memory, ptr, len);
  }

  private start(): Engine {
    const exports = this.spawn();
    const session = exports.folian_session_new();
    if (session === 0) throw new Error('The core could not open a session.');
    const lengthAt = exports.folian_response_length_at(session) >>> 0;
    const buffer = exports.memory.buffer;
    return {
      exports,
      session,
      input: 0,
      inputRoom: 0,
      lengthAt,
      bytes: new Uint8Array(buffer),
      words: new Uint32Array(buffer),
    };
  }

  /**
   * The engine's views of module memory, taken again when the module has
   * grown it: growing detaches the old buffer, whose views then read as empty.
   * (Asking the memory for its buffer on every call costs more than the check.)
   */
  private static memoryOf(engine: Engine): Engine {
    if (engine.bytes.length === 0) {
      const buffer = engine.exports.memory.buffer;
      engine.bytes = new Uint8Array(buffer);
      engine.words = new Uint32Array(buffer);
    }
    return engine;
  }

  /**
   * One round trip. Returns the answer bytes in module memory, to be read
   * before the next call, or a failure the core never saw. Throws when the
   * instance faulted; the caller drops it.
   */
  private exchange(request: Uint8Array | string, invoke: Invoke, text?: string): Uint8Array | Failure {
    this.engine ??= this.start();
    const engine = this.engine;
    const { exports, session } = engine;
    const placed = this.placeRequest(engine, request);
    if (placed === null) return failure('invalid', 'The request is too large for the local core.');
    const [reqPtr, reqLen] = placed;
    const own = reqPtr !== engine.input;
    const beside = text === undefined ? NO_TEXT : this.place(exports, text);
    if (beside === null) {
      if (own) exports.folian_free(reqPtr);
      return failure('invalid', 'The request is too large for the local core.');
    }
    const respPtr = invoke(exports, session, reqPtr, reqLen, beside) >>> 0;
    if (own) exports.folian_free(reqPtr);
    if (beside !== NO_TEXT) exports.folian_free(beside[0]);
    // The call may have grown memory: the views are checked only now. The
    // answer is read in place, before the session's next call can replace it.
    if (respPtr === 0) throw new Error('the core gave no answer');
    const { bytes, words } = CoreClient.memoryOf(engine);
    const respLen = words[engine.lengthAt >>> 2] ?? 0;
    if (respPtr + respLen > bytes.length) throw new Error('the core answered outside its memory');
    return bytes.subarray(respPtr, respPtr + respLen);
  }

  /**
   * Puts a request into the session's input buffer, asking the module for
   * more room only when it needs more than it last asked for; a request too
   * long for the buffer is placed as any other bytes.
   */
  private placeRequest(engine: Engine, request: Uint8Array | string): [number, number] | null {
    const room = typeof request === 'string' ? request.length * 3 : request.length;
    if (room > INPUT_ROOM) return this.place(engine.exports, request);
    if (room > engine.inputRoom) {
      const ptr = engine.exports.folian_input(engine.session, Math.max(room, 1)) >>> 0;
      if (ptr === 0) return this.place(engine.exports, request);
      engine.input = ptr;
      engine.inputRoom = room;
    }
    const { bytes } = CoreClient.memoryOf(engine);
    if (typeof request !== 'string') {
      bytes.set(request, engine.input);
      return [engine.input, request.length];
    }
    const { written } = encoder.encodeInto(request, bytes.subarray(engine.input, engine.input + room));
    return [engine.input, written];
  }

  /**
   * Puts request bytes into module memory: [address, length], or null when
   * the module cannot allocate them. Text is encoded in place: a short text
   * gets room for any UTF-8 it may need, and long ASCII text (an envelope's,
   * most notes) fits an allocation of its own length in one go; long text
   * beyond ASCII continues in a larger allocation.
   */
  private place(exports: CoreExports, request: Uint8Array | string): [number, number] | null {
    // i32 results are signed in JS; addresses and lengths are unsigned.
    if (typeof request === 'string') {
      const room = request.length <= SHORT_TEXT ? request.length * 3 : request.length;
      const ptr = exports.folian_alloc(Math.max(room, 1)) >>> 0;
      if (ptr === 0) return null;
      const target = new Uint8Array(exports.memory.buffer, ptr, room);
      const { read, written } = encoder.encodeInto(request, target);
      if (read === request.length) return [ptr, written];
      // Text beyond ASCII did not fit: what is encoded moves to a block with
      // room for the rest, which is encoded after it, so no part of the text
      // is encoded twice.
      const size = written + (request.length - read) * 3;
      const larger = exports.folian_alloc(size) >>> 0;
      if (larger === 0) {
        exports.folian_free(ptr);
        return null;
      }
      const memory = new Uint8Array(exports.memory.buffer);
      memory.copyWithin(larger, ptr, ptr + written);
      exports.folian_free(ptr);
      const rest = encoder.encodeInto(request.slice(read), memory.subarray(larger + written, larger + size));
      return [larger, written + rest.written];
    }
    const ptr = exports.folian_alloc(Math.max(request.length, 1)) >>> 0;
    if (ptr === 0) return null;
    new Uint8Array(exports.memory.buffer, ptr, request.length).set(request);
    return [ptr, request.length];
  }
}
