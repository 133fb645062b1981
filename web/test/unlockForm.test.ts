// The unlock card's own checks before a submit reaches the vault.

import { describe, expect, test } from 'vitest';
import { unlockFormHint, unlockHints } from '../src/vault/UnlockScreen.tsx';

const LONG = 'fourteen chars';

describe('unlockFormHint', () => {
  test.each([
    { name: 'unlock with nothing typed', creating: false, passphrase: '', repeat: '', hint: unlockHints.enter },
    { name: 'unlock takes any length', creating: false, passphrase: 'x', repeat: '', hint: null },
    { name: 'create with nothing typed', creating: true, passphrase: '', repeat: '', hint: unlockHints.enter },
    { name: 'create one short', creating: true, passphrase: LONG.slice(1), repeat: '', hint: unlockHints.short },
    { name: 'create without the repeat', creating: true, passphrase: LONG, repeat: '', hint: unlockHints.repeat },
    {
      name: 'create, repeat differs',
      creating: true,
      passphrase: LONG,
      repeat: `${LONG}!`,
      hint: unlockHints.mismatch,
    },
    { name: 'create, both equal', creating: true, passphrase: LONG, repeat: LONG, hint: null },
  ])('$name', ({ creating, passphrase, repeat, hint }) => {
    expect(unlockFormHint(creating, passphrase, repeat)).toBe(hint);
  });

  test('the messages are the card’s exact texts', () => {
    expect(unlockHints).toEqual({
      enter: 'Enter your passphrase.',
      short: 'Use at least 14 characters.',
      repeat: 'Repeat your passphrase.',
      mismatch: 'Passphrases do not match',
    });
  });
});
