// The choice picker: a list of options with the current one checked, a
// filter field when there are more than 6 options or creation is allowed,
// "Create ‘…’" for a new text and "Clear" for a set value.

import { useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Icon } from './Icon.tsx';

export interface OptionsRequest {
  kind: 'options';
  label?: string;
  options: readonly string[];
  /** Shown instead of an option's own text. */
  labels?: Readonly<Record<string, string>>;
  value?: string | null;
  allowClear?: boolean;
  /** Creation is allowed: runs with the typed text. */
  oncreate?: (text: string) => void;
  onpick: (value: string | null) => void;
}

interface Props {
  request: OptionsRequest;
  fold: (text: string) => string;
  initialQuery?: string;
  onClose: () => void;
}

type Entry = { kind: 'option'; value: string; label: string } | { kind: 'create'; text: string } | { kind: 'clear' };

export function OptionsPicker({ request, fold, initialQuery = '', onClose }: Props) {
  const hasFilter = request.options.length > 6 || request.oncreate !== undefined;
  const [query, setQuery] = useState(hasFilter ? initialQuery : '');
  const [active, setActive] = useState(0);
  const fieldRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    (fieldRef.current ?? listRef.current)?.focus();
  }, []);

  const labelOf = (value: string) => request.labels?.[value] ?? value;
  const q = fold(query.trim());
  const entries: Entry[] = request.options
    .filter((value) => q === '' || fold(labelOf(value)).includes(q))
    .map((value) => ({ kind: 'option', value, label: labelOf(value) }));
  if (request.oncreate !== undefined && q !== '' && !request.options.some((v) => fold(labelOf(v)) === q)) {
    entries.push({ kind: 'create', text: query.trim() });
  }
  if (request.allowClear && request.value != null) entries.push({ kind: 'clear' });
  const current = entries.length === 0 ? -1 : Math.min(active, entries.length - 1);

  const take = (entry: Entry) => {
    onClose();
    if (entry.kind === 'option') request.onpick(entry.value);
    else if (entry.kind === 'clear') request.onpick(null);
    else request.oncreate?.(entry.text);
  };

  const onKey = (event: KeyboardEvent) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      if (entries.length === 0) return;
      const step = event.key === 'ArrowDown' ? 1 : -1;
      setActive((current + step + entries.length) % entries.length);
    } else if (event.key === 'Enter') {
      event.preventDefault();
      const entry = entries[current];
      if (entry !== undefined) take(entry);
    }
  };

  const idOf = (index: number) => `options-entry-${String(index)}`;
  return (
    <div className="options-picker" onKeyDown={onKey}>
      {hasFilter ? (
        <input
          ref={fieldRef}
          className="input"
          type="text"
          aria-label={request.label ?? 'Filter'}
          placeholder={request.label === undefined ? undefined : `${request.label}…`}
          aria-controls="options-list"
          aria-activedescendant={current >= 0 ? idOf(current) : undefined}
          value={query}
          onChange={(e) => {
            setQuery(e.target.value);
            setActive(0);
          }}
        />
      ) : null}
      <div
        ref={listRef}
        id="options-list"
        role="listbox"
        aria-label={request.label}
        tabIndex={hasFilter ? -1 : 0}
        aria-activedescendant={!hasFilter && current >= 0 ? idOf(current) : undefined}
      >
        {entries.map((entry, index) => (
          <div
            key={entry.kind === 'option' ? `o-${entry.value}` : entry.kind}
            id={idOf(index)}
            role="option"
            className="menu-item"
            aria-selected={index === current}
            data-active={index === current ? '' : undefined}
            onPointerMove={() => {
              if (index !== current) setActive(index);
            }}
            onClick={() => {
              take(entry);
            }}
          >
            <span className="menu-label">
              {entry.kind === 'option' ? entry.label : entry.kind === 'create' ? `Create ‘${entry.text}’` : 'Clear'}
            </span>
            <span className="menu-check" aria-hidden="true">
              {entry.kind === 'option' && entry.value === request.value ? <Icon name="check" /> : null}
            </span>
          </div>
        ))}
      </div>
    </div>
  );
}
