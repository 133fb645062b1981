// The unlocked window until the full workspace arrives: a plain frame that
// shows what the vault holds, places the vault tools and the settings page,
// and runs every write through the local backend.

import { useEffect, useState, useSyncExternalStore, type ReactNode } from 'react';
import { SettingsPage } from '../shell/SettingsPage.tsx';
import { appDescriptor } from './descriptor.ts';
import { PlainSpace } from './plainSpace.ts';
import type { VaultView, VaultWindow } from './vaultWindow.ts';

interface Props {
  vault: VaultWindow;
  view: VaultView;
  tools: ReactNode;
  inert: boolean;
  hidden: boolean;
  settingsShown: boolean;
  onCloseSettings: () => void;
}

export function PlainWorkspace({ vault, view, tools, inert, hidden, settingsShown, onCloseSettings }: Props) {
  const [space] = useState(() => new PlainSpace(vault));
  const info = useSyncExternalStore(space.subscribe, space.counts);
  useEffect(() => space.mount(), [space]);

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
          onTheme={() => {
            vault.toggleTheme();
          }}
          onProtection={protect}
          onExport={() => vault.exportBackup(false)}
          onRestore={() => {
            vault.openRestore(true);
          }}
          onBack={onCloseSettings}
        />
      ) : (
        <main id="main" className="vault-summary" aria-label="Your space">
          <h1>Your space is open</h1>
          {info ? (
            <p data-testid="record-count">
              {info.records === 1 ? '1 record' : `${String(info.records)} records`} ·{' '}
              {info.bodies === 1 ? '1 page' : `${String(info.bodies)} pages`}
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
