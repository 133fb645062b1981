// The swipe wrapper for rows on phones: a right swipe, a left swipe and a long
// press, each only when its handler is given. The gesture code is loaded the
// first time the row is pressed.

import { useEffect, useRef, type ReactNode } from 'react';
import { TodoIcon } from '../row/TodoIcon.tsx';
import type { GestureBinding, GestureHandlers } from './swipeGesture.ts';
import './swipe.css';

export interface SwipeRowProps extends GestureHandlers {
  children: ReactNode;
}

export function SwipeRow({ children, right, left, longPress }: SwipeRowProps) {
  const root = useRef<HTMLDivElement>(null);
  const body = useRef<HTMLDivElement>(null);
  const handlers = useRef<GestureHandlers>({});
  const binding = useRef<GestureBinding | null>(null);
  const loading = useRef(false);

  useEffect(() => {
    handlers.current = {
      ...(right === undefined ? {} : { right }),
      ...(left === undefined ? {} : { left }),
      ...(longPress === undefined ? {} : { longPress }),
    };
  });

  useEffect(() => {
    const el = root.current;
    if (el === null) return;
    const first = (event: PointerEvent) => {
      if (loading.current) return;
      loading.current = true;
      void import('./swipeGesture.ts').then(({ bindSwipe }) => {
        if (root.current === null || body.current === null) return;
        el.removeEventListener('pointerdown', first);
        binding.current = bindSwipe(root.current, body.current, () => handlers.current);
        binding.current.press(event);
      });
    };
    el.addEventListener('pointerdown', first);
    return () => {
      el.removeEventListener('pointerdown', first);
      binding.current?.unbind();
      binding.current = null;
      loading.current = false;
    };
  }, []);

  return (
    <div ref={root} className="swipe">
      <div className="swipe-under" aria-hidden="true">
        <span className="swipe-done">
          <TodoIcon name="check" />
        </span>
        <span className="swipe-later">
          <TodoIcon name="clock" />
        </span>
      </div>
      <div ref={body} className="swipe-body">
        {children}
      </div>
    </div>
  );
}
