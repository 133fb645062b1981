// The application rail: the sidebar toggle, the registered pages, and the
// theme, settings and lock utilities at its foot.

import { Icon } from '../ui/Icon.tsx';
import type { VaultView, VaultWindow } from '../vault/vaultWindow.ts';
import { ShellIcon } from './ShellIcon.tsx';
import type { WorkspaceSpace } from './workspaceSpace.ts';

export interface RailProps {
  space: WorkspaceSpace;
  vault: VaultWindow;
  view: VaultView;
  hash: string;
  /** The settings page covers the work area: its utility is the current entry, not a page's. */
  settingsShown: boolean;
  sidebarShown: boolean;
  onToggleSidebar: () => void;
}

export function Rail({ space, vault, view, hash, settingsShown, sidebarShown, onToggleSidebar }: RailProps) {
  const dark = view.theme === 'dark';
  const entries = space.registry.navEntries();
  const path = hash.split('?')[0] ?? hash;
  return (
    <nav className="rail" aria-label="Application tools" data-region="rail" data-tooltip-side="end">
      <button
        type="button"
        className="tool"
        aria-label={sidebarShown ? 'Hide sidebar' : 'Show sidebar'}
        aria-expanded={sidebarShown}
        data-tooltip="Toggle navigation sidebar"
        data-tooltip-kbd="Ctrl/⌘ \"
        onClick={onToggleSidebar}
      >
        <ShellIcon name="sidebar" />
      </button>
      <div className="rail-tools">
        {entries.map((entry) => {
          const current = !settingsShown && (path === entry.href || path.startsWith(`${entry.href}/`));
          return (
            <a
              key={entry.key}
              className="tool"
              href={entry.href}
              aria-label={entry.label}
              aria-current={current ? 'page' : undefined}
              data-tooltip={entry.label}
              {...(entry.kbd === undefined ? {} : { 'data-tooltip-kbd': entry.kbd })}
            >
              <ShellIcon name={entry.icon} />
            </a>
          );
        })}
      </div>
      <div className="rail-utilities">
        <button
          type="button"
          className="tool"
          aria-label="Switch colour theme"
          aria-pressed={dark}
          data-tooltip={dark ? 'Use light theme' : 'Use dark theme'}
          onClick={() => {
            vault.toggleTheme();
          }}
        >
          <Icon name={dark ? 'sun' : 'moon'} />
        </button>
        <button
          type="button"
          className="tool"
          aria-label="Settings"
          aria-current={settingsShown ? 'page' : undefined}
          data-tooltip="Settings"
          disabled={view.busy}
          onClick={() => void space.showSettings()}
        >
          <Icon name="cog" />
        </button>
        <button
          type="button"
          className="tool"
          aria-label="Lock"
          data-tooltip={view.protected ? 'Lock · Ctrl/⌘ Shift L' : 'Set up password protection and lock'}
          disabled={view.busy}
          onClick={() => void vault.railLock()}
        >
          <Icon name="lock" />
        </button>
      </div>
    </nav>
  );
}
