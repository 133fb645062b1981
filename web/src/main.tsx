import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { loadCore } from './core/browser.ts';
import { VaultApp } from './vault/VaultApp.tsx';
import { browserPlatform } from './vault/platform.ts';
import { VaultWindow } from './vault/vaultWindow.ts';

const element = document.getElementById('root');
if (element === null) throw new Error('the page has no #root element');
const root = createRoot(element);

function showFailure(message: string) {
  root.render(
    <main className="opening">
      <p className="error-line" role="alert" data-testid="core-failure">
        {message}
      </p>
    </main>,
  );
}

root.render(
  <main className="opening" aria-label="Opening document window">
    <p role="status">Opening document window…</p>
  </main>,
);

loadCore().then(
  (core) => {
    const vault = new VaultWindow(core, browserPlatform());
    root.render(
      <StrictMode>
        <VaultApp vault={vault} />
      </StrictMode>,
    );
    void vault.start(window, document);
  },
  (reason: unknown) => {
    showFailure(`The local core could not start: ${reason instanceof Error ? reason.message : String(reason)}`);
  },
);
