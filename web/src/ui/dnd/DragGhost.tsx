// The ghost of a drag: a plate that follows the pointer (a row's title, or a
// card-sized plate held at its grab offset), two stacked plates and a badge
// when several items move, a tag with the drop's label or refusal, and the
// insertion line. Draws only from the engine's state; never takes the pointer.

import { useSyncExternalStore, type CSSProperties, type ReactElement } from 'react';
import type { DragEngine } from './engine.ts';
import { TOUCH_LIFT, type DragState } from './model.ts';
import './dnd.css';

const PHONE_WIDTH = 600;

function ghostPoint(state: DragState, phone: boolean): { x: number; y: number } | null {
  const at = state.returning ?? state.pointer;
  if (at === null) return null;
  if (state.card !== null) return { x: at.x - state.card.dx, y: at.y - state.card.dy };
  if (state.touch && state.returning === null) {
    return { x: at.x - TOUCH_LIFT.x, y: at.y - (phone ? TOUCH_LIFT.phoneY : TOUCH_LIFT.y) };
  }
  return { x: at.x + 12, y: at.y + 8 };
}

export function DragGhost({ engine }: { engine: DragEngine }): ReactElement | null {
  const state = useSyncExternalStore(engine.subscribe, engine.state, engine.state);
  if (!state.live || state.mode !== 'move') return null;
  const phone = typeof window !== 'undefined' && window.innerWidth < PHONE_WIDTH;
  const at = state.overSource && state.returning === null ? null : ghostPoint(state, phone);
  const several = state.ids.length > 1;
  const plateStyle: CSSProperties = state.card === null ? {} : { width: state.card.width, height: state.card.height };
  const tag = state.refusal !== '' ? `⊘ ${state.refusal}` : state.label;
  return (
    <div className="dnd-layer" aria-hidden="true">
      {at === null ? null : (
        <div
          className="dnd-ghost"
          data-dnd-ghost=""
          data-returning={state.returning === null ? undefined : ''}
          style={{ transform: `translate(${String(at.x)}px, ${String(at.y)}px)` }}
        >
          {several ? <div className="dnd-plate dnd-stack dnd-stack-2" style={plateStyle} /> : null}
          {several ? <div className="dnd-plate dnd-stack dnd-stack-1" style={plateStyle} /> : null}
          <div className={state.card === null ? 'dnd-plate' : 'dnd-plate dnd-card'} style={plateStyle}>
            <span className="dnd-title">{state.title}</span>
          </div>
          {several ? <span className="dnd-badge">{state.what}</span> : null}
          {tag !== '' && state.returning === null ? (
            <span className="dnd-tag" data-refused={state.refusal === '' ? undefined : ''}>
              {tag}
            </span>
          ) : null}
        </div>
      )}
      {state.line === null ? null : (
        <div
          className="dnd-line"
          style={{
            transform: `translate(${String(state.line.x + state.line.inset)}px, ${String(state.line.y)}px)`,
            width: Math.max(0, state.line.width - state.line.inset),
          }}
        />
      )}
    </div>
  );
}
