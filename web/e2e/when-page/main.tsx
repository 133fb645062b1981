// A page built only for the When picker's browser tests: the real window and
// workspace with the build's features, a probe that writes through the
// workspace, and a stand-in page at #/people with a todo's "When…" button,
// an inline picker as a todo sheet holds it, a person's "Add reminder…"
// button and its Reminders section.

import type { Feature, ServiceHost } from '../../src/shell/registry.ts';
import { mountWorkspace } from '../mountWorkspace.tsx';

export interface WhenProbe {
  dispatch: ServiceHost['dispatch'];
  record(id: string): unknown;
  /** Shows the stand-in page for these records. */
  show(todo: string, person: string): void;
}

declare global {
  interface Window {
    whenProbe?: WhenProbe;
    shown?: { todo: string; person: string };
  }
}

const probe: Feature = {
  id: 'probe',
  name: 'Probe',
  icon: 'compass',
  register(registry) {
    registry.page('people', () => import('./Harness.tsx'));
    registry.service('probe', (host) => {
      window.whenProbe = {
        dispatch: (op, args, options) => host.dispatch(op, args, options),
        record: (id) => {
          const answer = host.core.call({ cmd: 'record.get', id });
          return answer.ok ? (answer as { value?: unknown }).value : null;
        },
        show: (todo, person) => {
          window.shown = { todo, person };
          window.dispatchEvent(new Event('harness'));
        },
      };
      return () => {
        delete window.whenProbe;
      };
    });
  },
};

await mountWorkspace(probe);
