// The one open picker of a window. Opening replaces the open picker and, unless
// the caller handles typing itself, collects the characters typed before the
// picker's field takes focus, so that quick typing is not lost.

import type { ReactNode } from 'react';
import type { DateRequest } from './DatePicker.tsx';
import type { OptionsRequest } from './OptionsPicker.tsx';
import type { Align, Point } from './placement.ts';

/** Requests of the kinds whose contents their features bring. */
export interface OtherPickerRequest {
  kind: 'folder' | 'relation' | 'when' | 'reminder';
  label?: string;
  /** Where the picker goes without an anchor; the window's upper middle when absent. */
  point?: Point;
  /** Line the picker up with the anchor's right edge instead of its left. */
  align?: Align;
  /** Presses inside elements matching this selector leave the picker open. */
  keepOnPressIn?: string;
  /** Draws the picker's contents when the host has no view of its own for the kind. */
  render?: (props: { initialQuery: string; close: () => void }) => ReactNode;
  [key: string]: unknown;
}

export type PickerRequest = DateRequest | OptionsRequest | OtherPickerRequest;

export interface OpenPicker {
  id: number;
  request: PickerRequest;
  anchor: HTMLElement | null;
  /** Where focus goes back to: the anchor, else what had focus on opening. */
  returnTo: HTMLElement | null;
}

function activeElement(): HTMLElement | null {
  if (typeof document === 'undefined') return null;
  const active = document.activeElement;
  return active instanceof HTMLElement && active !== document.body ? active : null;
}

export class PickerStore {
  private open: OpenPicker | null = null;
  private readonly listeners = new Set<() => void>();
  private counter = 0;
  private typed = '';
  private stopCollecting: (() => void) | null = null;

  constructor(private readonly target: Pick<Document, 'addEventListener' | 'removeEventListener'> = document) {}

  readonly current = (): OpenPicker | null => this.open;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  openPicker(request: PickerRequest, anchor: HTMLElement | null = null, options: { ownTyping?: boolean } = {}): void {
    this.stop();
    this.typed = '';
    const focused = this.open?.returnTo ?? activeElement();
    this.open = { id: ++this.counter, request, anchor, returnTo: anchor ?? focused };
    if (!options.ownTyping) this.collect();
    this.changed();
  }

  /** Closes the picker; focus returns to its anchor (else where it was) unless `refocus` is false. */
  closePicker(refocus = true): void {
    const open = this.open;
    if (open === null) return;
    this.stop();
    this.open = null;
    this.changed();
    if (refocus && open.returnTo?.isConnected) open.returnTo.focus();
  }

  /** The text typed since opening; collecting stops, as the field now has focus. */
  takeQuery(): string {
    this.stop();
    const typed = this.typed;
    this.typed = '';
    return typed;
  }

  private collect(): void {
    const onKey = (event: KeyboardEvent) => {
      if (event.ctrlKey || event.metaKey || event.altKey || event.isComposing) return;
      if (event.key === 'Backspace') this.typed = this.typed.slice(0, -1);
      else if (/^.$/su.test(event.key)) this.typed += event.key;
      else return;
      event.preventDefault();
    };
    this.target.addEventListener('keydown', onKey, true);
    this.stopCollecting = () => {
      this.target.removeEventListener('keydown', onKey, true);
    };
  }

  private stop(): void {
    this.stopCollecting?.();
    this.stopCollecting = null;
  }

  private changed(): void {
    for (const listener of [...this.listeners]) listener();
  }
}
