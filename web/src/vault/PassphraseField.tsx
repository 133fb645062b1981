// One labelled passphrase input: a new passphrase (14 to 1024 characters,
// marked for password managers as new) or the current one (no minimum).

import { PASSPHRASE_MAX, PASSPHRASE_MIN } from './passphraseLimits.ts';

interface Props {
  label: string;
  value: string;
  onChange: (value: string) => void;
  /** A new passphrase; otherwise the current one. */
  isNew: boolean;
}

export function PassphraseField({ label, value, onChange, isNew }: Props) {
  return (
    <label className="field">
      <span>{label}</span>
      <input
        type="password"
        required
        minLength={isNew ? PASSPHRASE_MIN : undefined}
        maxLength={PASSPHRASE_MAX}
        autoComplete={isNew ? 'new-password' : 'current-password'}
        value={value}
        onChange={(e) => {
          onChange(e.target.value);
        }}
      />
    </label>
  );
}
