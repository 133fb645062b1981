import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { loadCore } from './core/browser.ts';
import { App } from './App.tsx';
import { features } from './features.ts';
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

// Until the vault takes over there is nothing to save, so a close request
// closes at once; without this a window asked to close while starting would stay.
const platform = browserPlatform();
const closeAtOnce = () => {
  void platform.invokeHost?.('quarn_window', { action: 'close' });
};
window.addEventListener('quarn-close-request', closeAtOnce);

loadCore().then(
  (core) => {
    window.removeEventListener('quarn-close-request', closeAtOnce);
    const vault = new VaultWindow(core, platform);
    root.render(
      <StrictMode>
        <App vault={vault} features={features} />
      </StrictMode>,
    );
    void vault.start(window, document);
  },
  (reason: unknown) => {
    showFailure(`The local core could not start: ${reason instanceof Error ? reason.message : String(reason)}`);
  },
);
