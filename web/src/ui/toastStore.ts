// The window's toasts: the newest three, each dismissed after its time unless
// paused. React-free and observable; timers are the platform's own, so tests
// drive them with fake timers.

import type { Toast, ToastSink } from '../records/toast.ts';
import { DismissTimers } from './dismissTimers.ts';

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

export class ToastStore implements ToastSink {
  private shown: readonly ShownToast[] = [];
  private readonly timers = new DismissTimers(TOAST_MIN_REMAINING, (id) => {
    this.dismiss(id);
  });
  private readonly listeners = new Set<() => void>();
  private nextId = 1;

  /** The toasts shown, oldest first; a new array after every change. */
  readonly list = (): readonly ShownToast[] => this.shown;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  /** Shows a toast; answers its id. The oldest beyond three are dismissed. */
  toast(text: string, options: ToastOptions = {}): number {
    const id = this.nextId++;
    const entry: ShownToast = { id, text };
    if (options.name !== undefined && options.name !== '' && text.includes(options.name)) entry.name = options.name;
    if (options.undoTx !== undefined) entry.undoTx = options.undoTx;
    if (options.action !== undefined) entry.action = options.action;
    if (options.tone !== undefined) entry.tone = options.tone;
    const kept = [...this.shown, entry];
    for (const dropped of kept.splice(0, Math.max(0, kept.length - TOAST_LIMIT))) this.timers.stop(dropped.id);
    this.shown = kept;
    this.timers.start(id, options.ms ?? TOAST_MS);
    this.changed();
    return id;
  }

  /** The write layer's toasts: an error tone for failures, Undo for its transaction. */
  show(toast: Toast): void {
    this.toast(toast.text, {
      ...(toast.name === undefined ? {} : { name: toast.name }),
      ...(toast.undo === undefined ? {} : { undoTx: toast.undo }),
      ...(toast.kind === 'error' ? { tone: 'error' as const } : {}),
    });
  }

  dismiss(id: number): void {
    if (!this.shown.some((t) => t.id === id)) return;
    this.timers.stop(id);
    this.shown = this.shown.filter((t) => t.id !== id);
    this.changed();
  }

  /** Stops the toast's timer, keeping what is left of its time (at least 800 ms). */
  pause(id: number): void {
    this.timers.pause(id);
  }

  /** Restarts a paused toast's timer with its remaining time. */
  resume(id: number): void {
    this.timers.resume(id);
  }

  private changed(): void {
    for (const listener of [...this.listeners]) listener();
  }
}
