// The settings page: colour theme, password protection and backups. Its
// logic belongs to the window's vault; this page shows it and reports back.

import { useState } from 'react';
import type { CoreClient } from '../core/client.ts';
import { appDescriptor } from '../vault/descriptor.ts';
import { deviceKeyNote } from '../vault/deviceKey.ts';
import { Icon } from '../ui/Icon.tsx';
import type { Theme } from '../vault/vaultWindow.ts';

export interface SettingsProps {
  theme: Theme;
  busy: boolean;
  protected: boolean;
  onTheme: () => void;
  /** Turns protection on or off; resolves when done or cancelled, rejects on failure. */
  onProtection: (wanted: boolean) => Promise<void>;
  onExport: () => Promise<void>;
  onRestore: () => void;
  onBack: () => void;
  /** The version the core reports; the About section shows it when known. */
  version?: string;
}

/** The version the core reports (the project's one version), or '' when it cannot say. */
export function appVersion(core: Pick<CoreClient, 'version'>): string {
  const answer = core.version();
  return answer.ok ? answer.value : '';
}

function messageOf(reason: unknown): string {
  return reason instanceof Error ? reason.message : '';
}

export function SettingsPage(props: SettingsProps) {
  const [changing, setChanging] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [status, setStatus] = useState('');
  const [alert, setAlert] = useState('');
  const [privacyAlert, setPrivacyAlert] = useState('');

  const changeProtection = async (wanted: boolean) => {
    setChanging(true);
    setPrivacyAlert('');
    try {
      await props.onProtection(wanted);
    } catch (reason) {
      setPrivacyAlert(messageOf(reason) || 'Could not change password protection. Reopen the app and try again.');
    } finally {
      setChanging(false);
    }
  };

  const exportBackup = async () => {
    setExporting(true);
    setAlert('');
    setStatus('');
    try {
      await props.onExport();
      setStatus('Backup download started. Check that the file was saved.');
    } catch (reason) {
      setAlert(messageOf(reason));
    } finally {
      setExporting(false);
    }
  };

  const chooseTheme = (wanted: Theme) => {
    if (wanted !== props.theme) props.onTheme();
  };

  return (
    <section className="settings" role="region" aria-label="Settings">
      <button type="button" className="back" onClick={props.onBack}>
        <span aria-hidden="true">‹</span> Back to {appDescriptor.label}
      </button>
      <h1>Settings</h1>
      <p className="lede">Preferences and backups for this vault.</p>

      <section className="settings-section" aria-labelledby="settings-appearance">
        <h2 id="settings-appearance">Appearance</h2>
        <div className="setting">
          <span className="setting-label" id="settings-theme-label">
            Colour theme
          </span>
          <span className="setting-help" id="settings-theme-help">
            Choose the appearance of your workspace.
          </span>
          <select
            aria-labelledby="settings-theme-label"
            aria-describedby="settings-theme-help"
            value={props.theme}
            disabled={props.busy}
            onChange={(e) => {
              chooseTheme(e.target.value === 'dark' ? 'dark' : 'light');
            }}
          >
            <option value="light">Light</option>
            <option value="dark">Dark</option>
          </select>
        </div>
      </section>

      <section className="settings-section" aria-labelledby="settings-privacy">
        <h2 id="settings-privacy">Privacy</h2>
        <label className="setting switch">
          <span className="setting-label">Password protection</span>
          <input
            type="checkbox"
            role="switch"
            checked={props.protected}
            disabled={props.busy || changing}
            onChange={(e) => void changeProtection(e.target.checked)}
          />
        </label>
        <p className="setting-help">
          {props.protected
            ? 'Your passphrase is required when opening the app.'
            : 'Opens automatically on this device. Anyone using this device profile can open your space.'}
        </p>
        <p className="setting-help">
          Backups stay encrypted. With protection off, you choose a passphrase when exporting.
        </p>
        {!props.protected && deviceKeyNote() ? <p className="setting-help">{deviceKeyNote()}</p> : null}
        {changing ? <p role="status">Saving…</p> : null}
        {privacyAlert ? <p role="alert">{privacyAlert}</p> : null}
      </section>

      <section className="settings-section" aria-labelledby="settings-backup">
        <h2 id="settings-backup">Backup &amp; restore</h2>
        <div className="setting">
          <span className="setting-label">Export backup</span>
          <span className="setting-help">
            Download your complete vault as an encrypted .quarn file, including records, attachments, bookmarks and
            preferences.
          </span>
          <button type="button" disabled={props.busy || exporting} onClick={() => void exportBackup()}>
            <Icon name="download" /> {exporting ? 'Exporting…' : 'Export backup'}
          </button>
        </div>
        <div className="setting">
          <span className="setting-label">Restore backup</span>
          <span className="setting-help">
            Restore an encrypted .quarn backup. You’ll confirm before replacing this vault, and a backup of the current
            vault downloads first.
          </span>
          <button type="button" disabled={props.busy || exporting} onClick={props.onRestore}>
            <Icon name="upload" /> Restore backup
          </button>
        </div>
        <p className="footnote">You’ll need the backup’s passphrase to open it.</p>
      </section>

      {props.version ? (
        <section className="settings-section" aria-labelledby="settings-about">
          <h2 id="settings-about">About</h2>
          <p className="setting-help">Vantu Folian {props.version}</p>
        </section>
      ) : null}

      {status ? <p role="status">{status}</p> : null}
      {alert ? <p role="alert">{alert}</p> : null}
    </section>
  );
}
