// The wire shapes of the core's answers.

/** The refusal codes the core uses, in their wire form. */
export type ErrorCode =
  'invalid' | 'forbidden' | 'not-found' | 'conflict' | 'locked' | 'duplicate-title' | 'needs-connection';

export interface CoreError {
  code: ErrorCode;
  /** Shown to the user as it is. */
  message: string;
  /** The argument or property at fault. */
  field?: string;
  /** A value that would succeed. */
  hint?: string;
}

export interface Failure {
  ok: false;
  error: CoreError;
}

export type Success<T extends object = Record<string, unknown>> = { ok: true } & T;

/** Any answer of the core. */
export type CoreResponse = Success | Failure;

/** The answer of a command whose result is one `value`. */
export type ValueResponse<T> = Success<{ value: T }> | Failure;

export type RefKind = 'wikilink' | 'mention' | 'tag' | 'invoice';

/** A reference found in text. Offsets count UTF-16 code units, `end` exclusive. */
export interface Ref {
  kind: RefKind;
  raw: string;
  key: string;
  start: number;
  end: number;
  label?: string;
}

export type RefsResponse = Success<{ refs: Ref[] }> | Failure;
