// The When popover's contents: a compact When picker on the todo's current
// When whose changes are applied at once. It closes when the picker is done,
// on Mod+Enter, and when the todo disappears; the picker host closes it on
// Escape and outside presses and returns the focus.

import { useEffect, useRef, useSyncExternalStore, type KeyboardEvent } from 'react';
import { useWorkspace } from '../../shell/workspaceContext.ts';
import { usePhone } from '../../ui/useFloating.ts';
import { applyWhen } from './applyWhen.ts';
import { WhenPicker } from './WhenPicker.tsx';
import { todoView, whenOfView, type WhenMode } from './whenModel.ts';

interface Props {
  id: string;
  mode: WhenMode;
  initialQuery: string;
  close: () => void;
}

export default function WhenPopover({ id, mode, initialQuery, close }: Props) {
  const space = useWorkspace();
  const core = space.coreClient;
  useSyncExternalStore(space.subscribe, space.getSnapshot);
  const { today } = useSyncExternalStore(space.now.subscribe, space.now.getSnapshot);
  const phone = usePhone();
  const ref = useRef<HTMLDivElement>(null);
  const view = todoView(core, id, today);
  const gone = view === null;

  useEffect(() => {
    if (gone) close();
  }, [gone, close]);

  useEffect(() => {
    // On phones the sheet takes the focus, so no keyboard slides up unasked.
    if (phone) ref.current?.closest<HTMLElement>('.picker')?.focus();
  }, [phone]);

  if (view === null) return null;
  const onKey = (event: KeyboardEvent) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      close();
    }
  };
  return (
    <div ref={ref} onKeyDown={onKey}>
      <WhenPicker
        when={whenOfView(core, view)}
        todo={{ id, text: view.text }}
        compact
        mode={mode}
        initialText={initialQuery}
        autoFocus={!phone}
        onChange={(next) => {
          void applyWhen(view, next, {
            core,
            dispatch: (op, args, options) => space.write.dispatch(op, args, options),
          });
        }}
        onDone={close}
      />
    </div>
  );
}
