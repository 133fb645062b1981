// Keys, sealing and opening with Node's Web Crypto against the real core
// module. The committed vectors were made by an independent implementation;
// the CLI's tests reproduce the same texts with OpenSSL.

import { readFileSync } from 'node:fs';
import path from 'node:path';
import { beforeAll, describe, expect, test } from 'vitest';
import type { CoreClient } from '../src/core/client.ts';
import {
  deriveVaultKey,
  newVaultKey,
  openVault,
  parseEnvelope,
  sealVault,
  sealVaultWith,
  type ParsedEnvelope,
  type VaultKey,
} from '../src/vault/crypto.ts';
import { appDescriptor } from '../src/vault/descriptor.ts';
import { loadTestClient, repoRoot } from './coreModule.ts';

interface Vector {
  name: string;
  passphrase: string;
  salt: string;
  iv: string;
  document: string;
  envelope: string;
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();
const MAX_PLAINTEXT = 67108864;

const vectors = (
  JSON.parse(readFileSync(path.join(repoRoot, 'core/tests/vectors/envelope.json'), 'utf8')) as { vectors: Vector[] }
).vectors;

function fromBase64(text: string): Uint8Array {
  return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

function legacyDocument(count: number): Uint8Array {
  const items = Array.from({ length: count }, (_, i) => ({
    id: `i${String(i)}`,
    done: false,
    title: `Document ${String(i)}`,
    body: '',
    date: '',
    end: '',
    folder: '',
    updated: '2026-01-01T10:00:00Z',
  }));
  return encoder.encode(JSON.stringify({ version: 1, items }));
}

describe('the committed vectors', () => {
  test.each(vectors.map((v) => [v.name, v] as const))('%s: sealed byte for byte and opened', async (_name, v) => {
    const key = await deriveVaultKey(v.passphrase, v.salt);
    const sealed = await sealVaultWith(encoder.encode(v.document), { key, salt: v.salt }, fromBase64(v.iv));
    expect(sealed).toBe(v.envelope);

    const core = await loadTestClient();
    const parsed = parseEnvelope(core, v.envelope);
    expect(parsed.app).toBe(appDescriptor.kind);
    expect(parsed.salt).toBe(v.salt);
    expect(parsed.iv).toEqual(fromBase64(v.iv));
    // The core writes the same text from the same parts.
    expect(core.writeEnvelope(parsed.salt, parsed.iv, parsed.ciphertext)).toBe(v.envelope);

    const version = (JSON.parse(v.document) as { version: number }).version;
    const opened = await openVault(core, parsed, key);
    expect(opened.source).toBe(version);
    if (version === 2) expect(decoder.decode(core.documentBytes() ?? new Uint8Array())).toBe(v.document);
  });
});

describe('sealing and opening', () => {
  let core: CoreClient;
  let vaultKey: VaultKey;
  let plaintext: Uint8Array;
  beforeAll(async () => {
    core = await loadTestClient();
    const made = core.docNew();
    if (!made.ok) throw new Error(made.error.message);
    plaintext = core.documentBytes() ?? new Uint8Array();
    vaultKey = await newVaultKey('a passphrase of some length');
  });

  test('the descriptor is the one the core knows', () => {
    expect(core.appDescriptor()).toEqual({ ok: true, value: appDescriptor });
  });

  test('every seal draws a fresh IV, and each opens to the same document', async () => {
    const first = parseEnvelope(core, await sealVault(plaintext, vaultKey));
    const second = parseEnvelope(core, await sealVault(plaintext, vaultKey));
    expect(first.salt).toBe(vaultKey.salt);
    expect(second.salt).toBe(vaultKey.salt);
    expect(first.iv).not.toEqual(second.iv);
    expect(first.ciphertext).not.toEqual(second.ciphertext);
    for (const envelope of [first, second]) {
      const fresh = await loadTestClient();
      expect(await openVault(fresh, envelope, vaultKey.key)).toEqual({
        source: 2,
        info: { rev: 0, records: 9, bodies: 0 },
      });
      expect(fresh.documentBytes()).toEqual(plaintext);
    }
  });

  test('the envelope text is the one the core writes, whatever the length', async () => {
    for (const length of [0, 1, 2, 3, 1000]) {
      const sealed = await sealVault(plaintext.subarray(0, length), vaultKey);
      const parsed = parseEnvelope(core, sealed);
      expect(parsed.ciphertext).toHaveLength(length + 16);
      expect(core.writeEnvelope(parsed.salt, parsed.iv, parsed.ciphertext)).toBe(sealed);
    }
  });

  test('a salt character changed in the text passes the checks but fails to open', async () => {
    const text = await sealVault(plaintext, vaultKey);
    const salt = vaultKey.salt;
    const changed = salt.slice(0, 3) + (salt[3] === 'A' ? 'B' : 'A') + salt.slice(4);
    const envelope = parseEnvelope(core, text.replace(salt, changed));
    expect(envelope.salt).toBe(changed);
    expect(fromBase64(changed)).toHaveLength(16);
    // Authentication fails: the platform's decryption error, not a check of the core.
    const failedAuthentication = expect.objectContaining({ name: 'OperationError' }) as Error;
    await expect(openVault(core, envelope, vaultKey.key)).rejects.toThrow(failedAuthentication);

    const wrong = await deriveVaultKey('a passphrase of some lengths', salt);
    await expect(openVault(core, parseEnvelope(core, text), wrong)).rejects.toThrow(failedAuthentication);
  });

  test('an envelope that fails a check throws the core’s message', () => {
    const good = JSON.parse(vectors[0]?.envelope ?? '{}') as Record<string, unknown>;
    const cases: [string, string][] = [
      [JSON.stringify({ ...good, iterations: '600000' }), 'Unsupported backup for this app'],
      [JSON.stringify({ ...good, note: 'č' }), 'Unexpected backup fields'],
      [JSON.stringify({ ...good, salt: 'AAAA' }), 'Invalid encrypted vault'],
    ];
    for (const [text, message] of cases) expect(() => parseEnvelope(core, text)).toThrow(new Error(message));
  });

  test('a version-1 document of 10000 items opens; 10001 is refused and the vault stays', async () => {
    const session = await loadTestClient();
    const opened = await openVault(
      session,
      parseEnvelope(session, await sealVault(legacyDocument(10000), vaultKey)),
      vaultKey.key,
    );
    expect(opened.source).toBe(1);
    const before = session.stateInfo();
    expect(before.ok && before.value.records).toBeGreaterThan(10000);

    const tooMany = parseEnvelope(session, await sealVault(legacyDocument(10001), vaultKey));
    await expect(openVault(session, tooMany, vaultKey.key)).rejects.toThrow(new Error('Invalid vault'));
    expect(session.stateInfo()).toEqual(before);
  });

  test('plaintext up to 64 MiB seals; more is refused on sealing and on opening', async () => {
    const limit = new Uint8Array(MAX_PLAINTEXT);
    const sealed = await sealVault(limit, vaultKey);
    expect(sealed).toHaveLength(sealed.indexOf('"ciphertext":"') + 14 + Math.ceil((MAX_PLAINTEXT + 16) / 3) * 4 + 2);

    const over = new Uint8Array(MAX_PLAINTEXT + 1);
    await expect(sealVault(over, vaultKey)).rejects.toThrow(
      new Error('Vault is full. Export a backup before removing items.'),
    );

    // An envelope from elsewhere can hold more; opening refuses it before the core sees it.
    const aad = core.envelopeAad(appDescriptor.kind, vaultKey.salt);
    if (!aad.ok) throw new Error(aad.error.message);
    const iv = new Uint8Array(12);
    const ciphertext = await crypto.subtle.encrypt(
      { name: 'AES-GCM', iv, additionalData: encoder.encode(aad.value) },
      vaultKey.key,
      over,
    );
    const envelope: ParsedEnvelope = {
      text: '',
      app: appDescriptor.kind,
      salt: vaultKey.salt,
      iv,
      ciphertext: new Uint8Array(ciphertext),
    };
    await expect(openVault(core, envelope, vaultKey.key)).rejects.toThrow(new Error('Decrypted vault exceeds 64 MiB'));
  });
});

describe('new keys', () => {
  const key = '🔑';
  test.each([
    ['13 characters', 'p'.repeat(13), false],
    ['14 characters', 'p'.repeat(14), true],
    ['7 characters outside the basic plane, 14 units', key.repeat(7), true],
    ['6 such characters and one more, 13 units', key.repeat(6) + 'p', false],
    ['1025 characters', 'p'.repeat(1025), false],
  ])('%s', async (_name, passphrase, accepted) => {
    const made = newVaultKey(passphrase);
    if (!accepted) {
      await expect(made).rejects.toThrow(new Error('Use a passphrase of 14–1024 characters'));
      return;
    }
    const { key: cryptoKey, salt } = await made;
    expect(fromBase64(salt)).toHaveLength(16);
    expect(cryptoKey.extractable).toBe(false);
    expect([...cryptoKey.usages].sort()).toEqual(['decrypt', 'encrypt']);
    expect(cryptoKey.algorithm).toEqual({ name: 'AES-GCM', length: 256 });
  });
});
