// Starts the whole workspace in a test page's #root, with one extra feature
// that the page uses to draw or reach what it checks.

import { createRoot } from 'react-dom/client';
import { StrictMode } from 'react';
import { App } from '../src/App.tsx';
import { loadCore } from '../src/core/browser.ts';
import { features } from '../src/features.ts';
import type { Feature } from '../src/shell/registry.ts';
import { browserPlatform } from '../src/vault/platform.ts';
import { VaultWindow } from '../src/vault/vaultWindow.ts';

export async function mountWorkspace(extra: Feature): Promise<void> {
  const element = document.getElementById('root');
  if (element === null) throw new Error('the page has no #root element');
  const core = await loadCore();
  const vault = new VaultWindow(core, browserPlatform());
  createRoot(element).render(
    <StrictMode>
      <App vault={vault} features={[...features, extra]} />
    </StrictMode>,
  );
  void vault.start(window, document);
}
