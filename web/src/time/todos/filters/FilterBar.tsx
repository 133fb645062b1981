// The filter bar of a list page (a toolbar "Filters"): the "Filter" button
// and its menus, the quick filters with their counts, one chip per clause,
// "Clear", and the search field. The filter lives in the address (`f`); the
// search in the page. Every change of the filter text is an edit the core
// applies.

import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent, type RefObject } from 'react';
import type { TodosPageQuery } from '../../../core/todosPage.ts';
import { useWorkspace } from '../../../shell/workspaceContext.ts';
import { Icon } from '../../../ui/Icon.tsx';
import {
  editFilter,
  readAmount,
  readBetween,
  readFields,
  readQuick,
  type FilterChip,
  type FilterEdit,
  type ListField,
  type Narrowing,
  type QuickFilter,
} from './filterData.ts';
import { fieldItems, filterByItems, type MenuActions } from './filterMenus.ts';
import './filters.css';

/** What the page's keys open. */
export interface FilterControls {
  openFilter(): void;
  openSearch(): void;
}

export interface FilterBarProps {
  readonly f: string;
  readonly narrowing: Narrowing;
  readonly search: string;
  readonly onSearch: (text: string) => void;
  /** Writes the filter into the address; `push` adds a history entry. */
  readonly onFilter: (f: string, push: boolean) => void;
  /** The page's query, for the quick filters' counts. */
  readonly query: TodosPageQuery;
  /** Stands for the vault's state: the counts are taken again when it changes. */
  readonly state: unknown;
  readonly phone: boolean;
  readonly controlsRef: RefObject<FilterControls | null>;
  /** Moves the focus to the first row; false when there is none. */
  readonly onFirstRow: () => boolean;
}

const SEARCH_DELAY_MS = 80;
const AMOUNT_INPUT: Record<string, string> = {
  text: 'Contains',
  number: 'Number: 10 · >10 · <5 · 1–5',
  money: 'Amount in €: 1.000,50 · >1.000 · <500 · 1.000–5.000',
};

function idle(run: () => void): () => void {
  const w = window as Partial<Pick<Window, 'requestIdleCallback' | 'cancelIdleCallback'>> & Window;
  // Some webviews lack idle callbacks, whatever the types say.
  // eslint-disable-next-line @typescript-eslint/no-unnecessary-condition
  if (w.requestIdleCallback !== undefined && w.cancelIdleCallback !== undefined) {
    const cancel = w.cancelIdleCallback.bind(w);
    const id = w.requestIdleCallback(run, { timeout: 500 });
    return () => {
      cancel(id);
    };
  }
  const id = setTimeout(run, 50);
  return () => {
    clearTimeout(id);
  };
}

export function FilterBar(props: FilterBarProps) {
  const { f, narrowing, search, onSearch, onFilter, query, state, phone, controlsRef, onFirstRow } = props;
  const space = useWorkspace();
  const core = space.coreClient;
  const { today } = query;
  // What menus and dialogs edit: the filter as last drawn, or as last written by them.
  const fRef = useRef(f);
  useEffect(() => {
    fRef.current = f;
  }, [f]);
  const filterButton = useRef<HTMLButtonElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const chipsRef = useRef<HTMLDivElement>(null);
  // The element a field's menu opens at: the chip clicked, else the Filter button.
  const menuAnchor = useRef<HTMLElement | null>(null);

  // ---- the filter text ----
  const apply = useCallback(
    (edit: FilterEdit, push: boolean) => {
      const next = editFilter(core, fRef.current, today, edit);
      if (next === null || next === fRef.current) return;
      fRef.current = next;
      onFilter(next, push);
    },
    [core, today, onFilter],
  );

  // ---- menus ----
  const table = useMemo(
    () => readFields(core, today),
    // state stands for the records the options list.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [core, today, state],
  );
  const chipsNow = useRef(narrowing.chips);
  useEffect(() => {
    chipsNow.current = narrowing.chips;
  }, [narrowing.chips]);
  const actions: MenuActions = useMemo(() => {
    const menus = space.overlays.menus;
    const anchor = (at?: HTMLElement | null) => at ?? filterButton.current ?? chipsRef.current;
    const out: MenuActions = {
      apply,
      openFilterBy: () => {
        const at = anchor();
        if (at === null) return;
        menus.openMenu(at, filterByItems(table, chipsNow.current, out), { label: 'Filter by…', search: 'Filter by…' });
      },
      openField: (key) => {
        const field = table.fields.find((x) => x.key === key);
        const at = anchor(menuAnchor.current);
        if (field === undefined || at === null) return;
        menus.openMenu(at, fieldItems(field, table, chipsNow.current, out, { phone, pushed: { current: false } }), {
          label: field.label,
          back: out.openFilterBy,
        });
      },
      between: (field) => {
        void askBetween(field, '', '');
      },
      ask: (field) => {
        void askAmount(field);
      },
    };
    const askBetween = async (field: ListField, value: string, error: string): Promise<void> => {
      const answer = await space.overlays.confirms.confirm({
        title: `${field.label} between`,
        ...(error === '' ? {} : { text: error }),
        input: { label: 'From – to', placeholder: '1. 10. – 31. 10.', value },
        confirm: 'Done',
      });
      if (!answer.ok) return;
      const typed = answer.value ?? '';
      const read = readBetween(core, typed, today);
      if ('error' in read) {
        await askBetween(field, typed, read.error);
        return;
      }
      const has = chipsNow.current.find((c) => !c.unknown && c.key === field.key)?.raw.includes(read.value) === true;
      if (!has) apply({ op: 'toggle', key: field.key, value: read.value }, true);
    };
    const askAmount = async (field: ListField): Promise<void> => {
      const answer = await space.overlays.confirms.confirm({
        title: field.label,
        input: { label: AMOUNT_INPUT[field.kind] ?? 'Contains' },
        confirm: 'Done',
      });
      if (!answer.ok) return;
      const typed = (answer.value ?? '').trim();
      if (typed === '') {
        apply({ op: 'set', key: field.key, values: [] }, true);
        return;
      }
      const value = field.kind === 'text' ? typed : readAmount(core, typed, field.kind === 'money');
      if (value !== null) apply({ op: 'set', key: field.key, values: [value] }, true);
    };
    return out;
  }, [space, core, today, table, apply, phone]);
  // ---- search ----
  const [typed, setTyped] = useState(search);
  const [searchOpen, setSearchOpen] = useState(search !== '');
  // A search cleared from outside (the "no match" line) clears the field too.
  const [searchSeen, setSearchSeen] = useState(search);
  if (searchSeen !== search) {
    setSearchSeen(search);
    if (search === '') setTyped('');
  }
  useEffect(() => {
    if (typed === search) return;
    const timer = window.setTimeout(() => {
      onSearch(typed);
    }, SEARCH_DELAY_MS);
    return () => {
      window.clearTimeout(timer);
    };
  }, [typed, search, onSearch]);
  // Set when the search should take the focus once it is drawn.
  const focusSearchRef = useRef(false);
  const [searchAsked, setSearchAsked] = useState(0);
  useEffect(() => {
    if (!focusSearchRef.current || searchRef.current === null) return;
    focusSearchRef.current = false;
    searchRef.current.focus();
    searchRef.current.select();
  }, [searchAsked, searchOpen]);
  const openSearch = () => {
    focusSearchRef.current = true;
    setSearchOpen(true);
    setSearchAsked((n) => n + 1);
  };
  const closeSearch = () => {
    setTyped('');
    onSearch('');
    setSearchOpen(false);
  };

  useEffect(() => {
    controlsRef.current = {
      openFilter: () => {
        menuAnchor.current = null;
        actions.openFilterBy();
      },
      openSearch,
    };
  });
  useEffect(
    () => () => {
      controlsRef.current = null;
    },
    [controlsRef],
  );

  // ---- quick filters: counts when the page is idle ----
  const [quick, setQuick] = useState<readonly QuickFilter[]>([]);
  const queryKey = JSON.stringify(query);
  useEffect(
    () =>
      idle(() => {
        setQuick(readQuick(core, { ...query, f, search }));
      }),
    // queryKey stands for the query; state for the vault.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [core, queryKey, f, search, state],
  );

  // ---- chips ----
  const chips = narrowing.chips.filter((c) => !c.quick);
  const focusChip = (at: number) => {
    const buttons = chipsRef.current?.querySelectorAll<HTMLElement>('[data-chip]');
    if (buttons === undefined || buttons.length === 0) {
      filterButton.current?.focus();
      return;
    }
    buttons[Math.max(0, Math.min(at, buttons.length - 1))]?.focus();
  };
  const removeChip = (chip: FilterChip, position: number) => {
    apply({ op: 'remove', index: chip.index }, true);
    // The next chip takes the focus once the bar is drawn again.
    window.requestAnimationFrame(() => {
      focusChip(position);
    });
  };
  /** A chip's ✕, out of the tab order: Backspace or Delete on the chip does the same. */
  const removeButton = (label: string, chip: FilterChip, position: number) => (
    <button
      type="button"
      className="filter-chip-remove"
      aria-label={`Remove filter ${label}`}
      tabIndex={-1}
      onClick={() => {
        removeChip(chip, position);
      }}
    >
      <Icon name="close" />
    </button>
  );
  const chipKey = (e: KeyboardEvent<HTMLElement>, chip: FilterChip, position: number) => {
    if (e.key === 'Backspace' || e.key === 'Delete') {
      e.preventDefault();
      removeChip(chip, position);
    } else if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') {
      e.preventDefault();
      focusChip(position + (e.key === 'ArrowRight' ? 1 : -1));
    }
  };

  const searching = search !== '';
  const active = f !== '' || search !== '' || typed !== '';
  const searchField = (
    <div className="filter-search">
      <input
        ref={searchRef}
        type="search"
        className="filter-search-input"
        aria-label="Search in list"
        placeholder="Search in list…"
        value={typed}
        onChange={(e) => {
          setTyped(e.currentTarget.value);
        }}
        onKeyDown={(e) => {
          if (e.key === 'Escape') {
            e.preventDefault();
            e.stopPropagation();
            if (typed !== '') {
              setTyped('');
              onSearch('');
            } else {
              setSearchOpen(false);
              e.currentTarget.blur();
            }
          } else if (e.key === 'ArrowDown' || e.key === 'Enter') {
            if (typed !== search) onSearch(typed);
            if (onFirstRow()) e.preventDefault();
          }
        }}
      />
      {searching ? (
        <span className="filter-search-count" role="status">
          {narrowing.matched.toLocaleString('de-DE')} of {narrowing.total.toLocaleString('de-DE')}
        </span>
      ) : null}
      {phone ? (
        <button type="button" className="filter-link" onClick={closeSearch}>
          Cancel
        </button>
      ) : null}
    </div>
  );

  return (
    <div className="filter-bar" role="toolbar" aria-label="Filters">
      <button
        ref={filterButton}
        type="button"
        className="filter-button"
        aria-haspopup="menu"
        data-tooltip="Filter"
        data-tooltip-kbd="f"
        onClick={() => {
          menuAnchor.current = null;
          actions.openFilterBy();
        }}
      >
        Filter{narrowing.count > 0 ? ` · ${String(narrowing.count)}` : ''}
      </button>
      {quick.length === 0 ? null : (
        <div className="filter-quick">
          {quick.map((q, i) => (
            <span key={q.label} className="filter-quick-item">
              {i > 0 ? (
                <span className="filter-dot" aria-hidden="true">
                  ·
                </span>
              ) : null}
              <button
                type="button"
                className={q.count === 0 ? 'filter-quick-button zero' : 'filter-quick-button'}
                aria-pressed={narrowing.quick === i}
                onClick={() => {
                  apply({ op: 'quick', index: i }, true);
                }}
              >
                {q.label} <span className="filter-quick-count">{q.count}</span>
              </button>
            </span>
          ))}
        </div>
      )}
      <div className="filter-chips" ref={chipsRef}>
        {narrowing.tooLong ? (
          <span className="filter-chip unknown">
            <span className="filter-chip-text" data-chip="" tabIndex={0}>
              Filter too long
            </span>
            <button
              type="button"
              className="filter-chip-remove"
              aria-label="Remove filter"
              onClick={() => {
                onFilter('', true);
              }}
            >
              <Icon name="close" />
            </button>
          </span>
        ) : null}
        {chips.map((chip, position) =>
          chip.unknown ? (
            <span key={String(chip.index)} className="filter-chip unknown">
              <span
                className="filter-chip-text"
                data-chip=""
                tabIndex={0}
                data-tooltip={`This link has a filter Orvo doesn't know: ${chip.text}. It's ignored.`}
                onKeyDown={(e) => {
                  chipKey(e, chip, position);
                }}
              >
                unknown: {chip.text}
              </span>
              {removeButton(chip.text, chip, position)}
            </span>
          ) : (
            <span key={String(chip.index)} className="filter-chip">
              <button
                type="button"
                className="filter-chip-text"
                data-chip=""
                aria-haspopup="menu"
                onClick={(e) => {
                  menuAnchor.current = e.currentTarget;
                  actions.openField(chip.key);
                }}
                onKeyDown={(e) => {
                  chipKey(e, chip, position);
                }}
              >
                <span className="filter-chip-label">{chip.label}</span>
                {chip.op === '' ? null : chip.op === ':' ? ': ' : ` ${chip.op} `}
                {chip.values === '' ? null : <span className="filter-chip-values">{chip.values}</span>}
              </button>
              {removeButton(chip.label, chip, position)}
            </span>
          ),
        )}
      </div>
      {active ? (
        <button
          type="button"
          className="filter-link"
          onClick={() => {
            setTyped('');
            onSearch('');
            if (f !== '') onFilter('', true);
          }}
        >
          Clear
        </button>
      ) : null}
      <div className="filter-search-slot">
        {phone && !searchOpen ? (
          <button
            type="button"
            className="filter-button"
            data-tooltip="Search in list"
            data-tooltip-kbd="/"
            onClick={openSearch}
          >
            Search in list
          </button>
        ) : (
          searchField
        )}
      </div>
    </div>
  );
}

/** The text shown when the filter or the search leaves no row, with its way out. */
export function noMatchOf(
  noun: string,
  search: string,
  total: number,
): { text: string; action: 'Clear search' | 'Clear filters' } {
  if (search !== '' && total > 0) return { text: `No ${noun} match “${search}”.`, action: 'Clear search' };
  return { text: `No ${noun} match these filters.`, action: 'Clear filters' };
}

/** The "no match" line in place of the rows: clearing filters clears the search too. */
export function NoMatch(props: {
  readonly noun: string;
  readonly search: string;
  readonly total: number;
  readonly onClear: (filters: boolean) => void;
}) {
  const { text, action } = noMatchOf(props.noun, props.search, props.total);
  return (
    <div className="todos-no-match">
      <p>{text}</p>
      <button
        type="button"
        className="secondary"
        onClick={() => {
          props.onClear(action === 'Clear filters');
        }}
      >
        {action}
      </button>
    </div>
  );
}
