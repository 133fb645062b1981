// The unlocked window until the full workspace arrives: a plain frame that
// shows what the vault holds, places the vault tools and the settings page,
// and runs every write through the local backend.

import { useEffect, useRef, useState } from 'react';
import { SettingsPage } from '../shell/SettingsPage.tsx';
import { LocalBackend } from '../records/localBackend.ts';
import type { VaultInfo } from '../core/vault.ts';
import { appDescriptor } from './descriptor.ts';
import { makeVaultAccess, saveDocument } from './storage.ts';
import type { Theme, VaultView, VaultWindow, WorkspaceHandle } from './vaultWindow.ts';

interface Props {
  vault: VaultWindow;
  view: VaultView;
  tools: React.ReactNode;
  inert: boolean;
  hidden: boolean;
  settingsShown: boolean;
  onCloseSettings: () => void;
}

function messageOf(reason: unknown): string {
  return reason instanceof Error ? reason.message : '';
}

export function PlainWorkspace({ vault, view, tools, inert, hidden, settingsShown, onCloseSettings }: Props) {
  const core = vault.coreClient;
  const [info, setInfo] = useState<VaultInfo | null>(null);
  const backendRef = useRef<LocalBackend | null>(null);

  useEffect(() => {
    const readInfo = () => {
      const answer = core.stateInfo();
      if (answer.ok) setInfo(answer.value);
    };
    const backend = new LocalBackend({
      core,
      save: (plaintext: Uint8Array) => saveDocument(vault.openVault, plaintext),
      access: makeVaultAccess(vault.openVault, core),
      onChange: () => {
        readInfo();
        announceTheme();
      },
    });
    backendRef.current = backend;

    // Preference changes not yet stored: kept until a save succeeds, so a lock
    // or close can try again and report what could not be saved.
    let unsaved: { theme: Theme; previous: unknown } | null = null;
    const storePending = async () => {
      const pending = unsaved;
      if (pending === null) return;
      const previous = backend.prefs();
      await backend.savePrefs({ ...previous, theme: pending.theme }, previous);
      if (unsaved === pending) unsaved = null;
    };
    const announceTheme = () => {
      const theme = backend.prefs().theme === 'dark' ? 'dark' : 'light';
      if (unsaved === null) window.dispatchEvent(new CustomEvent('quarn-theme', { detail: theme }));
    };

    const handle: WorkspaceHandle = {
      async flush() {
        await backend.idle();
        try {
          await storePending();
        } catch (reason) {
          throw new Error(messageOf(reason) || 'Could not save your colour theme');
        }
      },
      refresh: () => backend.refresh(),
      whenReady: () => Promise.resolve(),
      async saveTheme(theme: Theme) {
        unsaved = { theme, previous: backend.prefs().theme };
        await storePending();
      },
    };
    readInfo();
    announceTheme();
    vault.attachWorkspace(handle);
    return () => {
      vault.attachWorkspace(null);
      backend.close();
      backendRef.current = null;
    };
  }, [core, vault]);

  const protect = async (wanted: boolean) => {
    if (wanted) await vault.protectionOn();
    else await vault.protectionOff();
  };

  return (
    <div className="workspace" inert={inert} hidden={hidden}>
      <header className="workspace-bar">
        <span className="word-mark">
          Vantu <strong>{appDescriptor.label}</strong>
        </span>
        {tools}
      </header>
      {settingsShown ? (
        <SettingsPage
          theme={view.theme}
          busy={view.busy}
          protected={view.protected}
          onTheme={() => vault.toggleTheme()}
          onProtection={protect}
          onExport={() => vault.exportBackup(false)}
          onRestore={() => vault.openRestore(true)}
          onBack={onCloseSettings}
        />
      ) : (
        <main id="main" className="vault-summary" aria-label="Your space">
          <h1>Your space is open</h1>
          {info ? (
            <p data-testid="record-count">
              {info.records === 1 ? '1 record' : `${info.records} records`} ·{' '}
              {info.bodies === 1 ? '1 page' : `${info.bodies} pages`}
            </p>
          ) : null}
          <p className="note">
            {view.protected
              ? 'Password protection is on. The window locks after five minutes without use.'
              : 'This space opens by itself on this device. Turn on password protection in Settings.'}
          </p>
        </main>
      )}
    </div>
  );
}
