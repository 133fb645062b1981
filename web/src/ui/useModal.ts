// Focus handling shared by modal dialogs: focus moves into the dialog when it
// opens, Tab and Shift+Tab cycle inside it, Escape and a pointer press outside
// dismiss it, and focus returns to where it was when the dialog closes. While
// a passphrase prompt is shown, every other dialog leaves Escape, outside
// presses and focus to the prompt.

import { useEffect, useRef, type RefObject } from 'react';
import type { LayerKind, LayerStack } from './layers.ts';
import { standsBack } from './standBack.ts';

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export function focusables(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE));
}

export interface ModalOptions {
  /** Registers a layer of this stack while open; closing it from the stack dismisses. */
  layers?: LayerStack | null;
  /** The layer's kind; "dialog" when absent. */
  kind?: LayerKind;
  /** The element focused on opening; the first focusable one when absent or null. */
  initialFocus?: (root: HTMLElement) => HTMLElement | null;
  /** Focus that moves outside the dialog is pulled back to it. */
  holdFocus?: boolean;
}

/**
 * `onDismiss` runs on Escape or a pointer press outside `ref`; pass null while
 * the dialog must not be dismissed (a restore is running).
 */
export function useModal(
  ref: RefObject<HTMLElement | null>,
  onDismiss: (() => void) | null,
  options: ModalOptions = {},
): void {
  const dismiss = useRef(onDismiss);
  useEffect(() => {
    dismiss.current = onDismiss;
  });
  const { layers = null, kind = 'dialog', holdFocus = false } = options;
  const initialFocus = useRef(options.initialFocus);

  useEffect(() => {
    const root = ref.current;
    if (root === null) return;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    (initialFocus.current?.(root) ?? focusables(root)[0] ?? root).focus();
    const unregister = layers?.register(kind, () => dismiss.current?.());

    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        if (standsBack(root)) return;
        event.preventDefault();
        event.stopPropagation();
        dismiss.current?.();
        return;
      }
      if (event.key !== 'Tab') return;
      const items = focusables(root);
      if (items.length === 0) {
        event.preventDefault();
        return;
      }
      const first = items[0];
      const last = items[items.length - 1];
      if (first === undefined || last === undefined) return;
      const active = document.activeElement;
      if (event.shiftKey && (active === first || !root.contains(active))) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && (active === last || !root.contains(active))) {
        event.preventDefault();
        first.focus();
      }
    };
    const onPointer = (event: PointerEvent) => {
      if (standsBack(root)) return;
      if (event.target instanceof Node && !root.contains(event.target)) dismiss.current?.();
    };
    const onFocusIn = (event: FocusEvent) => {
      if (!holdFocus || standsBack(root)) return;
      if (event.target instanceof Node && !root.contains(event.target)) (focusables(root)[0] ?? root).focus();
    };
    root.addEventListener('keydown', onKey);
    document.addEventListener('pointerdown', onPointer, true);
    document.addEventListener('focusin', onFocusIn);
    return () => {
      unregister?.();
      root.removeEventListener('keydown', onKey);
      document.removeEventListener('pointerdown', onPointer, true);
      document.removeEventListener('focusin', onFocusIn);
      if (before?.isConnected) before.focus();
    };
  }, [ref, layers, kind, holdFocus]);
}
