// A view a feature registered (a page, a page's sidebar), loaded the first
// time it is shown. Nothing is shown while it loads; a failed load offers to
// try again, and the page reloads by itself once that is safe (the new build
// may have replaced it).

import { useEffect, useState, useSyncExternalStore, type ReactNode } from 'react';
import { LazyModule } from './lazy.ts';
import type { ModuleLoader } from './registry.ts';

export function EmptyState({ title, text, children }: { title: string; text: string; children?: ReactNode }) {
  return (
    <div className="empty-state">
      <h1>{title}</h1>
      <p>{text}</p>
      {children}
    </div>
  );
}

export function LazyView({
  loader,
  props,
  onFailure,
}: {
  loader: ModuleLoader;
  props: object;
  onFailure: (error: unknown) => void;
}) {
  const [module, setModule] = useState(() => new LazyModule(loader, onFailure));
  const state = useSyncExternalStore(module.subscribe, module.getSnapshot);
  useEffect(() => {
    module.request();
  }, [module]);
  if (state.status === 'failed') {
    return (
      <EmptyState title="This page couldn’t load" text="Part of the app could not be loaded.">
        <button
          type="button"
          className="button-link"
          onClick={() => {
            setModule(new LazyModule(loader, onFailure));
          }}
        >
          Try again
        </button>
      </EmptyState>
    );
  }
  if (state.status !== 'ready') return null;
  const View = state.module as (props: object) => ReactNode;
  return <View {...props} />;
}
