// A page built only for the browser tests: the real window and workspace over
// the real core and storage, with the build's features and one extra feature that registers what the
// product's own pages will: a page that proposes a payment through the write
// layer and opens sheets, a sheet with a "More" menu and a field, and a page
// whose module fails to load the first time it is asked for.

import type { Feature } from '../../src/shell/registry.ts';
import { useWorkspace } from '../../src/shell/workspaceContext.ts';
import { SheetFrame, type SheetProps } from '../../src/ui/SheetHost.tsx';
import { mountWorkspace } from '../mountWorkspace.tsx';

function ProbePage() {
  const space = useWorkspace();
  return (
    <div className="documents">
      <header className="pane-head">
        <h1>Probe</h1>
      </header>
      <button
        type="button"
        onClick={() =>
          void space.write.dispatch('proposal.create', {
            summary: 'Shop payment',
            line: { date: '2026-12-01', amount: 1250, payee: 'Shop', reference: 'SI00 12' },
          })
        }
      >
        Propose a payment
      </button>
      <button
        type="button"
        onClick={() => {
          space.sheets.open('probe', { id: 'one' });
        }}
      >
        Open the probe sheet
      </button>
      <button
        type="button"
        onClick={() => {
          space.sheets.open('travel-plan');
        }}
      >
        Open a sheet nobody registered
      </button>
      <button
        type="button"
        onClick={() => {
          // Stands for an editor whose draft cannot be saved.
          space.flusher.addHook(() => Promise.reject(new Error('An edit could not be saved. Return to your draft.')));
        }}
      >
        Keep an unsaved draft
      </button>
    </div>
  );
}

function ProbeSheet({ args, close }: SheetProps) {
  const space = useWorkspace();
  return (
    <SheetFrame
      title={`Probe ${args.id ?? ''}`}
      onClose={close}
      onMore={(anchor) => {
        space.overlays.menus.openMenu(anchor, [
          {
            id: 'two',
            label: 'Open sheet two',
            run: () => {
              space.sheets.open('probe', { id: 'two' });
            },
          },
        ]);
      }}
    >
      <label>
        Name <input defaultValue="" />
      </label>
    </SheetFrame>
  );
}

function PlanPage() {
  return <h1>Plan arrived</h1>;
}

let planLoads = 0;
const probe: Feature = {
  id: 'probe',
  name: 'Probe',
  icon: 'compass',
  register(registry) {
    registry.navEntry({ key: 'probe', label: 'Probe', icon: 'compass', href: '#/time', order: 20 });
    registry.page('time', () => Promise.resolve({ default: ProbePage }));
    registry.page('plan', () => {
      planLoads += 1;
      return planLoads === 1 ? Promise.reject(new Error('module gone')) : Promise.resolve({ default: PlanPage });
    });
    registry.sheet('probe', () => Promise.resolve({ default: ProbeSheet }));
  },
};

await mountWorkspace(probe);
