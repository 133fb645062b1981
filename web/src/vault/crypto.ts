// Keys, sealing and opening of the vault. The envelope's format lives in the
// core (its checks, its authenticated data, the text it writes); this module
// does the cryptography with Web Crypto: PBKDF2-HMAC-SHA-256 to a
// non-extractable AES-256-GCM key, and a fresh random IV for every seal.
//
// Plaintext only ever exists as bytes here: the core writes it and loads it,
// so the vault never becomes a JavaScript string.

import { TRAP_MESSAGE, type CoreClient } from '../core/client.ts';
import type { VaultInfo } from '../core/vault.ts';
import { appDescriptor } from './descriptor.ts';

/** A vault key with the base64 salt it was derived from; every envelope sealed with it carries that salt. */
export interface VaultKey {
  readonly key: CryptoKey;
  readonly salt: string;
}

/** An envelope that passed the core's checks, its IV and ciphertext decoded. */
export interface ParsedEnvelope {
  readonly text: string;
  readonly app: string;
  readonly salt: string;
  readonly iv: Uint8Array;
  readonly ciphertext: Uint8Array;
}

/** An opened vault, now loaded in the core session: the stored document's version (1 was converted) and its counts. */
export interface OpenedVault {
  readonly source: 1 | 2;
  readonly info: VaultInfo;
}

const KDF = 'PBKDF2-SHA256';
const ITERATIONS = 600000;
const SALT_BYTES = 16;
const IV_BYTES = 12;
const MIN_PASSPHRASE = 14;
const MAX_PASSPHRASE = 1024;
const MAX_PLAINTEXT_BYTES = 67108864;
// The head of the authenticated data: the same in every build, the core's too.
const AAD_CONTEXT = 'quarn-vault';
const AAD_FORMAT = 'envelope-1';
const BASE64_ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const PAD = 0x3d; // "="

const encoder = new TextEncoder();
const asciiDecoder = new TextDecoder();
const base64Digits = encoder.encode(BASE64_ALPHABET);

function subtle(): SubtleCrypto {
  return globalThis.crypto.subtle;
}

/** The bytes as Web Crypto takes them: the same view unless they live in shared memory. */
function bufferSource(bytes: Uint8Array): Uint8Array<ArrayBuffer> {
  return bytes.buffer instanceof ArrayBuffer ? (bytes as Uint8Array<ArrayBuffer>) : new Uint8Array(bytes);
}

function randomBytes(length: number): Uint8Array<ArrayBuffer> {
  return globalThis.crypto.getRandomValues(new Uint8Array(length));
}

// The engine's own encoder where it has one: for a whole vault's ciphertext it
// is two to three times faster than the loop below.
const nativeToBase64 = (Uint8Array.prototype as { toBase64?: (this: Uint8Array) => string }).toBase64;

/**
 * Standard base64 with padding. Without the engine's encoder, the digits are
 * written as ASCII bytes and decoded to text once: a whole vault's ciphertext
 * takes one pass, with no intermediate strings (turning bytes into text a
 * chunk at a time for `btoa` is about ten times slower).
 */
function toBase64(bytes: Uint8Array): string {
  if (nativeToBase64 !== undefined) return nativeToBase64.call(bytes);
  const n = bytes.length;
  const full = n - (n % 3);
  const out = new Uint8Array(Math.ceil(n / 3) * 4);
  let o = 0;
  for (let i = 0; i < full; i += 3) {
    const v = ((bytes[i] ?? 0) << 16) | ((bytes[i + 1] ?? 0) << 8) | (bytes[i + 2] ?? 0);
    out[o++] = base64Digits[v >>> 18] ?? PAD;
    out[o++] = base64Digits[(v >>> 12) & 63] ?? PAD;
    out[o++] = base64Digits[(v >>> 6) & 63] ?? PAD;
    out[o++] = base64Digits[v & 63] ?? PAD;
  }
  if (full < n) {
    const two = full + 1 < n;
    const v = ((bytes[full] ?? 0) << 16) | (two ? (bytes[full + 1] ?? 0) << 8 : 0);
    out[o++] = base64Digits[v >>> 18] ?? PAD;
    out[o++] = base64Digits[(v >>> 12) & 63] ?? PAD;
    out[o++] = two ? (base64Digits[(v >>> 6) & 63] ?? PAD) : PAD;
    out[o] = PAD;
  }
  return asciiDecoder.decode(out);
}

/** Decodes a short base64 text (a salt); throws the platform's error on malformed text. */
function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** The authenticated data binding an envelope's app kind and salt text to its ciphertext. */
function envelopeAad(kind: string, salt: string): Uint8Array<ArrayBuffer> {
  return encoder.encode([AAD_CONTEXT, AAD_FORMAT, kind, KDF, String(ITERATIONS), salt].join(':'));
}

/** The AES-GCM key of a passphrase and a base64 salt: not extractable, for encrypt and decrypt only. */
export async function deriveVaultKey(passphrase: string, salt: string): Promise<CryptoKey> {
  const base = await subtle().importKey('raw', encoder.encode(passphrase), 'PBKDF2', false, ['deriveKey']);
  return subtle().deriveKey(
    { name: 'PBKDF2', hash: 'SHA-256', salt: fromBase64(salt), iterations: ITERATIONS },
    base,
    { name: 'AES-GCM', length: 256 },
    false,
    ['encrypt', 'decrypt'],
  );
}

/**
 * The same key as `deriveVaultKey`, with its raw bytes for wrapping with the
 * device secret. The caller wipes `raw` once it is wrapped.
 */
export async function deriveVaultKeyBits(
  passphrase: string,
  salt: string,
): Promise<{ key: CryptoKey; raw: Uint8Array<ArrayBuffer> }> {
  const base = await subtle().importKey('raw', encoder.encode(passphrase), 'PBKDF2', false, ['deriveBits']);
  const bits = await subtle().deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt: fromBase64(salt), iterations: ITERATIONS },
    base,
    256,
  );
  const raw = new Uint8Array(bits);
  const key = await subtle().importKey('raw', raw, { name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
  return { key, raw };
}

function newSalt(passphrase: string): string {
  if (passphrase.length < MIN_PASSPHRASE || passphrase.length > MAX_PASSPHRASE) {
    throw new Error('Use a passphrase of 14–1024 characters');
  }
  return toBase64(randomBytes(SALT_BYTES));
}

/** A key from a passphrase of 14 to 1024 characters (UTF-16 code units) and a fresh random salt. */
export async function newVaultKey(passphrase: string): Promise<VaultKey> {
  const salt = newSalt(passphrase);
  return { key: await deriveVaultKey(passphrase, salt), salt };
}

/** `newVaultKey` with the key's raw bytes for wrapping; the caller wipes `raw`. */
export async function newVaultKeyBits(passphrase: string): Promise<{ key: VaultKey; raw: Uint8Array<ArrayBuffer> }> {
  const salt = newSalt(passphrase);
  const { key, raw } = await deriveVaultKeyBits(passphrase, salt);
  return { key: { key, salt }, raw };
}

/** Checks an envelope's text in the core; throws an Error with the core's message when a check fails. */
export function parseEnvelope(core: CoreClient, text: string): ParsedEnvelope {
  const answer = core.envelopeParse(text);
  if (!answer.ok) throw new Error(answer.error.message);
  const iv = core.envelopePart('iv');
  const ciphertext = core.envelopePart('ciphertext');
  if (iv === null || ciphertext === null) throw new Error(TRAP_MESSAGE);
  return { text, app: answer.envelope.app, salt: answer.envelope.salt, iv, ciphertext };
}

/**
 * Seals a document's plaintext (the core's compact JSON bytes, already
 * checked there) into envelope text, with a fresh random IV.
 */
export function sealVault(plaintext: Uint8Array, key: VaultKey): Promise<string> {
  return sealVaultWith(plaintext, key, randomBytes(IV_BYTES));
}

/**
 * Seals with a given IV, for reproducing known envelopes in tests only: an IV
 * must never be used twice with one key, so everything stored goes through
 * `sealVault`.
 */
export async function sealVaultWith(plaintext: Uint8Array, key: VaultKey, iv: Uint8Array): Promise<string> {
  if (plaintext.length > MAX_PLAINTEXT_BYTES) {
    throw new Error('Vault is full. Export a backup before removing items.');
  }
  const ciphertext = await subtle().encrypt(
    {
      name: 'AES-GCM',
      iv: bufferSource(iv),
      additionalData: envelopeAad(appDescriptor.kind, key.salt),
      tagLength: 128,
    },
    key.key,
    bufferSource(plaintext),
  );
  return (
    `{"version":1,"app":${JSON.stringify(appDescriptor.kind)},"kdf":"${KDF}","iterations":${String(ITERATIONS)},` +
    `"salt":${JSON.stringify(key.salt)},"iv":"${toBase64(iv)}","ciphertext":"${toBase64(new Uint8Array(ciphertext))}"}`
  );
}

/**
 * Decrypts a parsed envelope and loads the plaintext bytes into the core
 * session, which checks the document and converts a version-1 one. A wrong
 * key or damaged data rejects with the platform's error; a document the core
 * refuses rejects with its message, and the session keeps what it had.
 */
export async function openVault(core: CoreClient, envelope: ParsedEnvelope, key: CryptoKey): Promise<OpenedVault> {
  const plaintext = await subtle().decrypt(
    {
      name: 'AES-GCM',
      iv: bufferSource(envelope.iv),
      additionalData: envelopeAad(envelope.app, envelope.salt),
      tagLength: 128,
    },
    key,
    bufferSource(envelope.ciphertext),
  );
  if (plaintext.byteLength > MAX_PLAINTEXT_BYTES) throw new Error('Decrypted vault exceeds 64 MiB');
  const answer = core.loadDocumentBytes(new Uint8Array(plaintext));
  if (!answer.ok) throw new Error(answer.error.message);
  return { source: answer.source, info: answer.value };
}
