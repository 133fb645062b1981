// The outer frame of every window's page: the opening screen, the unlock
// card, the workspace once unlocked (drawn by the caller), and above them the
// top bar, the error and status lines; below everything the lock curtain and
// the dialogs.
//
// While locked, messages show inside the unlock card; while unlocked, the
// error and status lines float over the workspace's foot, so neither moves
// the layout. Only one dialog shows at a time: the passphrase prompt a restore
// asks for stands in for the restore dialog until it is answered.

import { useSyncExternalStore, type ReactNode } from 'react';
import { TooltipHost } from '../ui/TooltipHost.tsx';
import { PassphrasePrompt } from './PassphrasePrompt.tsx';
import { RestoreDialog } from './RestoreDialog.tsx';
import { UnlockScreen } from './UnlockScreen.tsx';
import { VaultTools } from './VaultTools.tsx';
import { appDescriptor } from './descriptor.ts';
import type { VaultView, VaultWindow } from './vaultWindow.ts';

/** What the unlocked window's content is drawn from. */
export interface UnlockedFrame {
  readonly view: VaultView;
  /** True while a lock, a close, a backup or the restore dialog holds the window. */
  readonly inert: boolean;
  /** True while the window locks: the content stays mounted behind the curtain. */
  readonly hidden: boolean;
}

/** `workspace` draws the window's content once the vault is open. */
export function VaultApp({ vault, workspace }: { vault: VaultWindow; workspace: (frame: UnlockedFrame) => ReactNode }) {
  const view = useSyncExternalStore(vault.subscribe, vault.snapshot);

  const tools = (
    <VaultTools
      view={view}
      onTheme={() => {
        vault.toggleTheme();
      }}
    />
  );
  const inert = view.locking || view.closing || view.busy || view.restoreOpen;

  let screen;
  if (view.loading) {
    screen = (
      <main className="opening" aria-label="Opening document window">
        <p role="status">Opening document window…</p>
      </main>
    );
  } else if (view.unlocked) {
    screen = workspace({ view, inert, hidden: view.locking });
  } else {
    screen = (
      <UnlockScreen
        view={view}
        onPassphrase={(value) => {
          vault.setPassphrase(value);
        }}
        onRepeat={(value) => {
          vault.setRepeat(value);
        }}
        onSubmit={() => void vault.unlock('manual')}
        onRestore={() => {
          vault.openRestore();
        }}
      />
    );
  }

  return (
    <div className="app-frame">
      {view.unlocked ? null : (
        <header className="top-bar">
          <span className="word-mark">
            Vantu <strong>{appDescriptor.label}</strong>
          </span>
          {tools}
        </header>
      )}
      {view.unlocked && (view.error || view.status) ? (
        <div className="frame-lines">
          {view.error ? (
            <p className="error-line" role="alert">
              {view.error}
            </p>
          ) : null}
          {view.status ? (
            <p className="status-line" role="status">
              {view.status}
            </p>
          ) : null}
        </div>
      ) : null}
      {screen}
      {view.locking ? (
        <div className="curtain">
          <div className="curtain-panel" role="status">
            <p>{view.error || 'Saving and locking…'}</p>
            {view.error ? (
              <button
                type="button"
                className="primary"
                onClick={() => {
                  vault.returnToDraft();
                }}
              >
                Return to your draft
              </button>
            ) : null}
          </div>
        </div>
      ) : null}
      {/* The workspace brings its own tooltips; the locked screens (and the
          desktop title bar over them) use these. */}
      {view.unlocked ? null : <TooltipHost />}
      {view.restoreOpen ? (
        <RestoreDialog
          busy={view.busy}
          hidden={view.prompt !== null}
          error={view.restoreError}
          lockedOut={view.exists && !view.unlocked}
          onRestore={(file, passphrase) => vault.restoreBackup(file, passphrase)}
          onClose={() => {
            vault.openRestore(false);
          }}
        />
      ) : null}
      {view.prompt ? (
        <PassphrasePrompt
          title={view.prompt.title}
          detail={view.prompt.detail}
          onSubmit={(passphrase) => {
            vault.submitPrompt(passphrase);
          }}
          onCancel={() => {
            vault.cancelPrompt();
          }}
        />
      ) : null}
    </div>
  );
}
