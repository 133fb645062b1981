// The device key at rest. Inside the desktop host, when the desktop keeps a
// secret service, device access holds the vault key only wrapped (AES-GCM
// under a key made from the host's device secret, which never enters the web
// storage), so a copy of the data folder opens nothing by itself. In a plain
// browser, and in the host on a desktop without a secret service, device
// access holds the non-extractable key object itself, as it always has.
//
// The wrapped key is the vault key itself, never a new one: the passphrase
// that opened the vault keeps opening it. Its bytes exist only where the key
// is derived from a passphrase, so a key object stored by an earlier version
// is wrapped the next time a passphrase opens the vault on this device, and
// stays as it is until then (sealing the vault again under a new key would
// stop the owner's passphrase from opening it).

import { appDescriptor } from './descriptor.ts';

export const DEVICE_SECRET_COMMAND = 'quarn_device_secret';

const IV_BYTES = 12;
const KEY_BYTES = 32;
// AES-GCM appends a 128-bit tag to the wrapped key.
const WRAPPED_BYTES = KEY_BYTES + 16;

/** A vault key wrapped with the device secret, and the salt of the envelope it opens. */
export interface WrappedDeviceAccess {
  readonly wrappedKey: Uint8Array;
  readonly iv: Uint8Array;
  readonly salt: string;
}

/** Wraps and unwraps vault keys with the host's device secret. */
export interface DeviceSealer {
  /** Wraps the raw bytes of the vault key derived with `salt`. */
  wrap(raw: Uint8Array, salt: string): Promise<WrappedDeviceAccess>;
  /** The vault key, not extractable; rejects when the record was not wrapped with this secret. */
  unwrap(access: WrappedDeviceAccess): Promise<CryptoKey>;
}

export function isWrappedDeviceAccess(value: unknown): value is WrappedDeviceAccess {
  if (typeof value !== 'object' || value === null) return false;
  const { wrappedKey, iv, salt } = value as Record<string, unknown>;
  return (
    wrappedKey instanceof Uint8Array &&
    wrappedKey.length === WRAPPED_BYTES &&
    iv instanceof Uint8Array &&
    iv.length === IV_BYTES &&
    typeof salt === 'string'
  );
}

function subtle(): SubtleCrypto {
  return globalThis.crypto.subtle;
}

function arrayBuffer(bytes: Uint8Array): Uint8Array<ArrayBuffer> {
  return new Uint8Array(bytes);
}

// Binds a wrapped key to this app and to the envelope salt it opens.
function wrapAad(salt: string): Uint8Array<ArrayBuffer> {
  return new TextEncoder().encode(`quarn-device-key:${appDescriptor.kind}:${salt}`);
}

function secretBytes(reply: unknown): Uint8Array<ArrayBuffer> | null {
  if (typeof reply !== 'object' || reply === null) return null;
  const secret = (reply as { secret?: unknown }).secret;
  if (typeof secret !== 'string' || !/^[0-9a-f]{64}$/.test(secret)) return null;
  const bytes = new Uint8Array(KEY_BYTES);
  for (let i = 0; i < KEY_BYTES; i += 1) bytes[i] = parseInt(secret.slice(2 * i, 2 * i + 2), 16);
  return bytes;
}

/** A sealer on a 32-byte device secret; the bytes are wiped once imported. */
export async function sealerOf(secret: Uint8Array<ArrayBuffer>): Promise<DeviceSealer> {
  const wrapping = await subtle().importKey('raw', secret, 'AES-GCM', false, ['encrypt', 'unwrapKey']);
  secret.fill(0);
  return {
    async wrap(raw, salt) {
      const iv = globalThis.crypto.getRandomValues(new Uint8Array(IV_BYTES));
      const sealed = await subtle().encrypt(
        { name: 'AES-GCM', iv, additionalData: wrapAad(salt), tagLength: 128 },
        wrapping,
        arrayBuffer(raw),
      );
      return { wrappedKey: new Uint8Array(sealed), iv, salt };
    },
    unwrap(access) {
      return subtle().unwrapKey(
        'raw',
        arrayBuffer(access.wrappedKey),
        wrapping,
        { name: 'AES-GCM', iv: arrayBuffer(access.iv), additionalData: wrapAad(access.salt), tagLength: 128 },
        { name: 'AES-GCM', length: 256 },
        false,
        ['encrypt', 'decrypt'],
      );
    },
  };
}

/**
 * The host's device secret as a sealer: null in a plain browser, and when the
 * host answers without one (no secret service on this desktop).
 */
export async function hostSealer(
  invoke: ((command: string, args: Record<string, unknown>) => Promise<unknown>) | undefined,
): Promise<DeviceSealer | null> {
  if (invoke === undefined) return null;
  let reply: unknown;
  try {
    reply = await invoke(DEVICE_SECRET_COMMAND, {});
  } catch {
    return null;
  }
  const secret = secretBytes(reply);
  return secret === null ? null : sealerOf(secret);
}

export const deviceKeyMessages = {
  wrapped:
    'This device opens your space with a key kept in your desktop’s keyring, not in its files. If that keyring is lost or reset, your space opens only with your passphrase or an encrypted backup, so keep one of them.',
  unwrapped:
    'The key that opens your space by itself is still stored in this device’s files, as an earlier version left it. To move it into your desktop’s keyring, turn password protection on, unlock once with your passphrase, then turn protection off again.',
  noSecretService:
    'This desktop has no secret service running, so the key that opens your space by itself is stored unwrapped in this device profile. Anyone with a copy of its files can open your space.',
} as const;

/** Where this window found the device key at rest; `browser` outside the desktop host. */
export type DeviceKeyAtRest = keyof typeof deviceKeyMessages | 'browser';

let atRest: DeviceKeyAtRest = 'browser';

/** Records what this window found or stored. */
export function noteDeviceKeyAtRest(found: DeviceKeyAtRest): void {
  atRest = found;
}

/** The privacy note for the settings page while protection is off: '' in a plain browser. */
export function deviceKeyNote(): string {
  return atRest === 'browser' ? '' : deviceKeyMessages[atRest];
}
