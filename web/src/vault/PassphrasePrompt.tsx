// The modal that asks for a new passphrase: when protection is turned on and
// when an unprotected vault is backed up.

import { useRef, useState, type SyntheticEvent } from 'react';
import { useModal } from '../ui/useModal.ts';

export const PASSPHRASE_MIN = 14;
export const PASSPHRASE_MAX = 1024;

interface Props {
  title: string;
  onSubmit: (passphrase: string) => void;
  onCancel: () => void;
}

export function PassphrasePrompt({ title, onSubmit, onCancel }: Props) {
  const [first, setFirst] = useState('');
  const [second, setSecond] = useState('');
  const ref = useRef<HTMLFormElement>(null);
  useModal(ref, onCancel);

  const valid = first.length >= PASSPHRASE_MIN && first.length <= PASSPHRASE_MAX && first === second;
  const submit = (event: SyntheticEvent) => {
    event.preventDefault();
    if (!valid) return;
    const passphrase = first;
    setFirst('');
    setSecond('');
    onSubmit(passphrase);
  };

  return (
    <div className="backdrop" data-quarn-passphrase-prompt="">
      <form
        ref={ref}
        className="dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="passphrase-prompt-title"
        onSubmit={submit}
        tabIndex={-1}
      >
        <h2 id="passphrase-prompt-title">{title}</h2>
        <p className="note">Use at least 14 characters. Keep this passphrase safe; there is no password reset.</p>
        <label className="field">
          <span>New passphrase</span>
          <input
            type="password"
            required
            minLength={PASSPHRASE_MIN}
            maxLength={PASSPHRASE_MAX}
            autoComplete="new-password"
            value={first}
            onChange={(e) => {
              setFirst(e.target.value);
            }}
          />
        </label>
        <label className="field">
          <span>Repeat passphrase</span>
          <input
            type="password"
            required
            minLength={PASSPHRASE_MIN}
            maxLength={PASSPHRASE_MAX}
            autoComplete="new-password"
            value={second}
            onChange={(e) => {
              setSecond(e.target.value);
            }}
          />
        </label>
        {second !== '' && second !== first ? (
          <p className="field-error" role="alert">
            Passphrases do not match.
          </p>
        ) : null}
        <div className="actions">
          <button type="submit" className="primary" disabled={!valid}>
            Continue
          </button>
          <button type="button" onClick={onCancel}>
            Cancel
          </button>
        </div>
      </form>
    </div>
  );
}
