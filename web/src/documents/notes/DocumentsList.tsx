// The documents library in the first pane: the heading with its count and
// the storage line, search, category and sort, the rows the core lists for
// the route's view, category and folder, the empty states and the closing
// line. The list remembers its search text, sort and scroll per folder, view
// and category across remounts.

import { useEffect, useLayoutEffect, useMemo, useRef, useState, type MouseEvent, type ReactNode } from 'react';
import type { LibrarySort, LibraryView } from '../../core/library.ts';
import { Icon } from '../../ui/Icon.tsx';
import { CATEGORIES, countOf, defaultSort, SORT_LABELS, viewMemoryKey, ViewMemory } from './notesModel.ts';
import { useNotes } from './useNotes.tsx';

export const CLOSING_LINE =
  'Files stay on this device. Enable password protection in Settings to require an unlock password. Keep an encrypted backup for recovery.';
const PAGE_SIZE = 100;

const memories = new WeakMap<object, ViewMemory>();

interface Props {
  folder: string | null;
  view: LibraryView;
  category: string | null;
  /** The current hash: a change of route clears the search text. */
  hash: string;
  /** Buttons shown beside the heading. */
  actions?: ReactNode;
}

export function DocumentsList({ folder, view, category, hash, actions: headActions }: Props) {
  const { version, core, today, actions, space } = useNotes();
  let memory = memories.get(space);
  if (memory === undefined) {
    memory = new ViewMemory();
    memories.set(space, memory);
  }
  const key = viewMemoryKey(folder, view, category);
  const remembered = memory.get(key);
  const [search, setSearch] = useState(remembered?.search ?? '');
  const [sort, setSort] = useState<LibrarySort>(remembered?.sort ?? defaultSort(view));
  const [limit, setLimit] = useState(PAGE_SIZE);
  const rootRef = useRef<HTMLDivElement>(null);
  const state = useRef({ search, sort, scroll: remembered?.scroll ?? 0 });
  useEffect(() => {
    state.current.search = search;
    state.current.sort = sort;
  }, [search, sort]);

  // A route change while the list stays shown starts a fresh search.
  const [shownHash, setShownHash] = useState(hash);
  if (shownHash !== hash) {
    setShownHash(hash);
    setSearch('');
  }

  useLayoutEffect(() => {
    const scroller = rootRef.current?.closest('.pane-scroll');
    if (!(scroller instanceof HTMLElement)) return;
    scroller.scrollTop = state.current.scroll;
    const onScroll = () => {
      state.current.scroll = scroller.scrollTop;
    };
    scroller.addEventListener('scroll', onScroll, { passive: true });
    return () => {
      scroller.removeEventListener('scroll', onScroll);
    };
  }, []);
  useEffect(
    () => () => {
      memory.set(key, { ...state.current });
    },
    [memory, key],
  );

  const answer = useMemo(
    () =>
      core.libraryList({
        view,
        ...(category === null ? {} : { category }),
        ...(folder === null ? {} : { folder }),
        ...(search === '' ? {} : { query: search }),
        sort,
        limit,
        today,
      }),
    // The vault's version stands for the state the core lists from.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [core, version, view, category, folder, search, sort, limit, today],
  );
  if (!answer.ok) {
    return (
      <div className="documents library" ref={rootRef}>
        <p className="error-line" role="alert">
          {answer.error.message}
        </p>
      </div>
    );
  }
  const { rows, count, heading, storage, empty } = answer;

  const openMenu = (row: (typeof rows)[number], at: HTMLElement | { x: number; y: number }) => {
    actions.openEntryMenu(
      { kind: 'document', id: row.id, title: row.title, route: row.route, folder: row.folder || null },
      at,
    );
  };

  return (
    <div className="documents library" ref={rootRef}>
      <header className="library-head">
        <div className="library-title">
          <h1>{heading}</h1>
          <span className="library-count">{countOf(count, 'document', 'documents')}</span>
        </div>
        <span className="library-storage">{storage}</span>
        {headActions}
      </header>
      <div className="library-toolbar">
        <input
          className="input library-search"
          type="search"
          aria-label="Search documents"
          placeholder="Search titles, files, issuers or tags…"
          value={search}
          onChange={(event) => {
            setSearch(event.target.value);
            setLimit(PAGE_SIZE);
          }}
        />
        <select
          className="input"
          aria-label="Document category"
          value={category ?? 'all'}
          onChange={(event) => {
            const value = event.target.value;
            space.router.setQuery({ category: value === 'all' ? null : value }, { replace: true });
          }}
        >
          <option value="all">All categories</option>
          {CATEGORIES.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
        <select
          className="input"
          aria-label="Sort documents"
          value={sort}
          onChange={(event) => {
            setSort(event.target.value as LibrarySort);
          }}
        >
          {(Object.keys(SORT_LABELS) as LibrarySort[]).map((value) => (
            <option key={value} value={value}>
              {SORT_LABELS[value]}
            </option>
          ))}
        </select>
      </div>
      {rows.length === 0 ? (
        <div className="empty-state quiet library-empty">
          <Icon name="upload" />
          <p className="empty-title">{empty.title}</p>
          <p>{empty.text}</p>
        </div>
      ) : (
        <ul className="library-list" aria-label={heading}>
          {rows.map((row) => (
            <li
              key={row.id}
              className="library-row"
              onContextMenu={(event: MouseEvent) => {
                event.preventDefault();
                openMenu(row, { x: event.clientX, y: event.clientY });
              }}
            >
              <a className="library-link" href={row.route}>
                <span className="kind-label">{row.kind}</span>
                <span className="library-text">
                  <span className="library-title">{row.title}</span>
                  <span className="library-line">{row.line}</span>
                </span>
              </a>
              {row.starred ? (
                <span className="library-star" role="img" aria-label="Starred">
                  ★
                </span>
              ) : null}
              <button
                type="button"
                className="tool library-menu"
                aria-label={`Actions for ${row.title}`}
                aria-haspopup="menu"
                onClick={(event) => {
                  openMenu(row, event.currentTarget);
                }}
              >
                <Icon name="more" />
              </button>
            </li>
          ))}
        </ul>
      )}
      {rows.length < count ? (
        <button
          type="button"
          className="library-more"
          onClick={() => {
            setLimit((n) => n + PAGE_SIZE);
          }}
        >
          Show more
        </button>
      ) : null}
      <p className="library-closing">{CLOSING_LINE}</p>
    </div>
  );
}
