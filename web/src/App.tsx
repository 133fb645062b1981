// The application's root: the vault's screens (opening, unlock, curtain,
// dialogs) with the workspace inside them once the vault is open. The vault
// knows no screen of the workspace; this is where the two meet.

import type { Feature } from './shell/registry.ts';
import { Workspace } from './shell/Workspace.tsx';
import { VaultApp } from './vault/VaultApp.tsx';
import type { VaultWindow } from './vault/vaultWindow.ts';

/** `features` register their pages, sheets and commands in the workspace each time it opens. */
export function App({ vault, features }: { vault: VaultWindow; features: readonly Feature[] }) {
  return (
    <VaultApp
      vault={vault}
      workspace={({ view, inert, hidden }) => (
        <Workspace key={view.opening} vault={vault} view={view} inert={inert} hidden={hidden} features={features} />
      )}
    />
  );
}
