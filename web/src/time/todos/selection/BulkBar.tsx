// The bulk bar, shown while rows are selected: a floating bar at the bottom
// centre of the list, or on phones a top toolbar with "Cancel", the count, the
// first action and "More actions".

import type { MouseEvent } from 'react';
import { ViewIcon } from '../nav/ViewIcon.tsx';
import { barCount, hiddenTip, type BulkAction } from './bulkActions.ts';
import './bulkBar.css';

export interface BarAction {
  readonly action: BulkAction;
  /** Why the action is unavailable for this selection; null when it runs. */
  readonly disabled: string | null;
}

interface Props {
  count: number;
  hidden: number;
  /** The actions that are not dangerous, at most four on the bar. */
  actions: readonly BarAction[];
  phone: boolean;
  onRun: (action: BulkAction, anchor: HTMLElement) => void;
  onMore: (anchor: HTMLElement) => void;
  onClear: () => void;
}

function ActionButton({ entry, onRun }: { entry: BarAction; onRun: Props['onRun'] }) {
  const { action, disabled } = entry;
  return (
    <button
      type="button"
      className="bulk-action"
      aria-disabled={disabled === null ? undefined : true}
      data-tooltip={disabled ?? undefined}
      data-tooltip-kbd={disabled === null ? action.kbd : undefined}
      onClick={(event: MouseEvent<HTMLButtonElement>) => {
        if (disabled === null) onRun(action, event.currentTarget);
      }}
    >
      {action.label}
    </button>
  );
}

export function BulkBar({ count, hidden, actions, phone, onRun, onMore, onClear }: Props) {
  const more = (
    <button
      type="button"
      className="bulk-more"
      aria-haspopup="menu"
      onClick={(event) => {
        onMore(event.currentTarget);
      }}
    >
      {phone ? <ViewIcon name="more" /> : null}
      <span className={phone ? 'visually-hidden' : undefined}>More actions</span>
    </button>
  );
  const countText = (
    <span className="bulk-count" data-tooltip={hidden > 0 && count <= 1000 ? hiddenTip(hidden) : undefined}>
      {barCount(count, hidden)}
    </span>
  );
  if (phone) {
    const [first] = actions;
    return (
      <div className="bulk-bar phone" role="toolbar" aria-label="Selection">
        <button type="button" className="bulk-cancel" onClick={onClear}>
          Cancel
        </button>
        {countText}
        {first === undefined ? null : <ActionButton entry={first} onRun={onRun} />}
        {more}
      </div>
    );
  }
  return (
    <div className="bulk-bar" role="toolbar" aria-label="Selection">
      {countText}
      <button
        type="button"
        className="icon-button bulk-clear"
        aria-label="Clear selection"
        data-tooltip="Clear selection · Esc"
        onClick={onClear}
      >
        <ViewIcon name="close" />
      </button>
      <span className="bulk-sep" aria-hidden="true" />
      {actions.slice(0, 4).map((entry) => (
        <ActionButton key={entry.action.key} entry={entry} onRun={onRun} />
      ))}
      {more}
    </div>
  );
}
