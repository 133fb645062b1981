import { useEffect, useState } from 'react';
import type { CoreClient } from './core/client.ts';
import { loadFailure, probeCore, SLUG_CHECK_INPUT, type CoreStatus } from './coreStatus.ts';

export function App({ core }: { core: Promise<CoreClient> }) {
  const [status, setStatus] = useState<CoreStatus>({ phase: 'loading' });

  useEffect(() => {
    let current = true;
    core.then(
      (client) => {
        if (current) setStatus(probeCore(client));
      },
      (reason: unknown) => {
        if (current) setStatus(loadFailure(reason));
      },
    );
    return () => {
      current = false;
    };
  }, [core]);

  return (
    <main className="shell">
      <section className="panel" aria-labelledby="product-name">
        <svg className="mark" viewBox="0 0 32 32" aria-hidden="true">
          <rect width="32" height="32" rx="8" />
          <path d="M9 9l7 14 7-14" />
        </svg>
        <h1 id="product-name">Vantu Folian</h1>
        <p className="tagline">A private workspace on this device.</p>
        <StatusLine status={status} />
      </section>
    </main>
  );
}

function StatusLine({ status }: { status: CoreStatus }) {
  switch (status.phase) {
    case 'loading':
      return (
        <p className="status" data-testid="core-status" data-state="loading" role="status">
          <span className="dot" aria-hidden="true" />
          Starting the local core…
        </p>
      );
    case 'failed':
      return (
        <p className="status" data-testid="core-status" data-state="failed" role="alert">
          <span className="dot" aria-hidden="true" />
          {status.message}
        </p>
      );
    case 'ready':
      return (
        <>
          <p className="status" data-testid="core-status" data-state="ready" role="status">
            <span className="dot" aria-hidden="true" />
            Local core ready{' '}
            <span className="version">
              version <span data-testid="core-version">{status.version}</span>
            </span>
          </p>
          <p className="check" data-testid="core-check">
            Slug of “{SLUG_CHECK_INPUT}”: <code data-testid="core-check-value">{status.slugCheck}</code>
          </p>
        </>
      );
  }
}
