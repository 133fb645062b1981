// The folder sidebar of the Notes page: the library's views, the categories
// and the Notes folder tree, each with its search field, rows, counts and
// current marks as the core lists them. The mode follows the route; the
// buttons at its top switch it.

import { useMemo, useState, type MouseEvent } from 'react';
import type { SidebarCategoryRow, SidebarDocumentRow, SidebarFolderRow, SidebarMode } from '../../core/library.ts';
import type { PageProps } from '../../shell/FirstPane.tsx';
import { ShellIcon } from '../../shell/ShellIcon.tsx';
import { Icon } from '../../ui/Icon.tsx';
import {
  categoryOf,
  countOf,
  hasChildren,
  libraryHash,
  notesViewOf,
  SIDEBAR_MODES,
  sidebarModeOf,
  sidebarSearchOf,
  visibleTree,
} from './notesModel.ts';
import './notes.css';
import { useNotes } from './useNotes.tsx';

function messageOf(reason: unknown): string {
  return reason instanceof Error ? reason.message : typeof reason === 'string' ? reason : '';
}

export default function NotesSidebar({ params, query }: PageProps) {
  const { version, core, actions, space, info } = useNotes();
  const routeMode = sidebarModeOf(params, query);
  const hash = space.router.state.hash;
  // The mode shown: the last one a route set, or the one picked here since.
  const [mode, setMode] = useState<SidebarMode>(routeMode ?? 'all');
  const [modeHash, setModeHash] = useState(hash);
  if (modeHash !== hash) {
    setModeHash(hash);
    if (routeMode !== null && routeMode !== mode) setMode(routeMode);
  }
  const [search, setSearch] = useState({ mode, text: '' });
  const text = search.mode === mode ? search.text : '';
  const [collapsed, setCollapsed] = useState<ReadonlySet<string>>(() => new Set());
  const [error, setError] = useState('');

  const view = notesViewOf(params, query);
  const folder = view.kind === 'documents' ? view.folder : null;
  const category = categoryOf(query);
  const openId = (() => {
    if (view.kind !== 'note') return null;
    const found = core.notesBySlug(view.slug);
    return found.ok ? found.value : null;
  })();

  const answer = useMemo(
    () =>
      core.librarySidebar({
        mode,
        ...(text === '' ? {} : { query: text }),
        ...(folder === null ? {} : { folder }),
        ...(category === null ? {} : { category }),
        ...(openId === null ? {} : { open: openId }),
      }),
    // The vault's version stands for the state the core lists from.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [core, version, mode, text, folder, category, openId],
  );

  const navigate = (target: string, browse = false) => {
    setError('');
    space.router.navigate(target).then(
      () => {
        if (browse) space.browse();
      },
      (reason: unknown) => {
        setError(messageOf(reason) || 'Could not open this');
      },
    );
  };
  const pickMode = (next: SidebarMode) => {
    setError('');
    setMode(next);
    if (next === 'all' || next === 'recent' || next === 'starred') navigate(libraryHash(next));
  };
  const follow = (event: MouseEvent, target: string) => {
    if (event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) return;
    event.preventDefault();
    navigate(target, true);
  };

  const searchField = sidebarSearchOf(mode);
  const heading = answer.ok ? answer.heading : (SIDEBAR_MODES.find((m) => m.mode === mode)?.label ?? '');

  let body;
  if (!answer.ok) {
    body = null;
  } else if (mode === 'folders') {
    const rows = answer.rows as SidebarFolderRow[];
    const searching = text.trim() !== '';
    const shown = searching ? rows : visibleTree(rows, collapsed);
    body = (
      <ul className="tree-list" aria-label={answer.label}>
        {shown.map((row) => {
          const index = rows.indexOf(row);
          const parent = !searching && hasChildren(rows, index);
          const closed = collapsed.has(row.id);
          const indent = { paddingLeft: `${String(8 + 12 * Math.min(row.level, 8))}px` };
          return (
            <li
              key={row.id}
              className="tree-row"
              style={indent}
              onContextMenu={(event) => {
                event.preventDefault();
                actions.openEntryMenu(
                  { kind: 'folder', id: row.id, title: row.title, route: row.route, folder: row.parent },
                  { x: event.clientX, y: event.clientY },
                );
              }}
            >
              {parent ? (
                <button
                  type="button"
                  className="tree-toggle"
                  aria-label={`${closed ? 'Expand' : 'Collapse'} ${row.title}`}
                  aria-expanded={!closed}
                  onClick={() => {
                    setCollapsed((last) => {
                      const next = new Set(last);
                      if (closed) next.delete(row.id);
                      else next.add(row.id);
                      return next;
                    });
                  }}
                >
                  <Icon name={closed ? 'chevron-right' : 'chevron-down'} />
                </button>
              ) : (
                <span className="tree-toggle" aria-hidden="true" />
              )}
              <a
                className="folder-row"
                href={row.route}
                aria-current={row.current ? 'page' : undefined}
                onClick={(event) => {
                  follow(event, row.route);
                }}
              >
                <ShellIcon name="folder" />
                <span className="folder-title">{row.title}</span>
                <span className="folder-count" aria-label={countOf(row.count, 'document', 'documents')}>
                  {row.count}
                </span>
              </a>
              <button
                type="button"
                className="tool tree-menu"
                aria-label={`Actions for folder ${row.title}`}
                aria-haspopup="menu"
                onClick={(event) => {
                  actions.openEntryMenu(
                    { kind: 'folder', id: row.id, title: row.title, route: row.route, folder: row.parent },
                    event.currentTarget,
                  );
                }}
              >
                <Icon name="more" />
              </button>
            </li>
          );
        })}
      </ul>
    );
  } else if (mode === 'categories') {
    const rows = answer.rows as SidebarCategoryRow[];
    body = (
      <ul className="tree-list" aria-label={answer.label}>
        {rows.map((row) => (
          <li key={row.category} className="tree-row">
            <a
              className="folder-row"
              href={row.route}
              aria-current={row.current ? 'page' : undefined}
              onClick={(event) => {
                follow(event, row.route);
              }}
            >
              <span className="folder-title">{row.label}</span>
              <span className="folder-count" aria-label={countOf(row.count, 'document', 'documents')}>
                {row.count}
              </span>
            </a>
          </li>
        ))}
      </ul>
    );
  } else {
    const rows = answer.rows as SidebarDocumentRow[];
    body = (
      <ul className="tree-list" aria-label={answer.label}>
        {rows.map((row) => (
          <li
            key={row.id}
            className="tree-row"
            onContextMenu={(event) => {
              event.preventDefault();
              actions.openEntryMenu(
                { kind: 'document', id: row.id, title: row.title, route: row.route },
                { x: event.clientX, y: event.clientY },
              );
            }}
          >
            <a
              className="folder-row document-entry"
              href={row.route}
              aria-current={row.current ? 'page' : undefined}
              onClick={(event) => {
                follow(event, row.route);
              }}
            >
              <span className="kind-label">{row.kind}</span>
              <span className="folder-title">{row.title}</span>
              {row.sub === '' ? null : <span className="document-sub">{row.sub}</span>}
            </a>
          </li>
        ))}
      </ul>
    );
  }

  return (
    <>
      <header className="sidebar-head">
        <h2>{heading}</h2>
        {mode === 'folders' ? (
          <button
            type="button"
            className="sidebar-new"
            onClick={() => {
              setError('');
              void actions.newFolder(folder);
            }}
          >
            New folder
          </button>
        ) : null}
      </header>
      <div className="sidebar-modes" role="group" aria-label="Sidebar view">
        {SIDEBAR_MODES.map((entry) => (
          <button
            key={entry.mode}
            type="button"
            className="sidebar-mode"
            aria-pressed={entry.mode === mode}
            onClick={() => {
              pickMode(entry.mode);
            }}
          >
            {entry.label}
          </button>
        ))}
      </div>
      <div className="sidebar-search">
        <input
          className="input"
          type="search"
          aria-label={searchField.label}
          placeholder={searchField.placeholder}
          value={text}
          onChange={(event) => {
            setSearch({ mode, text: event.target.value });
          }}
        />
      </div>
      {error !== '' || !answer.ok ? (
        <p className="error-line sidebar-error" role="alert">
          {error !== '' ? error : answer.ok ? '' : answer.error.message}
        </p>
      ) : null}
      <div className="sidebar-scroll">
        {body}
        {answer.ok && answer.empty !== null ? <p className="sidebar-empty">{answer.empty}</p> : null}
      </div>
      {/* The vault's own counts stay out of sight: records and pages are the
          store's words, not the owner's. Tests read them from the data. */}
      <footer
        className="sidebar-foot"
        data-testid="vault-count"
        data-records={info?.records}
        data-bodies={info?.bodies}
      >
        {answer.ok && answer.countLine !== null ? <span>{answer.countLine}</span> : null}
      </footer>
    </>
  );
}
