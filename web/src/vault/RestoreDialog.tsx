// "Restore an encrypted backup": choose the file, enter its passphrase and
// confirm; the window replaces its vault only after the backup opened.

import { useRef, useState, type SyntheticEvent } from 'react';
import { useModal } from '../ui/useModal.ts';

interface Props {
  busy: boolean;
  /** Another dialog stands in for this one (the passphrase for the replaced vault's backup). */
  hidden: boolean;
  /** Why the last restore failed. */
  error: string;
  /** A vault exists and this window is locked: restoring is not possible. */
  lockedOut: boolean;
  onRestore: (file: File, passphrase: string) => Promise<boolean>;
  onClose: () => void;
}

export function RestoreDialog({ busy, hidden, error, lockedOut, onRestore, onClose }: Props) {
  const [file, setFile] = useState<File | null>(null);
  const [passphrase, setPassphrase] = useState('');
  const [confirmed, setConfirmed] = useState(false);
  const ref = useRef<HTMLFormElement>(null);
  const close = () => {
    setFile(null);
    setPassphrase('');
    setConfirmed(false);
    onClose();
  };
  useModal(ref, busy || hidden ? null : close);

  const submit = async (event: SyntheticEvent) => {
    event.preventDefault();
    if (file === null || !confirmed || busy || lockedOut) return;
    const entered = passphrase;
    setPassphrase('');
    const restored = await onRestore(file, entered);
    if (restored) {
      setFile(null);
      setConfirmed(false);
    }
  };

  return (
    <div className="backdrop" hidden={hidden}>
      <form
        ref={ref}
        className="dialog"
        role="dialog"
        aria-modal="true"
        aria-label="Restore an encrypted backup"
        onSubmit={(e) => void submit(e)}
        tabIndex={-1}
      >
        <h2>Restore an encrypted backup</h2>
        <p className="note">
          {lockedOut
            ? 'Unlock your current vault first.'
            : 'This replaces this app’s vault. A backup of the existing vault downloads first.'}
        </p>
        <label className="field">
          <span>Backup file</span>
          <input
            type="file"
            accept=".quarn,application/json"
            disabled={busy}
            onChange={(e) => {
              setFile(e.target.files?.[0] ?? null);
            }}
          />
        </label>
        <label className="field">
          <span>Backup passphrase</span>
          <input
            type="password"
            required
            autoComplete="off"
            aria-describedby="restore-passphrase-help"
            disabled={busy}
            value={passphrase}
            onChange={(e) => {
              setPassphrase(e.target.value);
            }}
          />
          <span id="restore-passphrase-help" className="field-help">
            The passphrase the chosen backup was made with.
          </span>
        </label>
        <label className="check">
          <input
            type="checkbox"
            disabled={busy}
            checked={confirmed}
            onChange={(e) => {
              setConfirmed(e.target.checked);
            }}
          />
          <span>I understand this replaces the current vault</span>
        </label>
        <p className="field-error dialog-message" role="alert">
          {error}
        </p>
        <div className="actions">
          <button type="submit" className="primary" disabled={busy || lockedOut}>
            Restore backup
          </button>
          <button type="button" disabled={busy} onClick={close}>
            Cancel
          </button>
        </div>
      </form>
    </div>
  );
}
