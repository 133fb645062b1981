// The board card: check box, text, a meta line (context, day, reminder,
// deadline, note mark, people as initials) and "More", or a selection box
// while a selection exists. e edits the text in place; a click opens the todo.

import { memo, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import type { Point } from '../../../ui/placement.ts';
import { DateMarks } from './DateMarks.tsx';
import { CheckBox } from './CheckBox.tsx';
import { TodoIcon } from './TodoIcon.tsx';
import { openRowMenu } from './rowMenu.ts';
import { RowText } from './TodoRow.tsx';
import { useTodoEnv } from './todoEnv.ts';
import { useTodoFacts, type TodoFacts } from './todoFacts.ts';
import { initialsOf, joinLabel, STATUS_LABELS, statusOf, type TodoView } from './todoView.ts';
import './todoRow.css';

/** How long a completed card flashes. */
export const FLASH_MS = 600;
/** People shown as initials before "+" and the number of the others. */
export const CARD_PEOPLE = 3;

export interface TodoCardProps {
  todo: TodoView;
  /** Opens the card menu at the "More" button or where the card was right-clicked; the row's own menu when absent. */
  onMenu?: (todo: TodoView, anchor: HTMLElement | Point) => void;
  /** While a selection exists: whether this card is in it, and how to toggle it. */
  selection?: { selected: boolean; toggle: () => void };
  /** What a click does; opens the todo's sheet when absent. */
  onOpen?: (todo: TodoView) => void;
  /** The board's active card: the one in the tab order. */
  active?: boolean;
}

/** The card's label for assistive technology. */
export function cardLabel(todo: TodoView, facts: Pick<TodoFacts, 'labels' | 'context' | 'hasNote'>): string {
  return joinLabel([
    todo.text,
    STATUS_LABELS[statusOf(todo)],
    facts.labels.day,
    facts.context?.short,
    facts.hasNote && 'has a note',
  ]);
}

function TodoCardView({ todo, onMenu, selection, onOpen, active }: TodoCardProps) {
  const { env, today, now, version } = useTodoEnv();
  const facts = useTodoFacts(env.core, todo, today, version);
  const done = statusOf(todo) === 'done';
  const [flash, setFlash] = useState(false);
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(todo.text);
  const card = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!flash) return;
    const timer = window.setTimeout(() => {
      setFlash(false);
    }, FLASH_MS);
    return () => {
      window.clearTimeout(timer);
    };
  }, [flash]);

  useEffect(() => {
    if (editing) field.current?.select();
  }, [editing]);

  const check = () => {
    if (!done) setFlash(true);
    void env.dispatch('todo.status', { id: todo.id, status: done ? 'todo' : 'done', at: env.now() });
  };

  const open = () => {
    if (onOpen !== undefined) onOpen(todo);
    else env.openSheet('todo', todo.slug);
  };

  const finishEdit = (save: boolean) => {
    setEditing(false);
    card.current?.focus();
    const text = draft.trim();
    if (save && text !== '' && text !== todo.text)
      void env.dispatch('todo.edit', { id: todo.id, text }, { quiet: true });
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === 'e' && !event.altKey && !event.ctrlKey && !event.metaKey) {
      event.preventDefault();
      setDraft(todo.text);
      setEditing(true);
    } else if (event.key === 'Enter') {
      event.preventDefault();
      open();
    }
  };

  const { labels, context } = facts;
  const shownPeople = facts.people.slice(0, CARD_PEOPLE);
  const others = facts.people.length - shownPeople.length;
  const reminderText =
    labels.reminderAt === null
      ? ''
      : labels.reminderAt.slice(0, 10) === todo.day
        ? labels.reminderTime
        : `${labels.reminderDate} ${labels.reminderTime}`;
  const hasMeta =
    context !== null ||
    labels.day !== '' ||
    reminderText !== '' ||
    labels.deadline !== '' ||
    facts.hasNote ||
    facts.people.length > 0;

  return (
    <div
      ref={card}
      className="todo-card"
      role="article"
      aria-label={cardLabel(todo, facts)}
      data-todo={todo.id}
      data-done={done ? '' : undefined}
      data-selected={selection?.selected === true ? '' : undefined}
      data-flash={flash ? '' : undefined}
      tabIndex={active === false ? -1 : 0}
      onKeyDown={onKeyDown}
      onClick={(event) => {
        if ((event.target as HTMLElement).closest('a, button, input')) return;
        open();
      }}
      onContextMenu={(event) => {
        if (onMenu === undefined || editing) return;
        event.preventDefault();
        onMenu(todo, { x: event.clientX, y: event.clientY });
      }}
    >
      <div className="card-top">
        <CheckBox checked={done} onToggle={check} label={`${done ? 'Reopen' : 'Done'}: ${todo.text}`} />
        {editing ? (
          <input
            ref={field}
            className="card-edit"
            aria-label="Todo"
            value={draft}
            onChange={(event) => {
              setDraft(event.target.value);
            }}
            onClick={(event) => {
              event.stopPropagation();
            }}
            onBlur={() => {
              finishEdit(true);
            }}
            onKeyDown={(event) => {
              if (event.key === 'Enter') {
                event.preventDefault();
                finishEdit(true);
              } else if (event.key === 'Escape') {
                event.preventDefault();
                event.stopPropagation();
                finishEdit(false);
              }
            }}
          />
        ) : (
          <span className="card-text">
            <RowText env={env} text={todo.text} />
          </span>
        )}
        {selection !== undefined ? (
          <input
            type="checkbox"
            className="card-select"
            aria-label="Select"
            checked={selection.selected}
            tabIndex={-1}
            onChange={selection.toggle}
            onClick={(event) => {
              event.stopPropagation();
            }}
          />
        ) : (
          <button
            type="button"
            className="todo-more"
            aria-label="More"
            tabIndex={-1}
            onClick={(event) => {
              event.stopPropagation();
              if (onMenu !== undefined) onMenu(todo, event.currentTarget);
              else
                openRowMenu(env, todo, facts.outside, event.currentTarget, () => {
                  setDraft(todo.text);
                  setEditing(true);
                });
            }}
          >
            <TodoIcon name="more" />
          </button>
        )}
      </div>
      {hasMeta ? (
        <div className="card-meta">
          {context !== null ? (
            <span className="todo-context">
              <span className="todo-dot" data-colour={todo.contextColor} aria-hidden="true" />
              {context.short}
            </span>
          ) : null}
          <DateMarks todo={todo} labels={labels} reminder={reminderText} today={today} now={now} />
          {facts.hasNote ? (
            <span className="todo-note-mark">
              <TodoIcon name="note" />
              <span className="visually-hidden">has a note</span>
            </span>
          ) : null}
          {facts.people.length > 0 ? (
            <span className="card-people">
              {shownPeople.map((p) => (
                <span key={p.id} className="card-initials" data-tooltip={p.title}>
                  {initialsOf(p.title)}
                </span>
              ))}
              {others > 0 ? <span className="card-more-people">{`+${String(others)}`}</span> : null}
            </span>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}

export const TodoCard = memo(TodoCardView);
