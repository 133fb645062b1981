// The Todos page: one view at a time (All, Today, Upcoming, Anytime, Done, a
// project's or a place's todos) as a list with groups or a board, with the
// view navigation column, the header and its menus, the quick-add field and
// keyboard control. The core decides what a view holds and in which groups;
// the page draws it and dispatches the owner's changes.

import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import type { VaultRecord } from '../../core/vault.ts';
import type { PageProps } from '../../shell/FirstPane.tsx';
import { useWorkspace } from '../../shell/workspaceContext.ts';
import type { WorkspaceSpace } from '../../shell/workspaceSpace.ts';
import { isMac } from '../../ui/keys.ts';
import type { MenuItem } from '../../ui/menuModel.ts';
import { boardColumnsOf, TodoBoard } from './board/TodoBoard.tsx';
import { listEntriesOf, TodoList } from './list/TodoList.tsx';
import { ColourDot, ViewIcon } from './nav/ViewIcon.tsx';
import { ViewsNav } from './nav/ViewsNav.tsx';
import { openWhenPopover } from '../when/whenPopover.ts';
import { QuickAdd } from './quickAdd/index.ts';
import { TodoCard, TodoRow } from './row/index.ts';
import { openMoveTo, useTodosDnd } from './dnd/todosDnd.tsx';
import { openTodoMenu, type TodoMenuDeps } from './menus/openTodoMenu.ts';
import { openSnoozeMenu } from './row/rowMenu.ts';
import { workspaceTodoEnv } from './row/todoEnv.ts';
import { statusOf, type TodoView } from './row/todoView.ts';
import { useTodosSelection } from './selection/useTodosSelection.tsx';
import type { Point } from '../../ui/placement.ts';
import { FilterBar, NoMatch, type FilterControls } from './filters/FilterBar.tsx';
import { filterHash } from './filters/filterAddress.ts';
import { NO_NARROWING } from './filters/filterData.ts';
import { useSearchHighlight } from './filters/searchHighlight.ts';
import { isTyping, pageKeyOf, rowKeyOf, type RowKey } from './pageKeys.ts';
import { PageReader, readCounts, readTodos, TodoCache, type TodoGroup } from './todosData.ts';
import {
  boardDoneKey,
  colourName,
  contextView,
  emptyStateOf,
  FIXED_VIEWS,
  fixedView,
  groupingLabel,
  groupingOf,
  isCollapsed,
  layoutOf,
  LIST_GROUPINGS,
  navContextsOf,
  navModeOf,
  navWidthOf,
  pageQuery,
  PROJECT_STATUSES,
  quickAddOf,
  RECORD_COLOURS,
  resolveRoute,
  SORTS,
  sortOf,
  sortParam,
  VIEW_ICONS,
  viewHash,
  type ContextRecord,
  type Grouping,
  type Layout,
  type RouteLookup,
  type Sort,
  type TodosViewRef,
} from './todosModel.ts';
import './todosPage.css';

const slovenian = new Intl.Collator('sl');
const compareTitles = (a: string, b: string) => slovenian.compare(a, b);

function asContext(record: VaultRecord): ContextRecord {
  const r = record as unknown as Record<string, unknown>;
  const text = (v: unknown) => (typeof v === 'string' ? v : '');
  const out: { -readonly [K in keyof ContextRecord]: ContextRecord[K] } = {
    id: record.id,
    type: record.type,
    slug: text(r.slug),
    title: text(r.title),
    client: typeof r.client === 'string' ? r.client : null,
    archived: r.archived ?? null,
  };
  if (typeof r.color === 'string') out.color = r.color;
  if (typeof r.status === 'string') out.status = r.status;
  if (typeof r.kind === 'string') out.kind = r.kind;
  return out;
}

/** The row or card of a todo on the page, when it is drawn. */
function rowElement(root: HTMLElement | null, id: string): HTMLElement | null {
  return root?.querySelector<HTMLElement>(`[data-todo="${CSS.escape(id)}"]`) ?? null;
}

function lookupOf(space: WorkspaceSpace, contexts: readonly ContextRecord[]): RouteLookup {
  return {
    contextBySlug: (type, slug) =>
      contexts.find((c) => c.type === type && c.slug === slug && c.archived === null) ?? null,
    todo: (id) => {
      const found = readTodos(space.coreClient, [id], space.now.getSnapshot().today).get(id);
      return found === undefined || found.archived === true ? null : { done: typeof found.done === 'string' };
    },
  };
}

function usePhoneAndWidth(win: Window): { width: number } {
  const [width, setWidth] = useState(win.innerWidth);
  useEffect(() => {
    const read = () => {
      setWidth(win.innerWidth);
    };
    win.addEventListener('resize', read);
    return () => {
      win.removeEventListener('resize', read);
    };
  }, [win]);
  return { width };
}

function mapPref(space: WorkspaceSpace, key: string, entry: string, value: unknown): void {
  space.prefs.update(key, (current) => ({
    ...(typeof current === 'object' && current !== null ? current : {}),
    [entry]: value,
  }));
}

/** The weekday and date of a day, as the core writes them ("Thu 5. 3."). */
function weekdayDate(space: WorkspaceSpace, day: string, today: string): string {
  const answer = space.coreClient.dateCall<string>('weekdayDate', [day, today]);
  return answer.ok && typeof answer.value === 'string' ? answer.value : day;
}

// ---- the page ------------------------------------------------------------------

export default function TodosPage({ params, query }: PageProps) {
  const space = useWorkspace();
  const core = space.coreClient;
  const view = useSyncExternalStore(space.subscribe, space.getSnapshot);
  const prefs = useSyncExternalStore(space.prefs.subscribe, space.prefs.getSnapshot);
  const router = useSyncExternalStore(space.router.subscribe, () => space.router.state);
  const { now, today } = useSyncExternalStore(space.now.subscribe, space.now.getSnapshot);
  const minute = now.slice(0, 16);
  const { phone } = router;
  const { width: windowWidth } = usePhoneAndWidth(window);
  const records = view.records;

  const contexts = useMemo(
    () => records.filter((r) => r.type === 'project' || r.type === 'place').map(asContext),
    [records],
  );
  const navContexts = useMemo(() => navContextsOf(contexts, compareTitles), [contexts]);
  const resolved = useMemo(
    () => resolveRoute(params, lookupOf(space, contexts)),
    // records stands for the state the lookup reads.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [params, contexts, records, space],
  );
  const current = resolved.view;

  // The notice stays until the page is left; a todo that is gone leaves the address too.
  const [notice, setNotice] = useState(resolved.notice ?? '');
  const [noticed, setNoticed] = useState(resolved);
  if (noticed !== resolved) {
    setNoticed(resolved);
    if (resolved.notice !== undefined) setNotice(resolved.notice);
  }
  useEffect(() => {
    if (resolved.replace !== undefined) space.router.go(resolved.replace, { replace: true });
  }, [resolved, space]);

  const grouping = groupingOf(current, query.get('g'), prefs['todos.group']);
  const sort = sortOf(query.get('s'));
  const layout = layoutOf(current, prefs['todos.layout'], phone);
  const collapsedPrefs = prefs.collapsed;
  // The filter lives in the address; the search in the page, for one view.
  const filter = query.get('f') ?? '';
  const [search, setSearch] = useState('');
  const [searchFor, setSearchFor] = useState(current.key);
  if (searchFor !== current.key) {
    setSearchFor(current.key);
    setSearch('');
  }
  const filterControls = useRef<FilterControls | null>(null);
  const setFilter = useCallback(
    (next: string, push: boolean) => {
      const { loc } = space.router.state;
      space.router.go(filterHash(loc.path, loc.query, next), { replace: !push });
    },
    [space],
  );

  // Groups a change left as they were keep their objects.
  const [pages] = useState(() => new PageReader(core));
  const page = useMemo(
    () => pages.read({ ...pageQuery(current, today, `${minute}:00`, grouping, sort, layout), f: filter, search }),
    // records stands for the core's state; the minute for the moment views are computed at.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [core, records, current.key, today, minute, grouping, sort.field, sort.desc, layout, filter, search],
  );
  const narrowing = (page.ok ? page.narrowing : null) ?? NO_NARROWING;
  const narrowed = narrowing.count > 0 || search !== '';
  const groups = useMemo(() => (page.ok ? page.groups : []), [page]);
  const counts = useMemo(
    () => readCounts(core, today),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [core, records, today],
  );

  // The todos of the rows drawn, read once per state.
  const [todos] = useState(() => new TodoCache(core));
  todos.sync(records, today);
  const prefetch = useCallback(
    (ids: readonly string[]) => {
      todos.prefetch(ids);
    },
    [todos],
  );

  // ---- navigation column ----
  const navPrefs = navWidthOf(prefs.panes);
  const navMode = navModeOf(windowWidth, navPrefs.width, phone);
  const [floatOpen, setFloatOpen] = useState(false);
  const [creating, setCreating] = useState(false);
  const navShown = navMode === 'docked' ? !navPrefs.collapsed : navMode === 'floating' && floatOpen;
  // Stored as the collapsed flag; collapsed unless the owner opened it.
  const doneProjectsOpen = prefs['todos.nav.doneProjects'] === false;
  const setNavPane = (patch: Record<string, unknown>) => {
    space.prefs.update('panes', (current) => {
      const panes = typeof current === 'object' && current !== null ? (current as Record<string, unknown>) : {};
      const entry = typeof panes.todosNav === 'object' && panes.todosNav !== null ? panes.todosNav : {};
      return { ...panes, todosNav: { ...entry, ...patch } };
    });
  };
  const toggleViews = () => {
    if (navMode === 'docked') setNavPane({ collapsed: !navPrefs.collapsed });
    else setFloatOpen((open) => !open);
  };
  const quickRef = useRef<HTMLInputElement>(null);
  // Set when a new project was made: its view opens with the quick-add field focused.
  const focusQuick = useRef(false);
  const pick = (hash: string) => {
    setFloatOpen(false);
    void space.go(hash);
  };
  const createProject = async (title: string): Promise<string | null> => {
    const refusal = { message: '' };
    const result = await space.write.dispatch(
      'page.create',
      { type: 'project', title },
      {
        quiet: true,
        onError: (failure) => {
          refusal.message = failure.message;
        },
      },
    );
    if (result === undefined) return refusal.message;
    const made = result.changes.find((c) => c.kind === 'rec' && c.before === null)?.after as VaultRecord | undefined;
    setCreating(false);
    if (made !== undefined) {
      focusQuick.current = true;
      pick(viewHash(contextView(asContext(made))));
    }
    return null;
  };
  useEffect(() => {
    if (!focusQuick.current) return;
    focusQuick.current = false;
    quickRef.current?.focus();
  }, [current.key]);

  // A floating column closes on a press outside it.
  const navRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (navMode !== 'floating' || !floatOpen) return;
    const press = (e: PointerEvent) => {
      const target = e.target;
      if (!(target instanceof Element)) return;
      if (navRef.current?.contains(target) !== true && target.closest('[data-views-toggle]') === null)
        setFloatOpen(false);
    };
    document.addEventListener('pointerdown', press, true);
    return () => {
      document.removeEventListener('pointerdown', press, true);
    };
  }, [navMode, floatOpen]);

  // ---- groups, collapse, focus ----
  const collapseKey = (group: TodoGroup) => `${current.key}/${group.key}`;
  // A todo the address names is focused, its group opened (and the older groups shown if needed).
  const addressed = groups.find((g) => resolved.focus !== undefined && g.ids.includes(resolved.focus));
  const [showOlder, setShowOlder] = useState(addressed?.older === true);
  const [focused, setFocused] = useState<string | null>(resolved.focus ?? null);
  const [focusedFor, setFocusedFor] = useState(resolved.focus);
  if (focusedFor !== resolved.focus) {
    setFocusedFor(resolved.focus);
    if (resolved.focus !== undefined) {
      setFocused(resolved.focus);
      if (addressed?.older === true) setShowOlder(true);
    }
  }
  const openKey = addressed === undefined ? null : `${current.key}/${addressed.key}`;
  const openShut =
    addressed !== undefined && isCollapsed(collapsedPrefs, `${current.key}/${addressed.key}`, addressed.collapsed);
  useEffect(() => {
    if (openKey !== null && openShut) mapPref(space, 'collapsed', openKey, false);
    // Only when the address names a todo.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [resolved.focus]);
  const entries = useMemo(
    () => listEntriesOf(groups, (g) => isCollapsed(collapsedPrefs, `${current.key}/${g.key}`, g.collapsed), showOlder),
    [groups, collapsedPrefs, current.key, showOlder],
  );
  const boardDoneOpen = !isCollapsed(collapsedPrefs, boardDoneKey(current), true);
  const columns = useMemo(() => boardColumnsOf(groups), [groups]);

  /** The ids in the order keys walk them: list rows in order, or a board column's cards. */
  const rowOrder = useMemo(() => {
    if (layout === 'list') return entries.flatMap((e) => (e.kind === 'row' ? [e.id] : []));
    return columns.flatMap((c) => (c.status === 'done' && !boardDoneOpen ? [] : c.ids));
  }, [layout, entries, columns, boardDoneOpen]);
  const tabbable = focused !== null && rowOrder.includes(focused) ? focused : (rowOrder[0] ?? null);
  const [revealTick, setRevealTick] = useState(0);
  const reveal = useMemo(() => {
    if (focused === null) return null;
    const at = entries.findIndex((e) => e.kind === 'row' && e.id === focused);
    return at < 0 ? null : at;
    // revealTick asks again for the same row.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [focused, entries, revealTick]);
  const rootRef = useRef<HTMLDivElement>(null);
  useSearchHighlight(rootRef, search, '.todo-text, .card-text');
  const focusRow = useCallback(
    (id: string) => {
      setFocused(id);
      setRevealTick((t) => t + 1);
    },
    [setFocused],
  );
  // Moves keyboard focus to the focused row once it is drawn.
  const wantFocus = useRef(false);
  useEffect(() => {
    if (!wantFocus.current || focused === null) return;
    const el = rowElement(rootRef.current, focused);
    if (el !== null) {
      wantFocus.current = false;
      el.focus();
    }
  });

  // ---- selection ----
  /** The ids of the group (list) or column (board) that holds a todo, in order. */
  const groupOf = useCallback(
    (id: string): readonly string[] =>
      (layout === 'board' ? columns.find((c) => c.ids.includes(id)) : groups.find((g) => g.ids.includes(id)))?.ids ??
      [],
    [layout, columns, groups],
  );
  const selection = useTodosSelection({
    space,
    address: viewHash(current),
    rows: { order: rowOrder, groupOf },
    records,
    phone,
    mac: isMac(),
    focusRow: (id) => {
      wantFocus.current = true;
      focusRow(id);
    },
  });
  const dragGhost = useTodosDnd(rootRef, { selection: selection.dragGroup });
  // Rows are memoised: their menu handlers are stable and read the latest page through refs.
  const selectionRef = useRef(selection);
  const menuDeps = useRef<TodoMenuDeps | null>(null);
  const onTodoMenu = useCallback((todo: TodoView, at: HTMLElement | Point) => {
    const sel = selectionRef.current;
    // The menu of a row in a selection of several is the selection's.
    if (sel.ids.length > 1 && sel.isSelected(todo.id)) sel.openMenu(at);
    else if (menuDeps.current !== null) openTodoMenu(menuDeps.current, todo, at);
  }, []);
  const onLongPress = useCallback((todo: TodoView) => {
    selectionRef.current.longPress(todo.id, rowElement(rootRef.current, todo.id) ?? { x: 0, y: 0 });
  }, []);
  /** A card's selection box: the same object while its state holds, so the memoised card keeps still. */
  const cardSelections = useRef(new Map<string, { selected: boolean; toggle: () => void }>());
  const cardSelection = (id: string, selected: boolean) => {
    if (!selection.selecting) return undefined;
    const known = cardSelections.current.get(id);
    if (known?.selected === selected) return known;
    const made = {
      selected,
      toggle: () => {
        selectionRef.current.toggle(id);
      },
    };
    cardSelections.current.set(id, made);
    return made;
  };
  /** The ids a row's action applies to: the selection when the row is in a selection of several. */
  const idsFor = (id: string): readonly string[] =>
    selection.ids.length > 1 && selection.isSelected(id) ? selection.ids : [id];

  const toggle = (id: string) => {
    void space.write.dispatch('todo.toggle', { id, at: space.now.getSnapshot().now });
  };

  // The addressed todo's row starts expanded; collapsing it leaves the
  // address for the view's own, in place of it.
  const viewAddress = viewHash(current);
  const leaveAddress = useCallback(() => {
    space.router.go(viewAddress, { replace: true });
  }, [space, viewAddress]);

  const renderRow = (id: string, card = false): ReactNode => {
    const todo = todos.get(id);
    if (todo === undefined) return null;
    const selected = selection.isSelected(id);
    if (card) {
      const box = cardSelection(id, selected);
      return (
        <TodoCard
          todo={todo}
          active={tabbable === id}
          onMenu={onTodoMenu}
          {...(box === undefined ? {} : { selection: box })}
        />
      );
    }
    const named = resolved.focus === id;
    return (
      <TodoRow
        todo={todo}
        active={tabbable === id}
        open={named}
        {...(named ? { onCollapse: leaveAddress } : {})}
        selected={selected}
        {...(selection.selecting ? { onSelect: selection.toggle } : {})}
        onMenu={onTodoMenu}
        {...(phone ? { onLongPress } : {})}
      />
    );
  };

  // ---- changes ----
  const setLayout = (next: Layout) => {
    if (current.kind === 'done' || phone || layout === next) return;
    mapPref(space, 'todos.layout', current.key, next);
  };
  const setGrouping = (next: Grouping) => {
    mapPref(space, 'todos.group', current.key, next);
    space.router.setQuery({ g: next });
  };
  const setSort = (next: Sort) => {
    space.router.setQuery({ s: sortParam(next) });
  };
  const groupButton = useRef<HTMLButtonElement>(null);
  const openGroupSort = (anchor: HTMLElement | null = groupButton.current) => {
    if (anchor === null) return;
    const items: MenuItem[] =
      layout === 'board'
        ? [
            { id: 'group', label: 'Group by', group: true },
            { id: 'g:status', label: 'Status', checked: true, run: () => undefined },
          ]
        : [
            { id: 'group', label: 'Group', group: true },
            ...LIST_GROUPINGS.map((g) => ({
              id: `g:${g.key}`,
              label: g.label,
              checked: grouping === g.key,
              ...(current.kind === 'done' ? { disabled: 'Done groups by the day it was done' } : {}),
              run: () => {
                setGrouping(g.key);
              },
            })),
            { id: 'sort', label: 'Sort', group: true },
            ...SORTS.map((s) => ({
              id: `s:${s.key}`,
              label: s.label,
              checked: sort.field === s.key,
              run: () => {
                setSort({ field: s.key, desc: s.key === sort.field ? sort.desc : false });
              },
            })),
            ...(sort.field === 'manual'
              ? []
              : [
                  { id: 'sep', label: '', separator: true },
                  {
                    id: 'flip',
                    label: sort.desc ? 'Ascending' : 'Descending',
                    run: () => {
                      setSort({ field: sort.field, desc: !sort.desc });
                    },
                  },
                ]),
          ];
    space.overlays.menus.openMenu(anchor, items, { label: 'Group and sort' });
  };

  const [renaming, setRenaming] = useState(false);
  const record = current.record;
  const startRename = () => {
    if (record !== undefined && navigator.onLine) setRenaming(true);
  };

  const pageActions = (): MenuItem[] => {
    const items: MenuItem[] = [];
    if (record !== undefined) {
      const project = record.type === 'project';
      items.push({
        id: 'rename',
        label: 'Rename',
        kbd: 'e',
        ...(navigator.onLine ? {} : { disabled: 'Needs connection' }),
        run: startRename,
      });
      items.push({ id: 'colour', label: 'Colour…', run: openColours });
      if (project) items.push({ id: 'status', label: 'Status…', run: openStatuses });
      items.push({
        id: 'open',
        label: project ? 'Open project' : 'Open place',
        run: () => {
          void space.go(`#/${project ? 'projects' : 'places'}/${encodeURIComponent(record.slug)}`);
        },
      });
    }
    if (current.kind !== 'done')
      items.push({
        id: 'group-by',
        label: 'Group by…',
        kbd: 'shift+v',
        run: () => {
          openGroupSort();
        },
      });
    if (!phone) items.push({ id: 'views', label: navShown ? 'Hide views' : 'Show views', run: toggleViews });
    return items;
  };
  const actionsButton = useRef<HTMLButtonElement>(null);
  const openColours = () => {
    if (record === undefined || actionsButton.current === null) return;
    space.overlays.menus.openMenu(
      actionsButton.current,
      RECORD_COLOURS.map((colour) => ({
        id: colour,
        label: colourName(colour),
        color: colour,
        checked: record.color === colour,
        run: () => void space.write.dispatch('prop.set', { id: record.id, key: 'color', value: colour }),
      })),
      { label: 'Colour' },
    );
  };
  const openStatuses = () => {
    if (record === undefined || actionsButton.current === null) return;
    space.overlays.menus.openMenu(
      actionsButton.current,
      PROJECT_STATUSES.map((status) => ({
        id: status,
        label: status,
        checked: (record.status ?? 'Active') === status,
        run: () => void space.write.dispatch('prop.set', { id: record.id, key: 'status', value: status }),
      })),
      { label: 'Status' },
    );
  };
  const openViewsMenu = (anchor: HTMLElement) => {
    const entry = (ref: TodosViewRef): MenuItem => {
      const count = counts.get(ref.key);
      return {
        id: ref.key,
        label: ref.label,
        ...(ref.record?.color === undefined ? {} : { color: ref.record.color }),
        ...(count !== undefined && count.count > 0 ? { hint: String(count.count) } : {}),
        checked: ref.key === current.key,
        run: () => {
          pick(viewHash(ref));
        },
      };
    };
    const projects = [...navContexts.active, ...navContexts.paused, ...navContexts.done];
    space.overlays.menus.openMenu(
      anchor,
      [
        ...FIXED_VIEWS.map((k) => entry(fixedView(k))),
        ...(projects.length === 0 ? [] : [{ id: 'projects', label: 'Projects', group: true }]),
        ...projects.map((p) => entry(contextView(p))),
        ...(navContexts.places.length === 0 ? [] : [{ id: 'places', label: 'Places', group: true }]),
        ...navContexts.places.map((p) => entry(contextView(p))),
      ],
      { label: 'Views' },
    );
  };

  // ---- keys ----
  const rowAction = (key: RowKey, id: string): boolean => {
    const at = rowOrder.indexOf(id);
    switch (key) {
      case 'next':
      case 'previous': {
        const next = rowOrder[at + (key === 'next' ? 1 : -1)];
        if (next === undefined) return true;
        wantFocus.current = true;
        focusRow(next);
        return true;
      }
      case 'left':
      case 'right': {
        if (layout !== 'board') return false;
        const col = columns.findIndex((c) => c.ids.includes(id));
        const step = key === 'right' ? 1 : -1;
        for (let c = col + step; c >= 0 && c < columns.length; c += step) {
          const column = columns[c];
          if (column === undefined || (column.status === 'done' && !boardDoneOpen)) continue;
          const row = Math.max(0, columns[col]?.ids.indexOf(id) ?? 0);
          const target = column.ids[Math.min(row, column.ids.length - 1)];
          if (target === undefined) continue;
          wantFocus.current = true;
          focusRow(target);
          return true;
        }
        return true;
      }
      case 'toggle':
        toggle(id);
        return true;
      case 'when':
        return openWhenPopover(id, rowElement(rootRef.current, id));
      case 'move-to':
        openMoveTo(space, idsFor(id), rowElement(rootRef.current, id));
        return true;
      case 'snooze': {
        const todo = todos.get(id);
        const el = rowElement(rootRef.current, id);
        if (todo === undefined || el === null || statusOf(todo) === 'done') return false;
        openSnoozeMenu(workspaceTodoEnv(space), todo, el);
        return true;
      }
      case 'delete': {
        // Rows run their own; this serves cards.
        const todo = todos.get(id);
        if (todo === undefined) return false;
        void workspaceTodoEnv(space).remove(id, todo.text);
        return true;
      }
      case 'open':
        // A row expands where it is (as a click does); a card opens itself.
        if (layout !== 'list') return false;
        rowElement(rootRef.current, id)?.click();
        return true;
      case 'menu': {
        // The row's own menu, as a right click opens it.
        const row = rowElement(rootRef.current, id);
        if (row === null) return false;
        const box = row.getBoundingClientRect();
        row.dispatchEvent(
          new MouseEvent('contextmenu', { bubbles: true, clientX: box.left + 24, clientY: box.bottom }),
        );
        return true;
      }
      case 'up':
      case 'down':
      case 'top':
      case 'bottom':
        void moveRow(id, key);
        return true;
      default:
        return false;
    }
  };
  const moveRow = async (id: string, dir: 'up' | 'down' | 'top' | 'bottom') => {
    const answer = core.todosMove(
      id,
      dir,
      pageQuery(current, today, space.now.getSnapshot().now, grouping, sort, layout),
    );
    if (!answer.ok) {
      space.overlays.toasts.toast(answer.error.message, { tone: 'error' });
      return;
    }
    // Nothing at the ends of the group.
    const [step] = answer.ops;
    if (step === undefined) return;
    wantFocus.current = true;
    await space.write.dispatch(step.name, step.args, { quiet: true });
  };
  useEffect(() => {
    selectionRef.current = selection;
    menuDeps.current = {
      env: workspaceTodoEnv(space),
      records,
      layout,
      groupOf,
      isSelected: selection.isSelected,
      toggleSelected: selection.toggle,
      moveTo: (ids, anchor) => {
        openMoveTo(space, ids, anchor);
      },
      move: (id, dir) => void moveRow(id, dir),
      element: (id) => rowElement(rootRef.current, id),
    };
  });

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented || isTyping(e.target) || space.overlays.layers.size > 0) return;
      const target = e.target instanceof Element ? e.target : null;
      // Keys from elsewhere in the window (another pane, the rail) are not the page's.
      if (target !== null && target !== document.body && rootRef.current?.contains(target) !== true) return;
      const row = target?.closest<HTMLElement>('[data-todo]');
      const rowId = row?.dataset.todo;
      if (selection.keyDown(e, rowId)) {
        e.preventDefault();
        return;
      }
      if (rowId !== undefined) {
        const key = rowKeyOf(e, isMac());
        if (key !== null && rowAction(key, rowId)) {
          e.preventDefault();
          return;
        }
      }
      const key = pageKeyOf(e);
      if (key === null) return;
      switch (key) {
        case 'quick-add':
          if (quickRef.current === null) return;
          quickRef.current.focus();
          break;
        case 'new-project':
          if (target?.closest('[data-todos-nav]') !== null && target !== null) setCreating(true);
          else if (quickRef.current !== null) quickRef.current.focus();
          else return;
          break;
        case 'layout-list':
          setLayout('list');
          break;
        case 'layout-board':
          setLayout('board');
          break;
        case 'first-row': {
          const first = rowOrder[0];
          if (first === undefined) return;
          wantFocus.current = true;
          focusRow(first);
          break;
        }
        case 'group-sort':
          openGroupSort();
          break;
        case 'rename':
          if (record === undefined || rowId !== undefined) return;
          startRename();
          break;
        case 'filter':
          if (filterControls.current === null) return;
          filterControls.current.openFilter();
          break;
        case 'search':
          if (filterControls.current === null) return;
          filterControls.current.openSearch();
          break;
        default:
          return;
      }
      e.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
    };
  });

  // ---- drawing ----
  const quick = quickAddOf(current, today, space.calendar.addDays(today, 1));
  const empty = emptyStateOf(current);
  const renderHeader = (group: TodoGroup, shut: boolean) => (
    <div className={group.danger ? 'todos-group-head danger' : 'todos-group-head'} data-group={group.key}>
      <button
        type="button"
        className="todos-group-toggle"
        aria-expanded={!shut}
        aria-label={`${shut ? 'Expand' : 'Collapse'} ${group.label}`}
        onClick={() => {
          mapPref(space, 'collapsed', collapseKey(group), !shut);
        }}
      >
        <ViewIcon name={shut ? 'chevron-right' : 'chevron-down'} />
      </button>
      {group.link === null ? (
        <h3>{group.label}</h3>
      ) : (
        <h3>
          <a href={group.link}>{group.label}</a>
        </h3>
      )}
      <span className="todos-count">{group.countText}</span>
    </div>
  );

  const heading = (
    <>
      {record === undefined ? (
        <ViewIcon name={VIEW_ICONS[current.kind as keyof typeof VIEW_ICONS]} />
      ) : (
        <ColourDot colour={record.color} />
      )}
      {renaming && record !== undefined ? (
        <input
          className="todos-rename"
          aria-label="Name"
          defaultValue={record.title}
          // Opened by the owner's own key or menu pick.
          autoFocus
          onKeyDown={(e) => {
            if (e.key === 'Escape') {
              e.preventDefault();
              e.stopPropagation();
              setRenaming(false);
            } else if (e.key === 'Enter') {
              e.preventDefault();
              const title = e.currentTarget.value.trim();
              setRenaming(false);
              if (title !== '' && title !== record.title)
                void space.write.dispatch('page.rename', { id: record.id, title });
            }
          }}
          onBlur={() => {
            setRenaming(false);
          }}
        />
      ) : (
        <h1 className="todos-title">
          {current.label}
          {current.kind === 'today' ? <span className="todos-date"> · {weekdayDate(space, today, today)}</span> : null}
        </h1>
      )}
    </>
  );

  const empties = groups.every((g) => g.ids.length === 0);
  const firstRow = (): boolean => {
    const first = rowOrder[0];
    if (first === undefined) return false;
    wantFocus.current = true;
    focusRow(first);
    return true;
  };
  const content: ReactNode = empties ? (
    <div className="todos-empty">
      <p>{empty.text}</p>
      {empty.action === null ? null : 'href' in empty.action ? (
        <a className="button-link" href={empty.action.href}>
          {empty.action.label}
        </a>
      ) : (
        <button type="button" className="secondary" onClick={() => quickRef.current?.focus()}>
          {empty.action.label}
        </button>
      )}
    </div>
  ) : layout === 'board' ? (
    <TodoBoard
      columns={columns}
      doneOpen={boardDoneOpen}
      onDoneOpen={(open) => {
        mapPref(space, 'collapsed', boardDoneKey(current), !open);
      }}
      renderCard={(id) => renderRow(id, true)}
      prefetch={prefetch}
    />
  ) : (
    <TodoList
      entries={entries}
      renderRow={(id) => renderRow(id)}
      renderHeader={renderHeader}
      onShowOlder={() => {
        setShowOlder(true);
      }}
      reveal={reveal}
      prefetch={prefetch}
    />
  );

  return (
    <div
      className={`todos-page nav-${navMode}`}
      ref={rootRef}
      data-layout={layout}
      data-todos-view={current.key}
      data-selecting={selection.selecting ? '' : undefined}
      data-phone={phone ? '' : undefined}
      onClickCapture={selection.clickCapture}
      onFocus={(e) => {
        // Focus follows the keyboard and the pointer into rows and cards.
        const id = (e.target as HTMLElement).closest<HTMLElement>('[data-todo]')?.dataset.todo;
        if (id !== undefined && id !== focused) setFocused(id);
      }}
    >
      {dragGhost}
      {navShown ? (
        <div ref={navRef} className="todos-nav-frame">
          <ViewsNav
            current={current.key}
            counts={counts}
            contexts={navContexts}
            doneOpen={doneProjectsOpen}
            onDoneOpen={(open) => {
              space.prefs.set('todos.nav.doneProjects', !open);
            }}
            mode={navMode}
            width={navPrefs.width}
            onWidth={(width) => {
              setNavPane({ size: width });
            }}
            onPick={pick}
            onCreate={createProject}
            creating={creating}
            onCreating={setCreating}
          />
        </div>
      ) : null}
      <div className="todos-main">
        <header className="todos-header">
          {phone ? (
            <button
              type="button"
              className="todos-heading-button"
              aria-haspopup="menu"
              onClick={(e) => {
                openViewsMenu(e.currentTarget);
              }}
            >
              {heading}
              <ViewIcon name="chevron-down" />
            </button>
          ) : (
            <>
              {navMode === 'floating' || navPrefs.collapsed ? (
                <button
                  type="button"
                  className="icon-button"
                  data-views-toggle=""
                  aria-label={navShown ? 'Hide views' : 'Show views'}
                  aria-expanded={navShown}
                  onClick={toggleViews}
                >
                  <ViewIcon name="list-todo" />
                </button>
              ) : null}
              <div className="todos-heading">{heading}</div>
            </>
          )}
          <div className="todos-header-tools">
            {current.kind === 'done' ? null : (
              <button
                ref={groupButton}
                type="button"
                className="todos-group-button"
                aria-haspopup="menu"
                data-tooltip="Group and sort"
                data-tooltip-kbd="shift+v"
                onClick={(e) => {
                  openGroupSort(e.currentTarget);
                }}
              >
                Group: {layout === 'board' ? 'Status' : groupingLabel(grouping)}
              </button>
            )}
            {phone ? null : (
              <div
                className="todos-layout"
                role="radiogroup"
                aria-label="Layout"
                {...(current.kind === 'done' ? { 'data-tooltip': 'Done is a list' } : {})}
              >
                {(['list', 'board'] as const).map((option, i) => (
                  <button
                    key={option}
                    type="button"
                    role="radio"
                    aria-checked={layout === option}
                    disabled={current.kind === 'done'}
                    data-tooltip-kbd={String(i + 1)}
                    onClick={() => {
                      setLayout(option);
                    }}
                  >
                    {option === 'list' ? 'List' : 'Board'}
                  </button>
                ))}
              </div>
            )}
            <button
              ref={actionsButton}
              type="button"
              className="icon-button"
              aria-label="Page actions"
              aria-haspopup="menu"
              onClick={(e) => {
                space.overlays.menus.openMenu(e.currentTarget, pageActions(), { label: 'Page actions' });
              }}
            >
              <ViewIcon name="more" />
            </button>
          </div>
        </header>
        {record === undefined ? null : <ContextLine record={record} space={space} />}
        {notice === '' ? null : (
          <p className="todos-notice" role="status">
            {notice}
          </p>
        )}
        {page.ok ? null : (
          <p className="todos-notice error" role="alert">
            {page.message}
          </p>
        )}
        {current.kind === 'done' && filter === '' ? null : (
          <FilterBar
            key={current.key}
            f={filter}
            narrowing={narrowing}
            search={search}
            onSearch={setSearch}
            onFilter={setFilter}
            query={pageQuery(current, today, `${minute}:00`, grouping, sort, layout)}
            state={records}
            phone={phone}
            controlsRef={filterControls}
            onFirstRow={firstRow}
          />
        )}
        {quick === null ? null : (
          <div className="todos-quick">
            <QuickAdd key={current.key} placeholder={quick.placeholder} defaults={quick.defaults} inputRef={quickRef} />
          </div>
        )}
        {empties && narrowed ? (
          <NoMatch
            noun="todos"
            search={search}
            total={narrowing.total}
            onClear={(filters) => {
              if (filters) setFilter('', true);
              setSearch('');
            }}
          />
        ) : (
          content
        )}
        {selection.bar}
      </div>
    </div>
  );
}

/** The line under a project's or place's header: its kind, client, status and a link to its page. */
function ContextLine({ record, space }: { record: ContextRecord; space: WorkspaceSpace }) {
  const project = record.type === 'project';
  let client: { title: string; href: string } | null = null;
  if (project && record.client !== null && record.client !== undefined) {
    const found = space.coreClient.recordGet(record.client);
    const route = space.coreClient.routeOf(record.client);
    if (found.ok && found.value !== null && route.ok) client = { title: found.value.title ?? '', href: route.value };
  }
  return (
    <p className="todos-context-line">
      <span>{project ? 'Project' : 'Place'}</span>
      {client === null ? null : (
        <a href={client.href} className="todos-client">
          {client.title}
        </a>
      )}
      <span>{project ? (record.status ?? 'Active') : (record.kind ?? '')}</span>
      <a href={`#/${project ? 'projects' : 'places'}/${encodeURIComponent(record.slug)}`}>
        {project ? 'Open project ›' : 'Open place ›'}
      </a>
    </p>
  );
}
