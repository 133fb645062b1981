// The todo row: check box, text, status, context, day, reminder, deadline,
// agent mark, note mark and the "more" button; a click expands it into the
// inline editor (text, notes and the field strip) on the lifted layer.

import {
  lazy,
  memo,
  Suspense,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type MouseEvent,
} from 'react';
import { InlineMarkdown } from '../../../documents/Markdown.tsx';
import { modHeld } from '../../../ui/keys.ts';
import type { Point } from '../../../ui/placement.ts';
import { DateMarks } from './DateMarks.tsx';
import { CheckBox } from './CheckBox.tsx';
import { TodoIcon } from './TodoIcon.tsx';
import { openRowMenu, openSnoozeMenu } from './rowMenu.ts';
import { SwipeRow } from '../swipe/SwipeRow.tsx';
import { usePhone } from '../../../ui/useFloating.ts';
import { inField, moveRowFocus } from './rowFocus.ts';
import { saveEditor, type EditorDraft } from './rowEditor.ts';
import { useTodoEnv, type TodoEnv } from './todoEnv.ts';
import { useTodoFacts, type TodoFacts } from './todoFacts.ts';
import { rowState, STATUS_LABELS, statusOf, type TodoView } from './todoView.ts';
import './todoRow.css';

const FieldStrip = lazy(() => import('./FieldStrip.tsx'));

/** How long a completed row shows its check before the list changes. */
export const CHECK_HOLD_MS = 600;

export interface TodoRowProps {
  todo: TodoView;
  /** Show the context link; default yes. */
  showContext?: boolean;
  /** Show the status of a doing or waiting todo; default yes. */
  showStatus?: boolean;
  /** The list's active row: the one in the tab order. */
  active?: boolean;
  /** Handles the context menu (right click, long press); the row's own menu when absent. */
  onMenu?: (todo: TodoView, at: HTMLElement | Point) => void;
  /**
   * On phones the row takes swipes: right toggles done, left opens the snooze
   * menu, a long press the menu. False leaves the long press to the page (to
   * drag by it); "off" turns swipes off altogether.
   */
  swipe?: boolean | 'off';
  /** Expanded when it becomes true (the todo the address names). */
  open?: boolean;
  /** Called when the expanded row collapses. */
  onCollapse?: () => void;
  /** While a selection exists: whether this row is in it. */
  selected?: boolean;
  /** While a selection exists: toggles the row in it (the row then shows a selection box). */
  onSelect?: (id: string) => void;
  /** What a long press does on phones instead of opening the menu. */
  onLongPress?: (todo: TodoView) => void;
}

/** Runs `todo.toggle` at the interface's now; a completion first shows its check for 600 ms. */
export function useCheck(env: TodoEnv, todo: TodoView): { checked: boolean; toggle: () => void } {
  const [holding, setHolding] = useState(false);
  const done = statusOf(todo) === 'done';
  const toggle = () => {
    if (holding) return;
    const run = () => env.dispatch('todo.toggle', { id: todo.id, at: env.now() });
    if (done) {
      void run();
      return;
    }
    setHolding(true);
    window.setTimeout(() => {
      void run().finally(() => {
        setHolding(false);
      });
    }, CHECK_HOLD_MS);
  };
  return { checked: done || holding, toggle };
}

function RowMeta({
  todo,
  facts,
  showContext,
  showStatus,
  today,
  now,
  env,
}: {
  todo: TodoView;
  facts: TodoFacts;
  showContext: boolean;
  showStatus: boolean;
  today: string;
  now: string;
  env: TodoEnv;
}) {
  const status = statusOf(todo);
  const { labels, context } = facts;
  return (
    <>
      {showStatus && (status === 'doing' || status === 'waiting') ? (
        <span className="todo-status" data-status={status}>
          <TodoIcon name={status} />
          {STATUS_LABELS[status]}
        </span>
      ) : null}
      {showContext && context !== null ? (
        <a
          className="todo-context"
          href={context.href}
          data-row-control=""
          tabIndex={-1}
          onClick={(event) => {
            event.preventDefault();
            event.stopPropagation();
            env.go(context.href);
          }}
        >
          <span className="todo-dot" data-colour={todo.contextColor} aria-hidden="true" />
          {context.short}
        </a>
      ) : null}
      <DateMarks
        todo={todo}
        labels={labels}
        reminder={status !== 'done' && labels.reminderAt !== null ? labels.reminderTime : ''}
        today={today}
        now={now}
      />
      {todo.accept === false && todo.reminder !== undefined ? (
        <span className="todo-agent">by claude · reminder waits</span>
      ) : null}
      {facts.hasNote ? (
        <button
          type="button"
          className="todo-note-mark"
          data-row-control=""
          tabIndex={-1}
          onClick={(event) => {
            event.stopPropagation();
            env.openSheet('todo', todo.slug);
          }}
        >
          <TodoIcon name="note" />
          <span className="visually-hidden">has a note</span>
        </button>
      ) : null}
    </>
  );
}

/** Keeps the start of a long text visible; puts the caret at the end when it fits. */
function placeCaret(input: HTMLInputElement): void {
  const end = input.value.length;
  if (input.scrollWidth <= input.clientWidth) input.setSelectionRange(end, end);
  else {
    input.setSelectionRange(0, 0);
    input.scrollLeft = 0;
  }
}

function bodyText(env: TodoEnv, facts: TodoFacts): string {
  if (!facts.hasNote || facts.record === null) return '';
  const body = env.core.bodyGet(facts.record.id);
  return body.ok ? (body.value.text ?? '') : '';
}

interface EditorProps {
  todo: TodoView;
  facts: TodoFacts;
  env: TodoEnv;
  today: string;
  /** Saves and closes; `restoreFocus` when focus was inside. */
  onCollapse: () => void;
  draftRef: { current: EditorDraft | null };
}

function RowEditor({ todo, facts, env, today, onCollapse, draftRef }: EditorProps) {
  const notes = useMemo(() => bodyText(env, facts), [env, facts]);
  const [text, setText] = useState(todo.text);
  const [noteText, setNoteText] = useState(notes);
  const input = useRef<HTMLInputElement>(null);
  const area = useRef<HTMLTextAreaElement>(null);
  useLayoutEffect(() => {
    draftRef.current = { id: todo.id, text: todo.text, notes, draftText: text, draftNotes: noteText };
  });

  useLayoutEffect(() => {
    const field = input.current;
    if (field === null) return;
    field.focus();
    placeCaret(field);
  }, []);

  useLayoutEffect(() => {
    const el = area.current;
    if (el === null) return;
    el.style.height = 'auto';
    el.style.height = `${String(el.scrollHeight)}px`;
  }, [noteText]);

  const keys = (event: KeyboardEvent) => {
    if (event.key === 'Escape' || (event.key === 'Enter' && modHeld(event))) {
      event.preventDefault();
      event.stopPropagation();
      onCollapse();
    }
  };

  return (
    <div
      className="todo-editor"
      onKeyDown={keys}
      onClick={(event) => {
        event.stopPropagation();
      }}
    >
      <input
        ref={input}
        className="todo-editor-text"
        aria-label="Todo"
        value={text}
        onChange={(event) => {
          setText(event.target.value);
        }}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && !modHeld(event)) {
            event.preventDefault();
            onCollapse();
          }
        }}
      />
      <textarea
        ref={area}
        className="todo-editor-notes"
        aria-label="Notes"
        placeholder="Notes"
        rows={1}
        value={noteText}
        onChange={(event) => {
          setNoteText(event.target.value);
        }}
      />
      <Suspense fallback={<div className="field-strip" />}>
        <FieldStrip todo={todo} facts={facts} env={env} today={today} />
      </Suspense>
    </div>
  );
}

function TodoRowView({
  todo,
  showContext = true,
  showStatus = true,
  active,
  onMenu,
  swipe = true,
  open = false,
  onCollapse,
  selected,
  onSelect,
  onLongPress,
}: TodoRowProps) {
  const phone = usePhone();
  const { env, today, now, version } = useTodoEnv();
  const facts = useTodoFacts(env.core, todo, today, version);
  const { checked, toggle } = useCheck(env, todo);
  const [expanded, setExpanded] = useState(open);
  const [openFor, setOpenFor] = useState(open);
  if (openFor !== open) {
    setOpenFor(open);
    if (open) setExpanded(true);
  }
  // The owner's collapse is reported to the list.
  const collapsed = useRef(onCollapse);
  const leaving = useRef(false);
  useLayoutEffect(() => {
    collapsed.current = onCollapse;
  });
  const row = useRef<HTMLDivElement>(null);
  const draft = useRef<EditorDraft | null>(null);
  const slot = useMemo(() => env.overlays.layers.slot(), [env]);

  const collapse = useMemo(
    () => async (viaLayer: boolean) => {
      const el = row.current;
      const hadFocus = el !== null && el.contains(document.activeElement) && document.activeElement !== el;
      const current = draft.current;
      draft.current = null;
      if (!viaLayer) slot.close();
      // Leaving, the row only saves: it is going away, or (in a development
      // build's second mount) about to take its layer again.
      if (!leaving.current) {
        setExpanded(false);
        collapsed.current?.();
      }
      if (hadFocus) el.focus();
      if (current === null) return;
      const outcome = await saveEditor(env, current);
      if (outcome.failed !== null) env.overlays.toasts.toast(outcome.message, { tone: 'error' });
    },
    [env, slot],
  );

  // While expanded: the lifted layer (Escape closes it) and the save before a lock or a close.
  useEffect(() => {
    if (!expanded) return;
    slot.open('lifted', () => void collapse(true));
    const unhook = env.addFlushHook(async () => {
      const current = draft.current;
      if (current === null) return;
      const outcome = await saveEditor(env, current);
      if (outcome.failed !== null) throw new Error(outcome.failed);
      draft.current = { ...current, text: current.draftText.trim() || current.text, notes: current.draftNotes };
    });
    return () => {
      unhook();
    };
  }, [expanded, env, slot, collapse]);

  useEffect(() => {
    leaving.current = false;
    return () => {
      leaving.current = true;
      slot.release();
    };
  }, [slot]);

  const expand = () => {
    if (!expanded) setExpanded(true);
  };

  const openMenu = (at: HTMLElement | Point) => {
    openRowMenu(env, todo, facts.outside, at, expand);
  };

  const onClick = (event: MouseEvent) => {
    const target = event.target as HTMLElement;
    if (target.closest('a, button, input, textarea, select, [contenteditable="true"]')) return;
    expand();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (expanded || inField(event.target)) return;
    if (
      (event.key === 'ArrowLeft' || event.key === 'ArrowRight') &&
      !event.altKey &&
      !event.ctrlKey &&
      !event.metaKey &&
      !event.shiftKey
    ) {
      if (moveRowFocus(event.currentTarget, event.target as Element, event.key)) event.preventDefault();
      return;
    }
    if (event.target !== event.currentTarget) return;
    if (event.key === 'e' && !event.altKey && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();
      expand();
    } else if (event.key === 'Backspace' && modHeld(event) && !facts.outside) {
      event.preventDefault();
      void env.remove(todo.id, todo.text);
    }
  };

  const state = rowState(todo, today, expanded);
  const rowElement = (
    <div
      ref={row}
      className="todo-row"
      data-state={state}
      data-active={active === true ? '' : undefined}
      data-selected={selected === true ? '' : undefined}
      data-todo={todo.id}
      tabIndex={active === false ? -1 : 0}
      role="group"
      aria-label={todo.text}
      onClick={onClick}
      onKeyDown={onKeyDown}
      onContextMenu={(event) => {
        event.preventDefault();
        const point = { x: event.clientX, y: event.clientY };
        if (onMenu !== undefined) onMenu(todo, point);
        else openMenu(point);
      }}
    >
      <div className="todo-row-line">
        {onSelect === undefined ? null : (
          <input
            type="checkbox"
            className="row-select"
            aria-label={`Select ${todo.text}`}
            checked={selected === true}
            tabIndex={-1}
            data-row-control=""
            onChange={() => {
              onSelect(todo.id);
            }}
            onClick={(event) => {
              event.stopPropagation();
            }}
          />
        )}
        <CheckBox
          checked={checked}
          onToggle={toggle}
          label={statusOf(todo) === 'done' ? 'Reopen' : 'Done'}
          rowControl
        />
        {expanded ? null : (
          <>
            <span className="todo-text">
              <RowText env={env} text={todo.text} />
            </span>
            <span className="todo-meta">
              <RowMeta
                todo={todo}
                facts={facts}
                showContext={showContext}
                showStatus={showStatus}
                today={today}
                now={now}
                env={env}
              />
            </span>
          </>
        )}
        {expanded ? (
          <RowEditor
            todo={todo}
            facts={facts}
            env={env}
            today={today}
            onCollapse={() => void collapse(false)}
            draftRef={draft}
          />
        ) : null}
        <button
          type="button"
          className="todo-more"
          aria-label="More"
          data-row-control=""
          tabIndex={-1}
          onClick={(event) => {
            event.stopPropagation();
            if (onMenu !== undefined) onMenu(todo, event.currentTarget);
            else openMenu(event.currentTarget);
          }}
        >
          <TodoIcon name="more" />
        </button>
      </div>
    </div>
  );
  if (!phone || swipe === 'off' || expanded) return rowElement;
  const menuAt = (at: Point) => {
    if (onLongPress !== undefined) onLongPress(todo);
    else if (onMenu !== undefined) onMenu(todo, at);
    else openMenu(at);
  };
  return (
    <SwipeRow
      right={toggle}
      left={() => {
        if (row.current !== null) openSnoozeMenu(env, todo, row.current);
      }}
      {...(swipe ? { longPress: menuAt } : {})}
    >
      {rowElement}
    </SwipeRow>
  );
}

/** The text as inline markdown, read through the core. */
export function RowText({ env, text }: { env: TodoEnv; text: string }) {
  const nodes = useMemo(() => {
    const answer = env.core.mdInline(text);
    return answer.ok ? answer.value : null;
  }, [env, text]);
  if (nodes === null) return text;
  return (
    <InlineMarkdown
      nodes={nodes}
      compact
      onNavigate={(href) => {
        env.go(href);
      }}
    />
  );
}

export const TodoRow = memo(TodoRowView);
