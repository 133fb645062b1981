// The toast stack: a polite status region at the bottom of the window. A
// toast's Undo is enabled only while its transaction is the top of the undo
// stack; hovering or focusing a toast holds its timer.

import { useSyncExternalStore } from 'react';
import type { UndoStack } from '../records/undoStack.ts';
import { pauseWhileHeld } from './dismissTimers.ts';
import { Icon } from './Icon.tsx';
import { modHint } from './keys.ts';
import type { ShownToast, ToastStore } from './toastStore.ts';

interface Props {
  store: ToastStore;
  stack: UndoStack;
  /** Undoes back to the transaction (the write layer's `undo(txId)`). */
  onUndo: (txId: string) => void;
}

function Text({ toast }: { toast: ShownToast }) {
  if (toast.name === undefined) return <span className="toast-text">{toast.text}</span>;
  const at = toast.text.indexOf(toast.name);
  return (
    <span className="toast-text">
      {toast.text.slice(0, at)}
      <strong>{toast.name}</strong>
      {toast.text.slice(at + toast.name.length)}
    </span>
  );
}

export function ToastHost({ store, stack, onUndo }: Props) {
  const toasts = useSyncExternalStore(store.subscribe, store.list);
  useSyncExternalStore(
    (listener) => stack.subscribe(listener),
    () => stack.snapshot,
  );

  return (
    <div className="toast-stack" role="status" aria-live="polite">
      {toasts.map((toast) => {
        const undoTx = toast.undoTx;
        const action = toast.action;
        return (
          <div key={toast.id} className="toast" data-tone={toast.tone} {...pauseWhileHeld(store, toast.id)}>
            <Text toast={toast} />
            {undoTx === undefined ? null : (
              <button
                type="button"
                className="toast-button"
                aria-keyshortcuts="Control+Z Meta+Z"
                disabled={!stack.isTop(undoTx)}
                onClick={() => {
                  store.dismiss(toast.id);
                  onUndo(undoTx);
                }}
              >
                Undo
                <kbd aria-hidden="true">{modHint('Z')}</kbd>
              </button>
            )}
            {action === undefined ? null : (
              <button
                type="button"
                className="toast-button"
                onClick={() => {
                  store.dismiss(toast.id);
                  action.run();
                }}
              >
                {action.label}
              </button>
            )}
            <button
              type="button"
              className="toast-dismiss"
              aria-label="Dismiss"
              title="Dismiss"
              onClick={() => {
                store.dismiss(toast.id);
              }}
            >
              <Icon name="close" />
            </button>
          </div>
        );
      })}
    </div>
  );
}
