// The "Todos" section of a record's page: the todos that name the record
// (as project, context, about or one of the people), open ones first, the
// done ones behind "Show done", at most five rows until "Show all", a link to
// the Todos view of a project or place, and a quick-add field whose todos
// start out naming the record. Rows are the Todos page's own; the rows keep
// one tab stop, walked with j and k, opened with Enter and ticked with d.

import { useId, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type KeyboardEvent } from 'react';
import type { RegistryRecord } from '../../../shell/registry.ts';
import { useWorkspace } from '../../../shell/workspaceContext.ts';
import { isMac } from '../../../ui/keys.ts';
import { isTyping, rowKeyOf } from '../pageKeys.ts';
import { QuickAdd } from '../quickAdd/QuickAdd.tsx';
import { TodoRow } from '../row/TodoRow.tsx';
import { TodoCache } from '../todosData.ts';
import { readRelated, SECTION_LIMIT, shownRows } from './sectionModel.ts';
import './todosSection.css';

interface Props {
  record: RegistryRecord;
}

export default function TodosSection({ record }: Props) {
  const space = useWorkspace();
  const core = space.coreClient;
  const view = useSyncExternalStore(space.subscribe, space.getSnapshot);
  const { today } = useSyncExternalStore(space.now.subscribe, space.now.getSnapshot);
  const headingId = useId();
  const related = useMemo(
    () => readRelated(core, record.id, today),
    // The records stand for the core's state.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [core, record.id, today, view.records],
  );
  const [showDone, setShowDone] = useState(false);
  const [showAll, setShowAll] = useState(false);
  const shown = related === null ? { ids: [], total: 0 } : shownRows(related, showDone, showAll);

  // The todos of the rows drawn, read once per state.
  const [todos] = useState(() => new TodoCache(core));
  todos.sync(view.records, today);
  todos.prefetch(shown.ids);

  // The row in the tab order; when it leaves the list (ticked, moved away)
  // the one now at its place takes over, and focus follows when it was there.
  const listRef = useRef<HTMLDivElement>(null);
  const [active, setActive] = useState<{ id: string; index: number } | null>(null);
  const activeIndex = active === null ? -1 : shown.ids.indexOf(active.id);
  const tabbable =
    activeIndex >= 0 ? active?.id : shown.ids[Math.min(active?.index ?? 0, Math.max(0, shown.ids.length - 1))];
  const wantFocus = useRef(false);
  useLayoutEffect(() => {
    if (!wantFocus.current || tabbable === undefined) return;
    const rows = listRef.current?.querySelectorAll<HTMLElement>('[data-todo]') ?? [];
    const el = [...rows].find((row) => row.dataset.todo === tabbable);
    if (el === undefined) return;
    wantFocus.current = false;
    el.focus();
  });

  if (related === null) return null;
  const focusAt = (index: number) => {
    const id = shown.ids[index];
    if (id === undefined) return;
    wantFocus.current = true;
    setActive({ id, index });
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.defaultPrevented || isTyping(event.target)) return;
    const row = event.target instanceof HTMLElement ? event.target : null;
    const id = row?.dataset.todo;
    // Keys on the row itself; its controls and its open editor keep theirs.
    if (row === null || id === undefined || row.dataset.state === 'open') return;
    const at = shown.ids.indexOf(id);
    switch (rowKeyOf(event, isMac())) {
      case 'next':
        focusAt(at + 1);
        break;
      case 'previous':
        focusAt(at - 1);
        break;
      case 'open':
        row.click();
        break;
      case 'toggle':
        // A todo that leaves the list hands the focus on to the row after it.
        wantFocus.current = true;
        setActive({ id, index: at });
        void space.write.dispatch('todo.toggle', { id, at: space.now.getSnapshot().now });
        break;
      default:
        return;
    }
    event.preventDefault();
  };

  const open = related.count;
  return (
    <section className="todos-section" aria-labelledby={headingId}>
      <header className="todos-section-head">
        <h2 id={headingId} className="todos-section-label">
          Todos <span className="todos-section-count">{open}</span>
        </h2>
        {related.view === null ? null : (
          <a
            className="todos-section-open"
            href={related.view}
            onClick={(event) => {
              event.preventDefault();
              if (related.view !== null) void space.go(related.view);
            }}
          >
            Open in Todos ›
          </a>
        )}
      </header>
      {open === 0 && !showDone ? <p className="todos-section-empty">No open todos.</p> : null}
      {shown.ids.length === 0 ? null : (
        <div
          ref={listRef}
          className="todos-section-rows"
          role="group"
          aria-label="Related todos"
          onKeyDown={onKeyDown}
          onFocus={(event) => {
            const id = (event.target as HTMLElement).dataset.todo;
            if (id !== undefined && id !== active?.id) setActive({ id, index: shown.ids.indexOf(id) });
          }}
        >
          {shown.ids.map((id) => {
            const todo = todos.get(id);
            return todo === undefined ? null : (
              <TodoRow key={id} todo={todo} active={tabbable === id} showContext={todo.context !== record.id} />
            );
          })}
        </div>
      )}
      {shown.total > SECTION_LIMIT || related.done > 0 ? (
        <div className="todos-section-toggles">
          {shown.total > SECTION_LIMIT ? (
            <button
              type="button"
              className="link-button"
              onClick={() => {
                setShowAll(!showAll);
              }}
            >
              {showAll ? 'Show fewer' : `Show all ${String(shown.total)}`}
            </button>
          ) : null}
          {related.done > 0 ? (
            <button
              type="button"
              className="link-button"
              onClick={() => {
                setShowDone(!showDone);
              }}
            >
              {showDone ? 'Hide done' : `Show done ${String(related.done)}`}
            </button>
          ) : null}
        </div>
      ) : null}
      <QuickAdd defaults={related.defaults} placeholder={related.placeholder} />
    </section>
  );
}
