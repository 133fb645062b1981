// The pointer side of the swipe wrapper, loaded the first time a row is
// pressed: it tracks one primary pointer, moves the row with the finger,
// marks the armed side, calls the handlers and swallows the clicks a swipe,
// a scroll or a long press leave behind.

import { LONG_PRESS_MS, SwipeTracker, type Side } from './swipeModel.ts';

export interface GestureHandlers {
  right?: () => void;
  left?: () => void;
  longPress?: (at: { x: number; y: number }) => void;
}

export interface GestureBinding {
  /** Feeds the press that loaded this module. */
  press(event: PointerEvent): void;
  unbind(): void;
}

function inField(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('input, textarea, select, [contenteditable="true"]') !== null;
}

export function bindSwipe(
  root: HTMLElement,
  body: HTMLElement,
  handlers: () => GestureHandlers,
  now: () => number = () => performance.now(),
): GestureBinding {
  const has = handlers();
  const tracker = new SwipeTracker({
    right: has.right !== undefined,
    left: has.left !== undefined,
    longPress: has.longPress !== undefined,
  });
  let pointer: number | null = null;
  let timer: number | null = null;
  let start = { x: 0, y: 0 };

  const show = () => {
    body.style.transform = tracker.offset === 0 ? '' : `translateX(${String(tracker.offset)}px)`;
    const armed = tracker.armed;
    if (armed === null) delete root.dataset.armed;
    else root.dataset.armed = armed;
    if (tracker.phase === 'swiping') root.dataset.swiping = '';
    else delete root.dataset.swiping;
  };
  const stopTimer = () => {
    if (timer !== null) window.clearTimeout(timer);
    timer = null;
  };

  const press = (event: PointerEvent) => {
    if (!event.isPrimary || event.button !== 0 || inField(event.target)) return;
    if (!tracker.press(event.clientX, event.clientY, now())) return;
    pointer = event.pointerId;
    start = { x: event.clientX, y: event.clientY };
    if (handlers().longPress !== undefined)
      timer = window.setTimeout(() => {
        timer = null;
        if (!tracker.longPressDue(now())) return;
        tracker.longPressed();
        pointer = null;
        show();
        handlers().longPress?.(start);
      }, LONG_PRESS_MS);
  };
  const move = (event: PointerEvent) => {
    if (event.pointerId !== pointer) return;
    tracker.move(event.clientX, event.clientY, now());
    if (tracker.phase !== 'pressed') stopTimer();
    show();
  };
  const up = (event: PointerEvent) => {
    if (event.pointerId !== pointer) return;
    pointer = null;
    stopTimer();
    const action: Side | null = tracker.release(now());
    show();
    if (action === 'right') handlers().right?.();
    else if (action === 'left') handlers().left?.();
  };
  const cancel = (event: PointerEvent) => {
    if (event.pointerId !== pointer) return;
    pointer = null;
    stopTimer();
    tracker.cancel(now());
    show();
  };
  const click = (event: MouseEvent) => {
    if (!tracker.swallowClick(now())) return;
    event.preventDefault();
    event.stopPropagation();
  };
  const menu = (event: Event) => {
    if (handlers().longPress !== undefined) event.preventDefault();
  };

  root.addEventListener('pointerdown', press);
  window.addEventListener('pointermove', move);
  window.addEventListener('pointerup', up);
  window.addEventListener('pointercancel', cancel);
  root.addEventListener('click', click, true);
  root.addEventListener('contextmenu', menu);
  return {
    press,
    unbind: () => {
      stopTimer();
      root.removeEventListener('pointerdown', press);
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      window.removeEventListener('pointercancel', cancel);
      root.removeEventListener('click', click, true);
      root.removeEventListener('contextmenu', menu);
    },
  };
}
