// A page built only for the reminder browser tests: the real window and
// workspace with the build's features, and a probe service that hands the
// test the write layer, the clock and the record reader of the open vault.

import type { Feature, ServiceHost } from '../../src/shell/registry.ts';
import { showTestBanner } from '../../src/time/reminders/notify.ts';
import { mountWorkspace } from '../mountWorkspace.tsx';

export interface Probe {
  dispatch: ServiceHost['dispatch'];
  now(): string;
  record(id: string): unknown;
  testBanner(label: string): Promise<void>;
}

declare global {
  interface Window {
    probe?: Probe;
  }
}

const probe: Feature = {
  id: 'probe',
  name: 'Probe',
  icon: 'compass',
  register(registry) {
    registry.service('probe', (host) => {
      window.probe = {
        dispatch: (op, args, options) => host.dispatch(op, args, options),
        now: () => host.now(),
        record: (id) => {
          const answer = host.core.call({ cmd: 'record.get', id });
          return answer.ok ? (answer as { value?: unknown }).value : null;
        },
        testBanner: (label) => showTestBanner(label, false),
      };
      return () => {
        delete window.probe;
      };
    });
  },
};

await mountWorkspace(probe);
