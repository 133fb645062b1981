// One labelled passphrase input: a new passphrase (14 to 1024 characters,
// marked for password managers as new) or the current one (no minimum).

import type { Ref } from 'react';
import { PASSPHRASE_MAX, PASSPHRASE_MIN } from './passphraseLimits.ts';

interface Props {
  label: string;
  value: string;
  onChange: (value: string) => void;
  /** A new passphrase; otherwise the current one. */
  isNew: boolean;
  ref?: Ref<HTMLInputElement>;
  /** Marks the input as refused; the message is in the element `describedBy` names. */
  invalid?: boolean;
  describedBy?: string;
}

export function PassphraseField({ label, value, onChange, isNew, ref, invalid, describedBy }: Props) {
  return (
    <label className="field">
      <span>{label}</span>
      <input
        ref={ref}
        type="password"
        required
        minLength={isNew ? PASSPHRASE_MIN : undefined}
        maxLength={PASSPHRASE_MAX}
        autoComplete={isNew ? 'new-password' : 'current-password'}
        aria-invalid={invalid === true ? true : undefined}
        aria-describedby={describedBy}
        value={value}
        onChange={(e) => {
          onChange(e.target.value);
        }}
      />
    </label>
  );
}
