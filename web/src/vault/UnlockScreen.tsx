// The card shown while the window is locked: unlock an existing vault with its
// passphrase, or create one with a chosen passphrase.

import type { SyntheticEvent } from 'react';
import { appDescriptor } from './descriptor.ts';
import { PassphraseField } from './PassphraseField.tsx';
import type { VaultView } from './vaultWindow.ts';

interface Props {
  view: VaultView;
  onPassphrase: (value: string) => void;
  onRepeat: (value: string) => void;
  onSubmit: () => void;
  onRestore: () => void;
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
  const submit = (event: SyntheticEvent) => {
    event.preventDefault();
    if (!view.storageReady || view.busy) return;
    onSubmit();
  };
  let label = 'Create your private space';
  if (view.busy) label = 'Opening your space…';
  else if (!creating) label = 'Unlock your space';

  return (
    <main className="unlock">
      <section className="card" aria-labelledby="unlock-title">
        <ProductMark />
        <p className="eyebrow">YOUR OWN LITTLE SPACE</p>
        <h1 id="unlock-title">{appDescriptor.promise}</h1>
        <p className="lede">{appDescriptor.description}</p>
        <form onSubmit={submit}>
          <PassphraseField label="Passphrase" value={view.passphrase} onChange={onPassphrase} isNew={creating} />
          {creating ? (
            <>
              <PassphraseField label="Repeat passphrase" value={view.repeat} onChange={onRepeat} isNew />
              <p className="note">
                Use at least 14 characters. Keep your passphrase safe: there is no account or password reset.
              </p>
            </>
          ) : null}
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
