// What the plain unlocked frame keeps for one opening of the vault: the local
// backend every write goes through, the vault's counts for display, and the
// workspace handle that locking, closing and backups call.

import type { VaultInfo } from '../core/vault.ts';
import { LocalBackend } from '../records/localBackend.ts';
import { makeVaultAccess, saveDocument } from './storage.ts';
import type { Theme, VaultWindow, WorkspaceHandle } from './vaultWindow.ts';

function messageOf(reason: unknown): string {
  return reason instanceof Error ? reason.message : '';
}

export class PlainSpace {
  readonly backend: LocalBackend;
  private info: VaultInfo | null = null;
  private readonly listeners = new Set<() => void>();
  /** A theme chosen but not stored yet: kept until a save succeeds, so a lock or close retries it. */
  private unsaved: { theme: Theme } | null = null;

  readonly handle: WorkspaceHandle = {
    flush: async () => {
      await this.backend.idle();
      try {
        await this.storePending();
      } catch (reason) {
        throw new Error(messageOf(reason) || 'Could not save your colour theme', { cause: reason });
      }
    },
    refresh: () => this.backend.refresh(),
    whenReady: () => Promise.resolve(),
    saveTheme: async (theme: Theme) => {
      this.unsaved = { theme };
      await this.storePending();
    },
  };

  constructor(private readonly vault: VaultWindow) {
    const core = vault.coreClient;
    this.backend = new LocalBackend({
      core,
      save: (plaintext: Uint8Array) => saveDocument(vault.openVault, plaintext),
      access: makeVaultAccess(vault.openVault, core),
      onChange: () => {
        this.changed();
      },
    });
    this.readInfo();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  counts = (): VaultInfo | null => this.info;

  /**
   * Hands the workspace handle to the window and announces the stored theme.
   * A lock ends the opening by reloading the page, so unmounting never closes
   * the backend.
   */
  mount(): () => void {
    this.vault.attachWorkspace(this.handle);
    this.announceTheme();
    return () => {
      this.vault.attachWorkspace(null);
    };
  }

  private changed(): void {
    this.readInfo();
    this.announceTheme();
  }

  private readInfo(): void {
    const answer = this.vault.coreClient.stateInfo();
    if (!answer.ok) return;
    this.info = answer.value;
    for (const listener of this.listeners) listener();
  }

  private announceTheme(): void {
    if (this.unsaved !== null) return;
    const theme = this.backend.prefs().theme === 'dark' ? 'dark' : 'light';
    window.dispatchEvent(new CustomEvent('quarn-theme', { detail: theme }));
  }

  private async storePending(): Promise<void> {
    const pending = this.unsaved;
    if (pending === null) return;
    const previous = this.backend.prefs();
    await this.backend.savePrefs({ ...previous, theme: pending.theme }, previous);
    if (this.unsaved === pending) this.unsaved = null;
  }
}
