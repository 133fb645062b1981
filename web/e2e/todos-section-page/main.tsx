// A page built only for the browser tests of the record sections: the real
// window and workspace with the build's features, a page (at
// #/design-system?record=<id>) that draws the sections the registry holds for
// that record in their order, as a record page does, and a probe that hands
// the test the write layer.

import { lazy, Suspense, useSyncExternalStore, type ComponentType, type LazyExoticComponent } from 'react';
import type { PageProps } from '../../src/shell/FirstPane.tsx';
import type { Feature, Registry, RegistryRecord, SectionDef } from '../../src/shell/registry.ts';
import { useWorkspace } from '../../src/shell/workspaceContext.ts';
import { recordOf } from '../../src/time/todos/row/todoEnv.ts';
import { mountWorkspace } from '../mountWorkspace.tsx';

export interface SectionProbe {
  dispatch: (op: string, args: Record<string, unknown>) => Promise<unknown>;
}

declare global {
  interface Window {
    sectionProbe?: SectionProbe;
  }
}

let registry: Registry | null = null;

type SectionComponent = ComponentType<{ record: RegistryRecord }>;
const loaded = new Map<SectionDef, LazyExoticComponent<SectionComponent>>();
function componentOf(section: SectionDef): LazyExoticComponent<SectionComponent> {
  let component = loaded.get(section);
  if (component === undefined) {
    component = lazy(section.load as () => Promise<{ default: SectionComponent }>);
    loaded.set(section, component);
  }
  return component;
}

function SectionsCheck({ query }: PageProps) {
  const space = useWorkspace();
  useSyncExternalStore(space.subscribe, space.getSnapshot);
  const found = recordOf(space.coreClient, query.get('record') ?? '');
  if (found === null || registry === null) return <p>No record.</p>;
  const record = { id: found.id, type: found.type };
  return (
    <div style={{ padding: 16, display: 'grid', gap: 24, overflow: 'auto', height: '100%', boxSizing: 'border-box' }}>
      <h1>{found.title}</h1>
      {registry.sectionsFor(record, null).map((section) => {
        const Section = componentOf(section);
        return (
          <Suspense key={section.key} fallback={null}>
            <div data-section={section.key}>
              <Section record={record} />
            </div>
          </Suspense>
        );
      })}
    </div>
  );
}

const check: Feature = {
  id: 'sectionscheck',
  name: 'Sections check',
  icon: 'compass',
  register(reg) {
    registry = reg;
    reg.page('design-system', () => Promise.resolve({ default: SectionsCheck }));
    reg.service('probe', (host) => {
      window.sectionProbe = { dispatch: (op, args) => host.dispatch(op, args) };
      return () => {
        delete window.sectionProbe;
      };
    });
  },
};

await mountWorkspace(check);
