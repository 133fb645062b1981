// The window's toasts: the newest three, each dismissed after its time (six
// seconds unless a toast asks for another) unless paused.

import type { Toast, ToastSink } from '../records/toast.ts';
import { TimedMessages } from './dismissTimers.ts';

export const TOAST_LIMIT = 3;
export const TOAST_MS = 6000;
/** A paused toast keeps at least this much of its time. */
export const TOAST_MIN_REMAINING = 800;

export interface ToastAction {
  label: string;
  run: () => void;
}

export interface ToastOptions {
  name?: string;
  undoTx?: string;
  action?: ToastAction;
  tone?: 'error';
  ms?: number;
}

export interface ShownToast {
  id: number;
  text: string;
  /** Only when `text` contains it. */
  name?: string;
  undoTx?: string;
  action?: ToastAction;
  tone?: 'error';
}

export class ToastStore extends TimedMessages<ShownToast> implements ToastSink {
  constructor() {
    super(TOAST_LIMIT, TOAST_MIN_REMAINING);
  }

  /** Shows a toast; answers its id. The oldest beyond three are dismissed. */
  toast(text: string, options: ToastOptions = {}): number {
    return this.add((id) => {
      const entry: ShownToast = { id, text };
      if (options.name !== undefined && options.name !== '' && text.includes(options.name)) entry.name = options.name;
      if (options.undoTx !== undefined) entry.undoTx = options.undoTx;
      if (options.action !== undefined) entry.action = options.action;
      if (options.tone !== undefined) entry.tone = options.tone;
      return entry;
    }, options.ms ?? TOAST_MS);
  }

  /** The write layer's toasts: an error tone for failures, Undo for its transaction. */
  show(toast: Toast): void {
    this.toast(toast.text, {
      ...(toast.name === undefined ? {} : { name: toast.name }),
      ...(toast.undo === undefined ? {} : { undoTx: toast.undo }),
      ...(toast.kind === 'error' ? { tone: 'error' as const } : {}),
    });
  }
}
