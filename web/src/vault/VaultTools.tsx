// "Vault controls": the theme switch, and while unlocked Settings and Lock.
// In the top bar while locked; the workspace places it once unlocked.

import { Icon } from '../ui/Icon.tsx';
import type { VaultView } from './vaultWindow.ts';

interface Props {
  view: VaultView;
  onTheme: () => void;
  onSettings: () => void;
  onLock: () => void;
}

export function VaultTools({ view, onTheme, onSettings, onLock }: Props) {
  const dark = view.theme === 'dark';
  return (
    <div className="vault-tools" role="group" aria-label="Vault controls">
      <button
        type="button"
        className="tool"
        aria-label="Switch colour theme"
        aria-pressed={dark}
        title={dark ? 'Use light theme' : 'Use dark theme'}
        onClick={onTheme}
      >
        <Icon name={dark ? 'sun' : 'moon'} />
      </button>
      {view.unlocked ? (
        <button
          type="button"
          className="tool"
          aria-label="Settings"
          title="Settings"
          disabled={view.busy}
          onClick={onSettings}
        >
          <Icon name="cog" />
        </button>
      ) : null}
      {view.unlocked ? (
        <button
          type="button"
          className="tool"
          aria-label="Lock"
          title={view.protected ? 'Lock · Ctrl/⌘ Shift L' : 'Set up password protection and lock'}
          disabled={view.busy}
          onClick={onLock}
        >
          <Icon name="lock" />
        </button>
      ) : null}
    </div>
  );
}
