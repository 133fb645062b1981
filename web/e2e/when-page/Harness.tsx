// The stand-in page: what rows, the todo sheet and a person's page will hold.

import { useEffect, useState, useSyncExternalStore } from 'react';
import { useWorkspace } from '../../src/shell/workspaceContext.ts';
import { applyWhen } from '../../src/time/when/applyWhen.ts';
import { addReminder } from '../../src/time/when/reminderPopover.ts';
import RemindersSection from '../../src/time/when/RemindersSection.tsx';
import { openWhenPopover } from '../../src/time/when/whenPopover.ts';
import { WhenPicker } from '../../src/time/when/WhenPicker.tsx';
import { todoView, whenOfView } from '../../src/time/when/whenModel.ts';

export default function Harness() {
  const space = useWorkspace();
  useSyncExternalStore(space.subscribe, space.getSnapshot);
  const { today } = useSyncExternalStore(space.now.subscribe, space.now.getSnapshot);
  const [shown, setShown] = useState(window.shown);
  useEffect(() => {
    const update = () => {
      setShown(window.shown);
    };
    window.addEventListener('harness', update);
    return () => {
      window.removeEventListener('harness', update);
    };
  }, []);
  if (shown === undefined) return <h1 data-page-title="">Nothing yet</h1>;
  const view = todoView(space.coreClient, shown.todo, today);
  return (
    <div className="harness" style={{ display: 'grid', gap: 16, padding: 16, maxWidth: 420 }}>
      <h1 data-page-title="" tabIndex={-1}>
        Stand-in page
      </h1>
      {view === null ? null : (
        <>
          <button
            type="button"
            onClick={(event) => {
              openWhenPopover(view.id, event.currentTarget);
            }}
          >
            When… {view.text}
          </button>
          <section aria-label="Todo sheet">
            <WhenPicker
              when={whenOfView(space.coreClient, view)}
              todo={{ id: view.id, text: view.text }}
              onChange={(next) => {
                void applyWhen(view, next, {
                  core: space.coreClient,
                  dispatch: (op, args, options) => space.write.dispatch(op, args, options),
                });
              }}
            />
          </section>
        </>
      )}
      <button
        type="button"
        onClick={(event) => {
          addReminder(shown.person, event.currentTarget);
        }}
      >
        Add reminder…
      </button>
      <RemindersSection record={{ id: shown.person }} />
    </div>
  );
}
