// The card shown while the window is locked: unlock an existing vault with its
// passphrase, or create one with a chosen passphrase.
//
// The passphrase field has focus whenever the card is ready for typing (after
// a lock, a reload or a refused attempt), and a refused passphrase stays in it
// selected, so typing again replaces it. Messages show in a line under the
// fields that always keeps its room, so the card never moves when one appears.

import { useEffect, useRef, useState, type SyntheticEvent } from 'react';
import { appDescriptor } from './descriptor.ts';
import { PassphraseField } from './PassphraseField.tsx';
import { PASSPHRASE_MIN } from './passphraseLimits.ts';
import type { VaultView } from './vaultWindow.ts';

interface Props {
  view: VaultView;
  onPassphrase: (value: string) => void;
  onRepeat: (value: string) => void;
  onSubmit: () => void;
  onRestore: () => void;
}

export const unlockHints = {
  enter: 'Enter your passphrase.',
  short: `Use at least ${String(PASSPHRASE_MIN)} characters.`,
  repeat: 'Repeat your passphrase.',
  mismatch: 'Passphrases do not match',
} as const;

/** Why the card's fields cannot be submitted yet, or null when they can. */
export function unlockFormHint(creating: boolean, passphrase: string, repeat: string): string | null {
  if (passphrase === '') return unlockHints.enter;
  if (!creating) return null;
  if (passphrase.length < PASSPHRASE_MIN) return unlockHints.short;
  if (repeat === '') return unlockHints.repeat;
  if (repeat !== passphrase) return unlockHints.mismatch;
  return null;
}

export function ProductMark() {
  return (
    <svg className="mark" viewBox="0 0 32 32" aria-hidden="true">
      <rect width="32" height="32" rx="8" />
      <path d="M9 9l7 14 7-14" />
    </svg>
  );
}

export function UnlockScreen({ view, onPassphrase, onRepeat, onSubmit, onRestore }: Props) {
  const creating = !view.exists;
  const field = useRef<HTMLInputElement>(null);
  const repeatField = useRef<HTMLInputElement>(null);
  const [hint, setHint] = useState<string | null>(null);

  // Ready for typing: focus the passphrase, its text selected. A restore or
  // prompt dialog over the card keeps its own focus.
  const ready = view.storageReady && !view.busy && !view.restoreOpen && view.prompt === null;
  useEffect(() => {
    if (!ready) return;
    const input = field.current;
    if (input === null) return;
    input.focus();
    input.select();
  }, [ready, view.error]);

  const submit = (event: SyntheticEvent) => {
    event.preventDefault();
    if (!view.storageReady || view.busy) return;
    const problem = unlockFormHint(creating, view.passphrase, view.repeat);
    setHint(problem);
    if (problem !== null) {
      const target = problem === unlockHints.repeat || problem === unlockHints.mismatch ? repeatField : field;
      target.current?.focus();
      target.current?.select();
      return;
    }
    onSubmit();
  };
  let label = 'Create your private space';
  if (view.busy) label = 'Opening your space…';
  else if (!creating) label = 'Unlock your space';
  const message = hint ?? view.error;

  return (
    <main className="unlock">
      <section className="card" aria-labelledby="unlock-title">
        <ProductMark />
        <p className="eyebrow">YOUR OWN LITTLE SPACE</p>
        <h1 id="unlock-title">{appDescriptor.promise}</h1>
        <p className="lede">{appDescriptor.description}</p>
        <form onSubmit={submit} noValidate>
          <PassphraseField
            ref={field}
            label="Passphrase"
            value={view.passphrase}
            onChange={(value) => {
              setHint(null);
              onPassphrase(value);
            }}
            isNew={creating}
            invalid={message !== ''}
            describedBy="unlock-message"
          />
          {creating ? (
            <>
              <PassphraseField
                ref={repeatField}
                label="Repeat passphrase"
                value={view.repeat}
                onChange={(value) => {
                  setHint(null);
                  onRepeat(value);
                }}
                isNew
                invalid={hint === unlockHints.repeat || hint === unlockHints.mismatch}
                describedBy="unlock-message"
              />
              <p className="note">
                Use at least 14 characters. Keep your passphrase safe: there is no account or password reset.
              </p>
            </>
          ) : null}
          <p id="unlock-message" className={message ? 'card-message field-error' : 'card-message'} role="alert">
            {message || view.status}
          </p>
          <button type="submit" className="primary wide" disabled={!view.storageReady || view.busy}>
            {label}
          </button>
        </form>
        <p className="promise-line">Encrypted on this device · Works offline · No account</p>
        <button type="button" className="quiet" onClick={onRestore}>
          Restore an encrypted backup
        </button>
      </section>
    </main>
  );
}
