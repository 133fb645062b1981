// The modal that asks for a new passphrase: when protection is turned on and
// when an unprotected vault is backed up.

import { useRef, useState, type SyntheticEvent } from 'react';
import { useModal } from '../ui/useModal.ts';
import { PassphraseField } from './PassphraseField.tsx';
import { PASSPHRASE_MAX, PASSPHRASE_MIN } from './passphraseLimits.ts';

interface Props {
  title: string;
  /** Why the passphrase is asked, shown under the title. */
  detail?: string;
  onSubmit: (passphrase: string) => void;
  onCancel: () => void;
}

export function PassphrasePrompt({ title, detail, onSubmit, onCancel }: Props) {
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
        {detail ? <p className="dialog-detail">{detail}</p> : null}
        <p className="note">Use at least 14 characters. Keep this passphrase safe; there is no password reset.</p>
        <PassphraseField label="New passphrase" value={first} onChange={setFirst} isNew />
        <PassphraseField label="Repeat passphrase" value={second} onChange={setSecond} isNew />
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
