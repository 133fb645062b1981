// The view navigation column: the five views with their counts, the "New
// project" field, the active and paused projects, the collapsible done
// projects and the places. Up and Down move between entries; Left and Right
// collapse and expand "Done projects".

import { useRef, useState, type KeyboardEvent, type PointerEvent as ReactPointerEvent } from 'react';
import type { ViewCount } from '../todosData.ts';
import {
  contextView,
  FIXED_VIEWS,
  fixedView,
  NAV_MAX,
  NAV_MIN,
  VIEW_ICONS,
  viewHash,
  type ContextRecord,
  type NavContexts,
  type NavMode,
} from '../todosModel.ts';
import { ColourDot, ViewIcon } from './ViewIcon.tsx';

export const CREATE_FAILED = 'Could not create the project';

export interface ViewsNavProps {
  readonly current: string;
  readonly counts: ReadonlyMap<string, ViewCount>;
  readonly contexts: NavContexts;
  readonly doneOpen: boolean;
  readonly onDoneOpen: (open: boolean) => void;
  readonly mode: NavMode;
  readonly width: number;
  readonly onWidth: (width: number) => void;
  /** Goes to an entry's view (and closes a floating column). */
  readonly onPick: (hash: string) => void;
  /** Creates a project; answers the error message, or null when it was made. */
  readonly onCreate: (title: string) => Promise<string | null>;
  /** Whether the "New project" field is open, and its switch. */
  readonly creating: boolean;
  readonly onCreating: (open: boolean) => void;
}

function CountBadge({ count, danger }: { count: ViewCount | undefined; danger?: boolean }) {
  if (count === undefined || count.count === 0) return null;
  return <span className={danger === true && count.overdue ? 'todos-count danger' : 'todos-count'}>{count.count}</span>;
}

function Entry({
  href,
  current,
  label,
  icon,
  count,
  danger,
  dim,
  onPick,
  viewKey,
}: {
  /** The view's key; a drop on the entry is offered to the view. */
  viewKey: string;
  href: string;
  current: boolean;
  label: string;
  icon: React.ReactNode;
  count?: ViewCount | undefined;
  danger?: boolean;
  dim?: boolean;
  onPick: (hash: string) => void;
}) {
  return (
    <a
      href={href}
      className={dim === true ? 'todos-nav-entry dim' : 'todos-nav-entry'}
      data-nav-entry=""
      data-drop="todos.nav"
      data-drop-key={`nav:${viewKey}`}
      aria-current={current ? 'page' : undefined}
      {...(dim === true ? { 'data-tooltip': 'Paused' } : {})}
      onClick={(e) => {
        e.preventDefault();
        onPick(href);
      }}
    >
      {icon}
      <span className="todos-nav-label">{label}</span>
      <CountBadge count={count} {...(danger === undefined ? {} : { danger })} />
    </a>
  );
}

function NewProjectField({
  onCreate,
  onClose,
}: {
  onCreate: (title: string) => Promise<string | null>;
  onClose: () => void;
}) {
  const [error, setError] = useState('');
  const busy = useRef(false);
  return (
    <div className="todos-nav-new">
      <input
        // The field exists only while the owner asked for it, so it takes focus at once.
        autoFocus
        aria-label="Project name"
        placeholder="Project name"
        onKeyDown={(e) => {
          if (e.key === 'Escape') {
            e.preventDefault();
            e.stopPropagation();
            onClose();
            return;
          }
          if (e.key !== 'Enter' || busy.current) return;
          e.preventDefault();
          const title = e.currentTarget.value.trim();
          if (title === '') {
            onClose();
            return;
          }
          busy.current = true;
          void onCreate(title).then((message) => {
            busy.current = false;
            if (message !== null) setError(message || CREATE_FAILED);
          });
        }}
        onBlur={(e) => {
          if (e.currentTarget.value.trim() === '' && !busy.current) onClose();
        }}
      />
      {error === '' ? null : (
        <p className="todos-nav-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}

/** Moves focus to the previous or next entry of the column. */
function stepFocus(root: HTMLElement, from: Element, by: 1 | -1): void {
  const entries = [...root.querySelectorAll<HTMLElement>('[data-nav-entry]')];
  const at = entries.indexOf(from as HTMLElement);
  const next = entries[at < 0 ? 0 : Math.min(entries.length - 1, Math.max(0, at + by))];
  next?.focus();
}

export function ViewsNav(props: ViewsNavProps) {
  const { current, counts, contexts, doneOpen, onDoneOpen, mode, width, onWidth, onPick } = props;
  const root = useRef<HTMLElement>(null);

  const onKeyDown = (e: KeyboardEvent<HTMLElement>) => {
    if (e.altKey || e.ctrlKey || e.metaKey || root.current === null) return;
    const target = e.target as HTMLElement;
    if (target.tagName === 'INPUT') return;
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      stepFocus(root.current, target, e.key === 'ArrowDown' ? 1 : -1);
    } else if ((e.key === 'ArrowLeft' || e.key === 'ArrowRight') && target.dataset.doneToggle !== undefined) {
      e.preventDefault();
      onDoneOpen(e.key === 'ArrowRight');
    }
  };

  const contextEntry = (record: ContextRecord, dim = false) => {
    const view = contextView(record);
    return (
      <li key={record.id}>
        <Entry
          viewKey={view.key}
          href={viewHash(view)}
          current={current === view.key}
          label={record.title}
          icon={<ColourDot colour={record.color} />}
          count={counts.get(view.key)}
          dim={dim}
          onPick={onPick}
        />
      </li>
    );
  };

  const startResize = (e: ReactPointerEvent<HTMLDivElement>) => {
    e.preventDefault();
    const startX = e.clientX;
    const startWidth = width;
    const handle = e.currentTarget;
    handle.setPointerCapture(e.pointerId);
    const move = (ev: PointerEvent) => {
      onWidth(Math.min(NAV_MAX, Math.max(NAV_MIN, startWidth + ev.clientX - startX)));
    };
    const up = () => {
      handle.removeEventListener('pointermove', move);
      handle.removeEventListener('pointerup', up);
    };
    handle.addEventListener('pointermove', move);
    handle.addEventListener('pointerup', up);
  };

  return (
    <nav
      ref={root}
      className={`todos-nav ${mode}`}
      aria-label="Views"
      style={{ width: `${String(width)}px` }}
      onKeyDown={onKeyDown}
      data-todos-nav=""
    >
      <ul className="todos-nav-list">
        {FIXED_VIEWS.map((kind) => (
          <li key={kind}>
            <Entry
              viewKey={kind}
              href={viewHash(fixedView(kind))}
              current={current === kind}
              label={fixedView(kind).label}
              icon={<ViewIcon name={VIEW_ICONS[kind]} />}
              count={kind === 'done' ? undefined : counts.get(kind)}
              danger={kind === 'today'}
              onPick={onPick}
            />
          </li>
        ))}
      </ul>
      <div className="todos-nav-heading">
        <span>Projects</span>
        <button
          type="button"
          className="todos-nav-add"
          data-nav-entry=""
          data-tooltip="New project"
          data-tooltip-kbd="c"
          aria-label="New project"
          onClick={() => {
            props.onCreating(true);
          }}
        >
          +
        </button>
      </div>
      {props.creating ? (
        <NewProjectField
          onCreate={props.onCreate}
          onClose={() => {
            props.onCreating(false);
          }}
        />
      ) : null}
      <ul className="todos-nav-list">
        {contexts.active.map((p) => contextEntry(p))}
        {contexts.paused.map((p) => contextEntry(p, true))}
      </ul>
      {contexts.done.length === 0 ? null : (
        <>
          <button
            type="button"
            className="todos-nav-toggle"
            data-nav-entry=""
            data-done-toggle=""
            aria-expanded={doneOpen}
            onClick={() => {
              onDoneOpen(!doneOpen);
            }}
          >
            <ViewIcon name={doneOpen ? 'chevron-down' : 'chevron-right'} />
            <span className="todos-nav-label">Done projects</span>
            <span className="todos-count">{contexts.done.length}</span>
          </button>
          {doneOpen ? <ul className="todos-nav-list">{contexts.done.map((p) => contextEntry(p))}</ul> : null}
        </>
      )}
      {contexts.places.length === 0 ? null : (
        <>
          <div className="todos-nav-heading">
            <span>Places</span>
          </div>
          <ul className="todos-nav-list">{contexts.places.map((p) => contextEntry(p))}</ul>
        </>
      )}
      {mode === 'docked' ? (
        <div
          className="todos-nav-resize"
          role="separator"
          aria-orientation="vertical"
          aria-label="Resize views"
          aria-valuemin={NAV_MIN}
          aria-valuemax={NAV_MAX}
          aria-valuenow={width}
          tabIndex={0}
          onPointerDown={startResize}
          onKeyDown={(e) => {
            if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
            e.preventDefault();
            e.stopPropagation();
            onWidth(Math.min(NAV_MAX, Math.max(NAV_MIN, width + (e.key === 'ArrowRight' ? 16 : -16))));
          }}
        />
      ) : null}
    </nav>
  );
}
