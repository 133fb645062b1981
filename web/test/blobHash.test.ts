// The drafts' content hash must be the core's: a save's new base is computed
// in the browser, and any difference would make the next save a conflict.

import { expect, test } from 'vitest';
import { blobHash } from '../src/documents/drafts/blobHash.ts';
import { loadTestClient } from './coreModule.ts';

const TEXTS = [
  '',
  'a',
  'č',
  '# Plan\n\nFirst step\r\n- [ ] task',
  'Seedlings 🌱 and ščž—…',
  'x'.repeat(70_000),
  // A lone surrogate half reaches the vault as U+FFFD.
  'before \ud800 after',
];

test('the content hash of a text is the core’s, for every kind of text', async () => {
  const core = await loadTestClient();
  for (const text of TEXTS) {
    const expected = core.textBlobHash(text);
    expect(expected.ok).toBe(true);
    expect([text.slice(0, 20), await blobHash(text)]).toEqual([text.slice(0, 20), expected.ok ? expected.value : '']);
  }
});
