// The plain body editor of record sheets: a read view of the rendered text
// that turns into a growing text area while editing. It keeps no text of its
// own; the sheet around it saves, and `onFinish` answers whether editing may
// end (false keeps the text area, for instance after a failed save).

import { useEffect, useId, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { modHeld } from '../../ui/keys.ts';
import './editor.css';

export const PLAIN_HINT = 'markdown · @ # [[ link · esc done';
/** How long focus may be away before leaving the text area counts as finishing. */
export const BLUR_GRACE_MS = 150;

export interface PlainBodyProps {
  text: string;
  /** The rendered text shown while not editing (the caller hides a leading heading when it should). */
  rendered: ReactNode;
  label?: string;
  placeholder?: string;
  onChange: (text: string) => void;
  /** Editing started, with the caret at the end. */
  onStart?: () => void;
  /** Editing asks to end; true (or a promise of true) returns to the read view. */
  onFinish?: () => boolean | Promise<boolean>;
  /** Starts in editing state (a draft of this note is being resumed). */
  startEditing?: boolean;
  /** Shown under the text area, between it and the hint (the completion list). */
  below?: ReactNode;
}

export function PlainBody({
  text,
  rendered,
  label = 'Body',
  placeholder = 'Write something…',
  onChange,
  onStart,
  onFinish,
  startEditing = false,
  below,
}: PlainBodyProps) {
  const [editing, setEditing] = useState(startEditing);
  const area = useRef<HTMLTextAreaElement>(null);
  const read = useRef<HTMLDivElement>(null);
  const blurTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const finishing = useRef(false);
  const hintId = useId();

  const start = () => {
    setEditing(true);
    onStart?.();
  };

  const finish = async (refocus: boolean) => {
    if (finishing.current) return;
    finishing.current = true;
    try {
      const done = onFinish === undefined ? true : await onFinish();
      if (!done) return;
      setEditing(false);
      if (refocus) requestAnimationFrame(() => read.current?.focus());
    } finally {
      finishing.current = false;
    }
  };

  // A new text area takes focus with the caret at the end.
  useEffect(() => {
    const element = area.current;
    if (!editing || element === null) return;
    element.focus();
    element.setSelectionRange(element.value.length, element.value.length);
  }, [editing]);

  // The text area grows with its content.
  useLayoutEffect(() => {
    const element = area.current;
    if (element === null) return;
    element.style.height = 'auto';
    element.style.height = `${String(Math.max(120, element.scrollHeight + 2))}px`;
  }, [text, editing]);

  useEffect(
    () => () => {
      if (blurTimer.current !== null) clearTimeout(blurTimer.current);
    },
    [],
  );

  if (!editing) {
    return (
      <div
        ref={read}
        className="plain-body-read"
        role="textbox"
        aria-multiline="true"
        aria-readonly="true"
        aria-label={`${label}. Edit`}
        tabIndex={0}
        onClick={(event) => {
          if (event.target instanceof Element && event.target.closest('a, button, [role="checkbox"]')) return;
          start();
        }}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && event.target === event.currentTarget) {
            event.preventDefault();
            start();
          }
        }}
      >
        {text.trim() === '' ? <p className="plain-body-placeholder">{placeholder}</p> : rendered}
      </div>
    );
  }

  return (
    <div className="plain-body-edit">
      <textarea
        ref={area}
        value={text}
        aria-label={label}
        aria-describedby={hintId}
        placeholder={placeholder}
        spellCheck
        onChange={(event) => {
          onChange(event.currentTarget.value);
        }}
        onFocus={() => {
          if (blurTimer.current !== null) clearTimeout(blurTimer.current);
          blurTimer.current = null;
        }}
        onBlur={() => {
          blurTimer.current = setTimeout(() => {
            blurTimer.current = null;
            void finish(false);
          }, BLUR_GRACE_MS);
        }}
        onKeyDown={(event) => {
          if (event.key === 'Escape' || (event.key === 'Enter' && modHeld(event))) {
            event.preventDefault();
            event.stopPropagation();
            void finish(true);
          }
        }}
      />
      {below}
      <p className="plain-body-hint" id={hintId}>
        {PLAIN_HINT}
      </p>
    </div>
  );
}
