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

// The interface face is asked for at once, and the first screens wait for it
// (a second at most), so their text never flashes in a fallback face while a
// page starts again after a lock.
const FACE_WAIT_MS = 1000;
const interfaceFace = Promise.race([
  Promise.all(['400', '500', '600'].map((weight) => document.fonts.load(`${weight} 13px Inter`))).then(
    () => undefined,
    () => undefined,
  ),
  new Promise<void>((resolve) => setTimeout(resolve, FACE_WAIT_MS)),
]);

let started = false;
void interfaceFace.then(() => {
  if (started) return;
  root.render(
    <main className="opening" aria-label="Opening document window">
      <p role="status">Opening document window…</p>
    </main>,
  );
});

// Until the vault takes over there is nothing to save, so a close request
// closes at once; without this a window asked to close while starting would stay.
const platform = browserPlatform();
const closeAtOnce = () => {
  void platform.invokeHost?.('quarn_window', { action: 'close' });
};
window.addEventListener('quarn-close-request', closeAtOnce);

Promise.all([loadCore(), interfaceFace]).then(
  ([core]) => {
    started = true;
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
    started = true;
    showFailure(`The local core could not start: ${reason instanceof Error ? reason.message : String(reason)}`);
  },
);
