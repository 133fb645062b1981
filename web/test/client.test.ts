import { beforeAll, describe, expect, test } from 'vitest';
import { CoreClient, decodeResponse, replaceLoneSurrogates, TRAP_MESSAGE } from '../src/core/client.ts';
import { compileCore, instantiateCore, type CoreExports } from '../src/core/module.ts';
import { coreWasmBytes } from './coreModule.ts';

const utf8 = (text: string) => new TextEncoder().encode(text);

let module: WebAssembly.Module;
beforeAll(async () => {
  module = await compileCore(coreWasmBytes());
});

describe('malformed request bytes', () => {
  test.each([
    ['invalid UTF-8', new Uint8Array([0x7b, 0xff, 0xfe, 0x7d])],
    ['a lone continuation byte in a string', new Uint8Array([...utf8('{"cmd":"'), 0x80, ...utf8('"}')])],
    ['not JSON', utf8('version')],
    ['no bytes', new Uint8Array()],
    ['JSON that is no object', utf8('["version"]')],
    ['truncated JSON', utf8('{"cmd":"vers')],
  ])('%s is refused as invalid and the session keeps working', (_name, bytes) => {
    const client = new CoreClient(() => instantiateCore(module));
    const answer = client.callBytes(bytes);
    expect(answer).toMatchObject({ ok: false, error: { code: 'invalid' } });
    expect(client.version()).toStrictEqual({ ok: true, value: '0.2.0' });
  });
});

test('non-ASCII text crosses the boundary intact both ways', () => {
  const client = new CoreClient(() => instantiateCore(module));
  // Already in normal form (lower case, no marks), so the core must hand back exactly what it got.
  const text = 'мир — 東京 🌿 “x” ’s';
  expect(client.textNormalize(text)).toStrictEqual({ ok: true, value: text });
});

test('requests of every length cross intact, in the kept input buffer or in a block of their own', () => {
  const client = new CoreClient(() => instantiateCore(module));
  // A text of n units is given room for 3n bytes; the kept buffer takes up to
  // 64 KiB of room, so 21,845 units of a three-byte character fill it exactly
  // and one more goes to a block of its own. Short texts after long ones find
  // the buffer again.
  const texts = [
    'x',
    '€'.repeat(100),
    'a'.repeat(5_000),
    '€'.repeat(21_845),
    '€'.repeat(21_846),
    'мир'.repeat(10),
    '€'.repeat(21_845),
    'a'.repeat(300_000),
    'x',
  ];
  for (const text of texts) {
    const answer = client.textNormalize(text);
    expect(answer.ok && answer.value.length).toBe(text.length);
    expect(answer.ok && answer.value === text).toBe(true);
  }
  expect(client.callBytes(utf8('{"cmd":"version"}'))).toStrictEqual({ ok: true, value: '0.2.0' });
});

describe('a note’s text beside the request', () => {
  // Longer than the short-text limit, so the module first gets room for its
  // length only: the text beyond ASCII continues in a larger block, here with
  // a surrogate pair straddling where that first room runs out.
  const long = 'a'.repeat(70_000) + '🌿'.repeat(40_000) + 'ščž—“”\n';
  test.each([
    ['short, with characters JSON escapes', '# Plan\n\n"quoted" \\ tab\t \u0001 end'],
    ['long and beyond ASCII', long],
    ['empty', ''],
  ])('%s is stored exactly, answered only by body.get and named by its hash', (_name, text) => {
    const client = new CoreClient(() => instantiateCore(module));
    expect(client.docNew().ok).toBe(true);
    const call = (opId: string, op: string, args: Record<string, unknown>) => ({
      opId,
      op,
      args,
      at: '2026-12-15T10:00:00',
      actor: { who: 'tamsel' as const },
    });
    const hashOf = (body: string) => {
      const answer = client.textBlobHash(body);
      return answer.ok ? answer.value : '';
    };
    const created = client.op(call('t1', 'page.create', { type: 'note', id: 'note:a', title: 'A', body: text }));
    expect(created.ok && created.result.changes).toContainEqual({ kind: 'body', id: 'note:a', hash: hashOf(text) });
    const got = client.bodyGet('note:a');
    expect(got.ok && got.value.text === text).toBe(true);

    const edited = `${text}!`;
    const prepared = client.opPrepare(call('t2', 'body.set', { id: 'note:a', body: edited }));
    expect(prepared.ok && prepared.result.changes.filter((c) => c.kind === 'body')).toStrictEqual([
      { kind: 'body', id: 'note:a', hash: hashOf(edited) },
    ]);
    expect(client.opCommit('t2')).toMatchObject({ ok: true });
    const after = client.bodyGet('note:a');
    expect(after.ok && after.value.text === edited).toBe(true);
  });
});

test('requests and answers larger than the initial memory survive its growth', () => {
  const client = new CoreClient(() => instantiateCore(module));
  const initialBytes = instantiateCore(module).memory.buffer.byteLength;
  const text = Array.from({ length: Math.ceil((initialBytes * 2) / 18) }, () => 'lorem ipsum dolor').join(' ');
  const answer = client.textNormalize(text);
  // Compared without printing: a diff of megabytes helps no one.
  expect(answer.ok && answer.value.length).toBe(text.length);
  expect(answer.ok && answer.value === text).toBe(true);
  expect(client.version()).toStrictEqual({ ok: true, value: '0.2.0' });
});

test('a request that cannot be written as JSON is refused before reaching the core', () => {
  const client = new CoreClient(() => instantiateCore(module));
  const cyclic: Record<string, unknown> = { cmd: 'version' };
  cyclic.self = cyclic;
  expect(client.call(cyclic)).toMatchObject({ ok: false, error: { code: 'invalid' } });
  expect(client.call({ cmd: 'version', n: 1n })).toMatchObject({ ok: false, error: { code: 'invalid' } });
  expect(client.version()).toStrictEqual({ ok: true, value: '0.2.0' });
});

describe('after a trap', () => {
  /** Instances whose first `folian_call` reads far outside memory, a genuine trap inside the module. */
  function trappingOnce() {
    let trapped = false;
    const spawned: CoreExports[] = [];
    const spawn = (): CoreExports => {
      const real = instantiateCore(module);
      spawned.push(real);
      return {
        ...real,
        folian_call: (handle: number, reqPtr: number, reqLen: number) => {
          if (trapped) return real.folian_call(handle, reqPtr, reqLen);
          trapped = true;
          return real.folian_call(handle, 0xfffffff0, 4096);
        },
      };
    };
    return { spawn, spawned };
  }

  test('the trapped call is answered as invalid and the next call runs on a fresh instance', () => {
    const { spawn, spawned } = trappingOnce();
    const client = new CoreClient(spawn);
    expect(spawned).toHaveLength(1);

    expect(client.textSlugify('Ana & Bor')).toStrictEqual({
      ok: false,
      error: { code: 'invalid', message: TRAP_MESSAGE },
    });
    expect(client.textSlugify('Ana & Bor')).toStrictEqual({ ok: true, value: 'ana-bor' });
    expect(spawned).toHaveLength(2);
    expect(spawned[1]).not.toBe(spawned[0]);

    expect(client.version()).toStrictEqual({ ok: true, value: '0.2.0' });
    expect(spawned).toHaveLength(2);
  });

  test('a restart that fails is retried on the following call', () => {
    const { spawn: trapping } = trappingOnce();
    let attempts = 0;
    const client = new CoreClient(() => {
      attempts += 1;
      if (attempts === 2) throw new Error('instantiation failed');
      return trapping();
    });

    expect(client.version()).toMatchObject({ ok: false, error: { code: 'invalid' } }); // the trap
    expect(client.version()).toMatchObject({ ok: false, error: { code: 'invalid' } }); // the failed restart
    expect(client.version()).toStrictEqual({ ok: true, value: '0.2.0' });
    expect(attempts).toBe(3);
  });
});

test('a client cannot be made when the core opens no session', () => {
  const spawn = (): CoreExports => ({ ...instantiateCore(module), folian_session_new: () => 0 });
  expect(() => new CoreClient(spawn)).toThrow(/session/);
});

// Where the engine has no toWellFormed, markdown offsets are sliced from the
// text with its lone surrogates replaced as the UTF-8 crossing replaces them.
test.each([
  ['no surrogates', 'abc', 'abc'],
  ['a pair', 'a😀b', 'a😀b'],
  ['a lone high surrogate', 'a\uD800b', 'a\uFFFDb'],
  ['a lone low surrogate', 'a\uDC00b', 'a\uFFFDb'],
  ['a high surrogate at the end', 'ab\uD83D', 'ab\uFFFD'],
  ['two highs before a low', '\uD83D\uD83D\uDE00', '\uFFFD😀'],
  ['a low before a high', '\uDE00\uD83D', '\uFFFD\uFFFD'],
])('replaceLoneSurrogates: %s', (_name, text, expected) => {
  expect(replaceLoneSurrogates(text)).toBe(expected);
});

describe('decodeResponse', () => {
  test.each([
    ['a success', '{"ok":true,"value":"x"}', { ok: true, value: 'x' }],
    [
      'a failure with field and hint',
      '{"ok":false,"error":{"code":"conflict","message":"m","field":"f","hint":"h"}}',
      { ok: false, error: { code: 'conflict', message: 'm', field: 'f', hint: 'h' } },
    ],
    ['a UTF-8 BOM-free multibyte answer', '{"ok":true,"value":"é🌿"}', { ok: true, value: 'é🌿' }],
  ])('accepts %s', (_name, text, expected) => {
    expect(decodeResponse(utf8(text))).toStrictEqual(expected);
  });

  test.each([
    [
      'invalid UTF-8 inside otherwise valid JSON',
      new Uint8Array([...utf8('{"ok":true,"value":"'), 0xc3, 0x28, ...utf8('"}')]),
    ],
    ['not JSON', utf8('ok')],
    ['an array', utf8('[{"ok":true}]')],
    ['null', utf8('null')],
    ['no ok field', utf8('{"value":1}')],
    ['ok that is no boolean', utf8('{"ok":"true"}')],
    ['a failure without error', utf8('{"ok":false}')],
    ['a failure without a message', utf8('{"ok":false,"error":{"code":"invalid"}}')],
    ['a failure whose code is no string', utf8('{"ok":false,"error":{"code":1,"message":"m"}}')],
  ])('turns %s into an invalid failure', (_name, bytes) => {
    expect(decodeResponse(bytes)).toMatchObject({ ok: false, error: { code: 'invalid' } });
  });
});
