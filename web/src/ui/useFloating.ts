// Keeps a floating box placed beside its anchor (or at a point): recomputed
// on every resize of the box or the window and every scroll, once per frame.

import { useLayoutEffect, useState, type RefObject } from 'react';
import { placeFloating, type Align, type Placement, type Point } from './placement.ts';

export function useFloating(
  ref: RefObject<HTMLElement | null>,
  anchor: Element | null,
  point: Point | undefined,
  enabled = true,
  align: Align = 'start',
): Placement | null {
  const [placement, setPlacement] = useState<Placement | null>(null);

  useLayoutEffect(() => {
    const box = ref.current;
    if (box === null || !enabled) return;
    let frame = 0;
    const place = () => {
      frame = 0;
      // The layout size, not the drawn one: an entrance animation scales the
      // box for a moment, and a box measured then would overhang the edge.
      const next = placeFloating(
        { width: box.offsetWidth, height: box.scrollHeight },
        { width: window.innerWidth, height: window.innerHeight },
        anchor?.isConnected ? anchor.getBoundingClientRect() : null,
        point,
        align,
      );
      setPlacement((last) =>
        last?.x === next.x && last.y === next.y && last.maxHeight === next.maxHeight ? last : next,
      );
    };
    const schedule = () => {
      if (frame === 0) frame = requestAnimationFrame(place);
    };
    place();
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(schedule);
    observer?.observe(box);
    window.addEventListener('resize', schedule);
    window.addEventListener('scroll', schedule, true);
    return () => {
      if (frame !== 0) cancelAnimationFrame(frame);
      observer?.disconnect();
      window.removeEventListener('resize', schedule);
      window.removeEventListener('scroll', schedule, true);
    };
  }, [ref, anchor, point, enabled, align]);

  return placement;
}

/** True on a phone-sized window (at most 760 px wide), following changes. */
export function usePhone(): boolean {
  const query = '(max-width: 760px)';
  const [phone, setPhone] = useState(() => typeof matchMedia === 'function' && matchMedia(query).matches);
  useLayoutEffect(() => {
    if (typeof matchMedia !== 'function') return;
    const list = matchMedia(query);
    const update = () => {
      setPhone(list.matches);
    };
    update();
    list.addEventListener('change', update);
    return () => {
      list.removeEventListener('change', update);
    };
  }, []);
  return phone;
}
