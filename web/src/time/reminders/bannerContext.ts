// What the banner host needs of the workspace: the core to read reminders
// from, the write layer for Done and Snooze, the window's menus and layer
// stack, navigation, the clock and word of every change of the vault.

import type { CoreClient } from '../../core/client.ts';
import type { Stamp } from '../../core/reminders.ts';
import type { LayerStack } from '../../ui/layers.ts';
import type { MenuStore } from '../../ui/menuStore.ts';

export interface BannerContext {
  readonly core: Pick<CoreClient, 'reminderAnnouncement' | 'snoozeUntil' | 'snoozeChoices'>;
  dispatch(op: string, args: Record<string, unknown>): Promise<unknown>;
  readonly menus: MenuStore;
  readonly layers: LayerStack;
  readonly doc: Document;
  go(hash: string): void;
  now(): Stamp;
  /** Calls `listener` after every change of the vault; answers its removal. */
  onVaultChange(listener: () => void): () => void;
}
