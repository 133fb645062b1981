// The quick-add field: every change is read by the core's quick-entry parser;
// what it recognised is highlighted behind the text and listed as chips under
// it. Enter adds the todo (or, for a "note:" line, a note); a refused entry
// keeps the text and shows why.

import { useEffect, useImperativeHandle, useMemo, useRef, useState, type KeyboardEvent, type Ref } from 'react';
import type { CoreClient } from '../../../core/client.ts';
import type { QuickResult } from '../../../core/dateTypes.ts';
import type { OpResult } from '../../../core/vault.ts';
import { colourOf } from '../row/todoView.ts';
import { recordOf, shortNameOf, useTodoEnv, type TodoEnv } from '../row/todoEnv.ts';
import {
  effectiveDefaults,
  highlightPieces,
  highlightRanges,
  NOTHING_DROPPED,
  quickChips,
  type ChipView,
  type ChipWords,
  type Dropped,
  type QuickDefaults,
} from './quickModel.ts';
import './quickAdd.css';

export const DEFAULT_PLACEHOLDER = 'Add a todo…';
export const DEFAULT_HINT = 'Try: Call Alex #home fri 17:00 remind 1h';

export interface QuickAddProps {
  /** Fields every new todo gets (day, context, project, people, about, …). */
  defaults?: QuickDefaults;
  placeholder?: string;
  hint?: string;
  autoFocus?: boolean;
  /** Whether a "note:" line makes a note; default yes. */
  allowNotes?: boolean;
  /** Called with the new todo's id. */
  onAdded?: (id: string) => void;
  /** The text field, for a page key that moves focus into it. */
  inputRef?: Ref<HTMLInputElement | null>;
}

const NO_DEFAULTS: QuickDefaults = {};

/** The chips' texts through the core's date formats and the vault's records. */
export function chipWords(core: CoreClient, today: string): ChipWords {
  const call = (fn: string, args: unknown[]): string => {
    const answer = core.dateCall<string | null>(fn, args);
    return answer.ok && typeof answer.value === 'string' ? answer.value : '';
  };
  return {
    dayName: (day) => {
      const label = call('dayTimeLabel', [day, null, today]);
      return label === 'Today' || label === 'Tomorrow' ? label : call('weekdayDate', [day, today]);
    },
    weekdayDate: (day) => call('weekdayDate', [day, today]),
    dayTime: (day, time) => call('dayTimeLabel', [day ?? null, time, today]),
    reminderTime: (result) => {
      const reminder = result.reminder;
      if (reminder === undefined) return null;
      if ('at' in reminder) return reminder.at.slice(11, 16);
      const moment = call('addMinutes', [`${result.day ?? today}T${result.time ?? '09:00'}:00`, reminder.offset]);
      return moment === '' ? null : moment.slice(11, 16);
    },
    title: (id) => recordOf(core, id)?.title ?? '',
    shortName: (id) => {
      const record = recordOf(core, id);
      return record === null ? '' : shortNameOf(core, record);
    },
    colour: (id) => {
      const record = recordOf(core, id);
      return record === null ? 'gray' : colourOf(record);
    },
  };
}

function parse(core: CoreClient, text: string, today: string): QuickResult | null {
  if (text.trim() === '') return null;
  const answer = core.quickParse(text, today);
  return answer.ok ? answer.value : null;
}

/** The id of the record an add made. */
function addedId(result: OpResult | undefined): string | null {
  return result?.changes.find((c) => c.kind === 'rec' && c.before === null)?.id ?? null;
}

async function submit(
  env: TodoEnv,
  text: string,
  result: QuickResult | null,
  defaults: QuickDefaults,
  allowNotes: boolean,
): Promise<{ ok: true; id: string | null } | { ok: false; message: string }> {
  const refusal = { failed: false, message: '' };
  const onError = (error: { message: string }) => {
    refusal.failed = true;
    refusal.message = error.message;
  };
  let done: OpResult | undefined;
  if (result?.kind === 'note' && allowNotes) {
    const title = result.title.trim() === '' ? 'Untitled' : result.title.trim();
    done = await env.dispatch('page.create', { type: 'note', title }, { onError });
  } else {
    done = await env.dispatch('todo.add', { text, defaults }, { onError });
  }
  if (refusal.failed) return { ok: false, message: refusal.message };
  if (done === undefined) return { ok: false, message: 'Could not add it. Your text is still here.' };
  return { ok: true, id: addedId(done) };
}

export function QuickAdd({
  defaults = NO_DEFAULTS,
  placeholder = DEFAULT_PLACEHOLDER,
  hint = DEFAULT_HINT,
  autoFocus = false,
  allowNotes = true,
  onAdded,
  inputRef,
}: QuickAddProps) {
  const { env, today, version } = useTodoEnv();
  const [text, setText] = useState('');
  const [dropped, setDropped] = useState<Dropped>(NOTHING_DROPPED);
  const [focused, setFocused] = useState(false);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const layer = useRef<HTMLDivElement>(null);
  useImperativeHandle<HTMLInputElement | null, HTMLInputElement | null>(inputRef, () => field.current, []);

  const result = useMemo(
    () => parse(env.core, text, today),
    // The vault's version stands for the people, places and projects the parser knows.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [env, text, today, version],
  );
  const words = useMemo(() => chipWords(env.core, today), [env, today]);
  const chips = useMemo(() => quickChips(result, defaults, dropped, words), [result, defaults, dropped, words]);
  const pieces = useMemo(() => highlightPieces(text, highlightRanges(result)), [text, result]);

  useEffect(() => {
    if (autoFocus) field.current?.focus();
  }, [autoFocus]);

  const syncScroll = () => {
    if (layer.current !== null && field.current !== null) layer.current.scrollLeft = field.current.scrollLeft;
  };

  const change = (next: string) => {
    setText(next);
    setError('');
  };

  const accept = () => {
    if (result?.suggestion === undefined) return false;
    const answer = env.core.quickAccept(text, result);
    if (answer.ok) change(answer.value);
    return true;
  };

  const takeChip = (chip: ChipView) => {
    if (chip.kind === 'default-day') setDropped((d) => ({ ...d, day: true }));
    else if (chip.kind === 'default-context') setDropped((d) => ({ ...d, context: true }));
    else if (chip.kind === 'parsed') {
      const answer = env.core.quickUnparse(text, chip.chip);
      if (answer.ok) change(answer.value);
    }
    field.current?.focus();
  };

  const send = async () => {
    if (busy || text.trim() === '') return;
    setBusy(true);
    const outcome = await submit(env, text, result, effectiveDefaults(defaults, dropped), allowNotes);
    setBusy(false);
    if (!outcome.ok) {
      setError(outcome.message);
      return;
    }
    setText('');
    setDropped(NOTHING_DROPPED);
    setError('');
    if (outcome.id !== null && result?.kind !== 'note') onAdded?.(outcome.id);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === 'Enter') {
      event.preventDefault();
      void send();
    } else if (event.key === 'Tab' && !event.shiftKey && result?.suggestion !== undefined) {
      event.preventDefault();
      accept();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      if (text !== '') change('');
      else field.current?.blur();
    }
  };

  return (
    <div className="quick-add" data-busy={busy ? '' : undefined}>
      <div className="quick-box">
        <div ref={layer} className="quick-layer" aria-hidden="true">
          {pieces.map((p, i) =>
            p.kind === null ? (
              <span key={i}>{p.text}</span>
            ) : (
              <mark key={i} data-kind={p.kind}>
                {p.text}
              </mark>
            ),
          )}
        </div>
        <input
          ref={field}
          className="quick-field"
          type="text"
          aria-label={placeholder.replace(/…$/u, '')}
          aria-invalid={error === '' ? undefined : true}
          aria-describedby={error === '' ? undefined : 'quick-error'}
          placeholder={placeholder}
          value={text}
          spellCheck={false}
          data-quick-add=""
          onChange={(event) => {
            change(event.target.value);
          }}
          onScroll={syncScroll}
          onSelect={syncScroll}
          onKeyDown={onKeyDown}
          onFocus={() => {
            setFocused(true);
          }}
          onBlur={() => {
            setFocused(false);
          }}
        />
      </div>
      {error !== '' ? (
        <p id="quick-error" className="quick-error" role="alert">
          {error}
        </p>
      ) : null}
      {chips.length > 0 || result?.suggestion !== undefined ? (
        <div className="quick-chips" role="group" aria-label="Will be stored">
          {chips.map((chip, i) => (
            <span key={chip.key} className="quick-chip-slot">
              {i > 0 ? (
                <span className="quick-sep" aria-hidden="true">
                  ·
                </span>
              ) : null}
              {chip.kind === 'default-duration' ? (
                <span className="quick-chip" data-kind="default-duration">
                  {chip.label}
                </span>
              ) : (
                <button
                  type="button"
                  className="quick-chip"
                  data-kind={chip.kind === 'parsed' ? chip.chip.kind : chip.kind}
                  aria-label={chip.kind === 'parsed' ? undefined : chip.aria}
                  onMouseDown={(event) => {
                    event.preventDefault();
                  }}
                  onClick={() => {
                    takeChip(chip);
                  }}
                >
                  {chip.kind === 'default-context' ? (
                    <span className="todo-dot" data-colour={chip.colour} aria-hidden="true" />
                  ) : null}
                  {chip.label}
                </button>
              )}
            </span>
          ))}
          {result?.suggestion !== undefined ? (
            <button
              type="button"
              className="quick-suggestion"
              onMouseDown={(event) => {
                event.preventDefault();
              }}
              onClick={() => {
                accept();
                field.current?.focus();
              }}
            >
              {result.suggestion.label}
            </button>
          ) : null}
        </div>
      ) : focused && text === '' ? (
        <p className="quick-hint">{hint}</p>
      ) : null}
    </div>
  );
}
