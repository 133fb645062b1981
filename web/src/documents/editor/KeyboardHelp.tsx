// The keyboard-help dialog that F1 opens anywhere in the workspace: the same
// searchable shortcut list as the note's formatting guide. While a note is
// open in the active pane, its format entries are buttons that run the
// command in that note's editor; otherwise they are listed like the rest.

import { useId, useRef } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import type { ServiceHost } from '../../shell/registry.ts';
import { KEYBOARD_HELP_EVENT } from '../../shell/workspaceKeys.ts';
import type { LayerStack } from '../../ui/layers.ts';
import { useModal } from '../../ui/useModal.ts';
import { ShortcutFinder } from './FormatGuide.tsx';
import type { FormatId } from './formatting.ts';

/** The note editor of the active pane, if a note is open there. */
export function activeEditor(doc: Document): HTMLElement | null {
  return doc.querySelector<HTMLElement>('[data-pane="1"] .note-editor');
}

export function KeyboardHelp({
  layers,
  close,
  run,
}: {
  layers: LayerStack | null;
  close: () => void;
  /** Runs a format command in the active pane's note; absent when no note is open there. */
  run?: ((id: FormatId) => void) | undefined;
}) {
  const dialog = useRef<HTMLDivElement>(null);
  const search = useRef<HTMLInputElement>(null);
  const id = useId();
  useModal(dialog, close, { layers, initialFocus: () => search.current });
  return (
    <div className="keyboard-help-backdrop">
      <div ref={dialog} className="keyboard-help" role="dialog" aria-modal="true" aria-labelledby={`${id}-title`}>
        <h2 id={`${id}-title`}>Keyboard shortcuts</h2>
        <ShortcutFinder searchRef={search} run={run} />
        <p className="format-guide-note">
          {run !== undefined
            ? 'Formatting applies to the note in the active pane.'
            : 'Open a note to run its formatting from here.'}
        </p>
      </div>
    </div>
  );
}

/**
 * The service behind F1: opens the dialog on the workspace's
 * `KEYBOARD_HELP_EVENT` in a root of its own. A format entry closes the
 * dialog first, so focus is back where it was, then runs in the note's editor,
 * which takes focus.
 */
export function startKeyboardHelp(host: ServiceHost): () => void {
  const doc = host.win.document;
  const holder = doc.createElement('div');
  doc.body.append(holder);
  const root = createRoot(holder);
  let open = false;
  const hide = () => {
    open = false;
    flushSync(() => {
      root.render(null);
    });
  };
  const show = () => {
    if (open || host.locked()) return;
    open = true;
    const editor = activeEditor(doc);
    const run =
      editor === null
        ? undefined
        : (format: FormatId) => {
            hide();
            editor.dispatchEvent(new CustomEvent('note-format', { detail: format }));
          };
    root.render(<KeyboardHelp layers={host.layers} close={hide} run={run} />);
  };
  host.win.addEventListener(KEYBOARD_HELP_EVENT, show);
  return () => {
    host.win.removeEventListener(KEYBOARD_HELP_EVENT, show);
    // Unmounting a root while React renders another is refused; after this task it is not.
    setTimeout(() => {
      root.unmount();
      holder.remove();
    }, 0);
  };
}
