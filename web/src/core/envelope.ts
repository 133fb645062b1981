// The wire shapes of the envelope commands and of a document load.

import type { Failure, Success } from './types.ts';
import type { VaultInfo } from './vault.ts';

/** An envelope that passed every check: its fixed fields, salt and IV as they stand, the ciphertext's size. */
export interface EnvelopeInfo {
  version: 1;
  app: string;
  kdf: 'PBKDF2-SHA256';
  iterations: 600000;
  salt: string;
  iv: string;
  ciphertextBytes: number;
}

export type EnvelopeResponse = Success<{ envelope: EnvelopeInfo }> | Failure;

/** A decoded part of the envelope the session keeps. */
export type EnvelopePart = 'salt' | 'iv' | 'ciphertext';

/** A loaded document: the vault at a glance, and the version the document was stored in (1 is converted). */
export type LoadResponse = Success<{ value: VaultInfo; source: 1 | 2 }> | Failure;

/** What this build is, as the core knows it. */
export interface AppDescriptorInfo {
  kind: string;
  label: string;
  promise: string;
  description: string;
}
