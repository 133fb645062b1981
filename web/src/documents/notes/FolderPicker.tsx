// The folder picker of "Move to…": a search field, the entry's current
// folder first (disabled, checked), the folders it may move to indented by
// depth (or as full paths while searching), and "New folder", which creates
// a folder under the highlighted one and picks it.

import { useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Icon } from '../../ui/Icon.tsx';
import type { FolderPickRequest } from './entryActions.ts';

interface Props {
  request: FolderPickRequest;
  initialQuery: string;
  close: () => void;
  /** Text folding for the search (the core's normalizeText). */
  fold: (text: string) => string;
}

const PATH_SEPARATOR = ' › ';

function depthOf(path: string): number {
  return path.split(PATH_SEPARATOR).length - 1;
}

export function FolderPicker({ request, initialQuery, close, fold }: Props) {
  const [query, setQuery] = useState(initialQuery);
  const [active, setActive] = useState(0);
  const fieldRef = useRef<HTMLInputElement>(null);
  useLayoutEffect(() => {
    fieldRef.current?.focus();
  }, []);

  const q = fold(query.trim());
  const searching = q !== '';
  const shown = request.targets.filter((t) => !searching || fold(t.path).includes(q));
  const current = shown.length === 0 ? -1 : Math.min(active, shown.length - 1);
  const highlighted = current >= 0 ? shown[current] : undefined;
  const parentTitle = highlighted?.title ?? request.current?.title ?? request.heading;
  const parentId = highlighted?.id ?? request.current?.id ?? null;
  const typed = query.trim();
  const createLabel = `New folder${typed === '' ? '' : ` ‘${typed}’`} in ${parentTitle}`;

  const pick = (id: string) => {
    close();
    request.pick(id);
  };
  const create = () => {
    if (parentId === null) return;
    close();
    request.create(typed === '' ? 'New folder' : typed, parentId);
  };

  const onKey = (event: KeyboardEvent) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      if (shown.length === 0) return;
      const step = event.key === 'ArrowDown' ? 1 : -1;
      setActive((current + step + shown.length) % shown.length);
    } else if (event.key === 'Enter' && event.target === fieldRef.current) {
      event.preventDefault();
      if (highlighted !== undefined) pick(highlighted.id);
    }
  };

  const idOf = (index: number) => `folder-target-${String(index)}`;
  return (
    <div className="folder-picker" onKeyDown={onKey}>
      <input
        ref={fieldRef}
        className="input"
        type="text"
        aria-label={request.label}
        placeholder={request.label}
        aria-controls="folder-targets"
        aria-activedescendant={current >= 0 ? idOf(current) : undefined}
        value={query}
        onChange={(e) => {
          setQuery(e.target.value);
          setActive(0);
        }}
      />
      <p className="menu-group" aria-hidden="true">
        {request.heading}
      </p>
      <div id="folder-targets" role="listbox" aria-label="Folders">
        {!searching && request.current !== null ? (
          <div role="option" className="menu-item" aria-selected="false" aria-disabled="true">
            <span className="menu-label">{request.current.title}</span>
            <span className="menu-check" aria-hidden="true">
              <Icon name="check" />
            </span>
          </div>
        ) : null}
        {shown.map((target, index) => (
          <div
            key={target.id}
            id={idOf(index)}
            role="option"
            className="menu-item"
            aria-selected={index === current}
            data-active={index === current ? '' : undefined}
            style={searching ? undefined : { paddingLeft: `${String(8 + 16 * depthOf(target.path))}px` }}
            title={target.path}
            onPointerMove={() => {
              if (index !== current) setActive(index);
            }}
            onClick={() => {
              pick(target.id);
            }}
          >
            <span className="menu-label">{searching ? target.path : target.title}</span>
          </div>
        ))}
        {shown.length === 0 ? <p className="menu-empty">No other folder fits.</p> : null}
      </div>
      <button type="button" className="picker-entry folder-picker-new" disabled={parentId === null} onClick={create}>
        {createLabel}
      </button>
    </div>
  );
}
