// "Vault controls" in the top bar while the window is locked: the theme
// switch. Once unlocked, the workspace's rail carries the theme, settings and
// lock controls instead.

import { Icon } from '../ui/Icon.tsx';
import type { VaultView } from './vaultWindow.ts';

interface Props {
  view: VaultView;
  onTheme: () => void;
}

export function VaultTools({ view, onTheme }: Props) {
  const dark = view.theme === 'dark';
  return (
    <div className="vault-tools" role="group" aria-label="Vault controls">
      <button
        type="button"
        className="tool"
        aria-label="Switch colour theme"
        aria-pressed={dark}
        data-tooltip={dark ? 'Use light theme' : 'Use dark theme'}
        onClick={onTheme}
      >
        <Icon name={dark ? 'sun' : 'moon'} />
      </button>
    </div>
  );
}
