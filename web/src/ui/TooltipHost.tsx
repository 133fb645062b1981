// Tooltips for any element carrying `data-tooltip` (and optionally
// `data-tooltip-kbd`, a key hint, and `data-tooltip-side="end"` to show it
// beside the element rather than under it): shown 500 ms after the pointer enters or
// focus arrives, at once when another closed less than 300 ms before; closed
// by leaving, blurring or pressing. Not on devices without hover.

import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { placeTooltip, type Point, type TooltipSide } from './placement.ts';

export const TOOLTIP_DELAY = 500;
export const TOOLTIP_WARM = 300;

interface Shown {
  element: Element;
  text: string;
  kbd: string | null;
}

function tooltipOf(target: EventTarget | null): Element | null {
  return target instanceof Element ? target.closest('[data-tooltip]') : null;
}

function sideOf(element: Element): TooltipSide {
  return element.closest('[data-tooltip-side]')?.getAttribute('data-tooltip-side') === 'end' ? 'end' : 'block';
}

export function TooltipHost() {
  const [shown, setShown] = useState<Shown | null>(null);
  const [at, setAt] = useState<Point | null>(null);
  const ref = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (typeof matchMedia === 'function' && matchMedia('(hover: none)').matches) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    let current: Element | null = null;
    let closedAt = -Infinity;
    const hide = () => {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      if (current !== null) closedAt = Date.now();
      current = null;
      setShown(null);
    };
    const enter = (event: Event) => {
      const element = tooltipOf(event.target);
      if (element === null || element === current) return;
      hide();
      current = element;
      const show = () => {
        timer = null;
        const text = element.getAttribute('data-tooltip') ?? '';
        if (text !== '' && element.isConnected) {
          setShown({ element, text, kbd: element.getAttribute('data-tooltip-kbd') });
        }
      };
      if (Date.now() - closedAt < TOOLTIP_WARM) show();
      else timer = setTimeout(show, TOOLTIP_DELAY);
    };
    const leave = (event: Event) => {
      if (current === null) return;
      const next = (event as FocusEvent | PointerEvent).relatedTarget;
      if (next instanceof Node && current.contains(next)) return;
      if (tooltipOf(event.target) === current) hide();
    };
    document.addEventListener('pointerover', enter);
    document.addEventListener('focusin', enter);
    document.addEventListener('pointerout', leave);
    document.addEventListener('focusout', leave);
    document.addEventListener('pointerdown', hide, true);
    return () => {
      if (timer !== null) clearTimeout(timer);
      document.removeEventListener('pointerover', enter);
      document.removeEventListener('focusin', enter);
      document.removeEventListener('pointerout', leave);
      document.removeEventListener('focusout', leave);
      document.removeEventListener('pointerdown', hide, true);
    };
  }, []);

  useLayoutEffect(() => {
    const tip = ref.current;
    if (shown === null || tip === null) {
      setAt(null);
      return;
    }
    setAt(
      placeTooltip(
        { width: tip.offsetWidth, height: tip.offsetHeight },
        { width: window.innerWidth, height: window.innerHeight },
        shown.element.getBoundingClientRect(),
        sideOf(shown.element),
      ),
    );
  }, [shown]);

  if (shown === null) return null;
  return (
    <div
      ref={ref}
      className="tooltip"
      role="tooltip"
      style={{ left: at?.x ?? 0, top: at?.y ?? 0, visibility: at === null ? 'hidden' : undefined }}
    >
      {shown.text}
      {shown.kbd === null ? null : <kbd>{shown.kbd}</kbd>}
    </div>
  );
}
