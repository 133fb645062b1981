// The router over an in-memory history that behaves as a webview's does:
// pushing drops the entries ahead, following a link adds an entry without
// state and fires a history pop and then a hash change.

import { describe, expect, test, vi } from 'vitest';
import { LIBRARY_HASH, parseLocation } from '../src/shell/location.ts';
import {
  bindTitlebar,
  canGoBack,
  goBack,
  Router,
  viewParent,
  type BackSteps,
  type ChromeWindow,
  type FolderTree,
  type HistoryHost,
  type TitlebarController,
  type TitlebarNavigation,
} from '../src/shell/router.ts';
import { Sheets } from '../src/shell/sheets.ts';

interface Entry {
  state: unknown;
  hash: string;
}

class FakeHistory implements HistoryHost {
  entries: Entry[];
  at = 0;
  failPush = false;
  failState = false;
  assigned: string[] = [];
  private pops = new Set<(state: unknown) => void>();
  private changes = new Set<() => void>();

  constructor(hash = '', state: unknown = null) {
    this.entries = [{ hash, state }];
  }

  get current(): Entry {
    const entry = this.entries[this.at];
    if (entry === undefined) throw new Error('no entry');
    return entry;
  }

  hash(): string {
    return this.current.hash;
  }
  state(): unknown {
    if (this.failState) throw new Error('state unreadable');
    return this.current.state;
  }
  push(state: unknown, hash: string): void {
    if (this.failPush) throw new Error('push refused');
    this.add({ state, hash });
  }
  replace(state: unknown, hash?: string): void {
    this.entries[this.at] = { state, hash: hash ?? this.current.hash };
  }
  assign(hash: string): void {
    this.assigned.push(hash);
    this.add({ state: null, hash });
  }
  back(): void {
    this.move(-1);
  }
  forward(): void {
    this.move(1);
  }
  listen(onPop: (state: unknown) => void, onHashChange: () => void): () => void {
    this.pops.add(onPop);
    this.changes.add(onHashChange);
    return () => {
      this.pops.delete(onPop);
      this.changes.delete(onHashChange);
    };
  }

  /** A link to `hash` followed in the page. */
  follow(hash: string): void {
    this.add({ state: null, hash });
    for (const pop of this.pops) pop(null);
    for (const change of this.changes) change();
  }

  /** The address edited by hand: only a hash change is reported. */
  edit(hash: string): void {
    this.add({ state: null, hash });
    for (const change of this.changes) change();
  }

  private add(entry: Entry): void {
    this.entries.splice(this.at + 1);
    this.entries.push(entry);
    this.at = this.entries.length - 1;
  }

  private move(step: number): void {
    const before = this.current.hash;
    const next = this.at + step;
    if (next < 0 || next >= this.entries.length) return;
    this.at = next;
    for (const pop of this.pops) pop(this.current.state);
    if (this.current.hash !== before) for (const change of this.changes) change();
  }
}

const TODAY = '2025-02-13';

function started(history: FakeHistory, options: { phone?: boolean; flush?: () => Promise<void> } = {}) {
  const router = new Router({
    host: history,
    today: TODAY,
    phone: options.phone ?? false,
    calendarView: () => undefined,
    ...(options.flush === undefined ? {} : { flush: options.flush }),
  });
  const stop = router.start();
  return { router, stop };
}

function flags(router: Router) {
  const { hash, canBack, canForward } = router.state;
  return { hash, canBack, canForward };
}

describe('history index', () => {
  test('an entry without an index is stamped 0; an index found in the entry is adopted', () => {
    const fresh = new FakeHistory('#/notes', { other: 1 });
    const { router } = started(fresh);
    expect(fresh.current.state).toStrictEqual({ other: 1, orvo: 0 });
    expect(flags(router)).toStrictEqual({ hash: '#/notes', canBack: false, canForward: false });

    const reloaded = new FakeHistory('#/notes', { orvo: 3 });
    expect(flags(started(reloaded).router)).toStrictEqual({ hash: '#/notes', canBack: true, canForward: false });

    const unreadable = new FakeHistory('#/notes');
    unreadable.failState = true;
    const { router: third } = started(unreadable);
    expect(unreadable.current.state).toStrictEqual({ orvo: 0 });
    expect(third.state.canBack).toBe(false);
  });

  test('an empty location reads as the inbox', () => {
    const { router } = started(new FakeHistory(''));
    expect(router.state.hash).toBe('#/inbox');
    expect(router.state.loc.route).toStrictEqual({ kind: 'page', page: 'inbox', params: {} });
  });

  test('pushes, back and forward move the index; a push ahead drops forward', () => {
    const history = new FakeHistory('#/notes');
    const { router } = started(history);
    router.go('#/notes/a');
    router.go('notes/b');
    expect(history.entries.map((e) => e.state)).toStrictEqual([{ orvo: 0 }, { orvo: 1 }, { orvo: 2 }]);
    expect(flags(router)).toStrictEqual({ hash: '#notes/b', canBack: true, canForward: false });

    router.back();
    expect(flags(router)).toStrictEqual({ hash: '#/notes/a', canBack: true, canForward: true });
    router.back();
    expect(flags(router)).toStrictEqual({ hash: '#/notes', canBack: false, canForward: true });
    router.forward();
    expect(flags(router)).toStrictEqual({ hash: '#/notes/a', canBack: true, canForward: true });

    router.go('#/todos');
    expect(flags(router)).toStrictEqual({ hash: '#/todos', canBack: true, canForward: false });
    expect(history.entries.map((e) => e.hash)).toStrictEqual(['#/notes', '#/notes/a', '#/todos']);
  });

  test('going to the current hash adds nothing; replace rewrites the current entry with its index', () => {
    const history = new FakeHistory('#/notes');
    const { router } = started(history);
    router.go('#/notes/a');
    router.go('#/notes/a');
    expect(history.entries).toHaveLength(2);

    router.go('#/notes/b', { replace: true });
    expect(history.entries).toStrictEqual([
      { hash: '#/notes', state: { orvo: 0 } },
      { hash: '#/notes/b', state: { orvo: 1 } },
    ]);
    expect(flags(router)).toStrictEqual({ hash: '#/notes/b', canBack: true, canForward: false });
  });

  test('a redirect never adds an entry of its own', () => {
    const history = new FakeHistory('#/plan?x=1');
    const { router } = started(history);
    expect(history.entries).toStrictEqual([{ hash: '#/calendar/week/2025-02-10?x=1', state: { orvo: 0 } }]);
    expect(router.state.loc.route).toMatchObject({ kind: 'page', page: 'plan' });

    router.go('#/todos/all?x=1');
    expect(history.entries.map((e) => e.hash)).toStrictEqual(['#/calendar/week/2025-02-10?x=1', '#/todos?x=1']);
    router.go('#/todos/today/x');
    router.go('#/calendar/week/2025-02-12');
    expect(history.entries.map((e) => e.hash)).toStrictEqual([
      '#/calendar/week/2025-02-10?x=1',
      '#/todos?x=1',
      '#/todos/today',
      '#/calendar/week/2025-02-10',
    ]);
    router.go('#/calendar');
    expect(history.entries).toHaveLength(4);

    history.follow('#/todos/');
    expect(history.entries.slice(4)).toStrictEqual([{ hash: '#/todos', state: { orvo: 4 } }]);
    expect(router.state.hash).toBe('#/todos');
  });

  test('a followed link or an edited address is one more entry to go back from', () => {
    const history = new FakeHistory('#/notes');
    const { router } = started(history);
    history.follow('#/todos');
    expect(flags(router)).toStrictEqual({ hash: '#/todos', canBack: true, canForward: false });
    expect(history.current.state).toStrictEqual({ orvo: 1 });
    history.edit('#/notes/x');
    expect(history.current.state).toStrictEqual({ orvo: 2 });
    router.back();
    expect(flags(router)).toStrictEqual({ hash: '#/todos', canBack: true, canForward: true });
  });

  test('a failing history call falls back to setting the hash', () => {
    const history = new FakeHistory('#/notes');
    const { router } = started(history);
    history.failPush = true;
    router.go('#/todos');
    expect(history.assigned).toStrictEqual(['#/todos']);
    expect(flags(router)).toStrictEqual({ hash: '#/todos', canBack: true, canForward: false });
  });

  test('hashes are kept in the form the webview keeps them', () => {
    const history = new FakeHistory('#/notes');
    const { router } = started(history);
    router.go('#/notes/čaj ok');
    expect(router.state.hash).toBe('#/notes/%C4%8Daj%20ok');
    expect(router.state.loc.route).toStrictEqual({ kind: 'page', page: 'notes', params: { slug: 'čaj ok' } });
  });

  test('after stopping, the history is no longer followed', () => {
    const history = new FakeHistory('#/notes');
    const { router, stop } = started(history);
    stop();
    history.follow('#/todos');
    expect(router.state.hash).toBe('#/notes');
  });

  test('listeners hear each change, and a snapshot stays the same object until one', () => {
    const history = new FakeHistory('#/notes');
    const { router } = started(history);
    const seen: string[] = [];
    const unsubscribe = router.subscribe(() => seen.push(router.getSnapshot().hash));
    const before = router.getSnapshot();
    router.go('#/notes');
    expect(router.getSnapshot()).toBe(before);
    router.go('#/todos');
    history.follow('#/notes/a');
    unsubscribe();
    router.go('#/money');
    expect(seen).toStrictEqual(['#/todos', '#/notes/a']);
  });
});

describe('query changes', () => {
  test('removes empty and null parameters, sets the others, and replaces only when asked', () => {
    const history = new FakeHistory('#/notes/a?find=x&sheet=todo');
    const { router } = started(history);
    router.setQuery({ find: null, sheet: '', library: 'all', q: 'a b' });
    expect(router.state.hash).toBe('#/notes/a?library=all&q=a+b');
    expect(router.state.loc.query.get('q')).toBe('a b');
    expect(history.entries).toHaveLength(2);
    router.setQuery({ library: null, q: undefined }, { replace: true });
    expect(router.state.hash).toBe('#/notes/a');
    expect(history.entries).toHaveLength(2);
  });
});

describe('sheets in the route', () => {
  test('the first sheet adds an entry, a second replaces it, and closing goes back to where it opened', () => {
    const history = new FakeHistory('#/notes?library=all');
    const { router } = started(history);
    const sheets = new Sheets(router);
    expect(sheets.current()).toBeNull();

    sheets.open('todo', { id: 'todo:a1' });
    expect(router.state.hash).toBe('#/notes?library=all&sheet=todo%2Ftodo%3Aa1');
    expect(sheets.current()).toStrictEqual({ kind: 'todo', args: { id: 'todo:a1' } });
    expect(history.entries).toHaveLength(2);

    sheets.open('event', { new: '1', day: '2025-02-13' });
    expect(history.entries).toHaveLength(2);
    expect(sheets.current()).toStrictEqual({ kind: 'event', args: { new: '1', day: '2025-02-13' } });

    sheets.close();
    expect(history.at).toBe(0);
    expect(router.state.hash).toBe('#/notes?library=all');
    expect(router.state.canForward).toBe(true);
  });

  test('a sheet found in the address on arrival closes in place, keeping the history', () => {
    const history = new FakeHistory('#/todos?sheet=new/type=todo');
    const { router } = started(history);
    const sheets = new Sheets(router);
    expect(sheets.current()).toStrictEqual({ kind: 'new', args: { type: 'todo' } });
    sheets.close();
    expect(history.entries).toHaveLength(1);
    expect(router.state.hash).toBe('#/todos');
    expect(sheets.current()).toBeNull();
  });

  test('Back in the window closes a sheet, and a sheet left by navigating is not gone back to', () => {
    const history = new FakeHistory('#/notes');
    const { router } = started(history);
    const sheets = new Sheets(router);
    sheets.open('todo', 'todo:a1');
    history.back();
    expect(sheets.current()).toBeNull();

    sheets.open('todo', 'todo:a1');
    router.go('#/todos?sheet=todo/todo:b2');
    sheets.close();
    expect(router.state.hash).toBe('#/todos');
    expect(router.state.canBack).toBe(true);
  });
});

describe('today and the window size', () => {
  test('a location that starts redirecting is replaced by its target', () => {
    const history = new FakeHistory('#/business');
    const { router } = started(history, { phone: true });
    expect(router.state.loc.route).toStrictEqual({ kind: 'business' });
    router.setPhone(false);
    expect(history.entries).toStrictEqual([{ hash: '#/money', state: { orvo: 0 } }]);
    expect(router.state).toMatchObject({ hash: '#/money', phone: false });
  });

  test('a new today changes the fallback of a calendar hash but not a canonical one', () => {
    const history = new FakeHistory('#/calendar/day/2025-02-13');
    const { router } = started(history);
    router.setToday('2025-02-14');
    expect(router.state).toMatchObject({ today: '2025-02-14', hash: '#/calendar/day/2025-02-13' });
    router.go('#/calendar/day');
    expect(router.state.hash).toBe('#/calendar/day/2025-02-14');
  });

  test('the stored calendar view decides where the bare calendar goes', () => {
    let stored: unknown = 'month';
    const router = new Router({
      host: new FakeHistory('#/notes'),
      today: TODAY,
      phone: true,
      calendarView: () => stored,
    });
    router.start();
    router.go('#/calendar');
    expect(router.state.hash).toBe('#/calendar/month/2025-02');
    stored = 'nonsense';
    router.go('#/plan');
    expect(router.state.hash).toBe('#/calendar/day/2025-02-13');
  });
});

describe('navigating after a flush', () => {
  test('a failed flush stops the navigation', async () => {
    const history = new FakeHistory('#/notes/a');
    const flush = vi.fn(() => Promise.reject(new Error('An edit could not be saved. Return to your draft.')));
    const { router } = started(history, { flush });
    await expect(router.navigate('#/todos')).rejects.toThrow('An edit could not be saved. Return to your draft.');
    expect(flags(router)).toStrictEqual({ hash: '#/notes/a', canBack: false, canForward: false });
    expect(history.entries).toHaveLength(1);
  });

  test('the move happens only once the flush resolved', async () => {
    const history = new FakeHistory('#/notes/a');
    let release: () => void = () => undefined;
    const flush = () =>
      new Promise<void>((resolve) => {
        release = resolve;
      });
    const { router } = started(history, { flush });
    const moving = router.navigate('#/todos');
    await Promise.resolve();
    expect(router.state.hash).toBe('#/notes/a');
    release();
    await moving;
    expect(flags(router)).toStrictEqual({ hash: '#/todos', canBack: true, canForward: false });
  });
});

describe('the parent of the current view', () => {
  // projects ⊂ work; sub ⊂ old, and old is archived.
  const folders: Record<string, { parent: string | null; live: boolean }> = {
    'folder:work': { parent: null, live: true },
    'folder:projects': { parent: 'folder:work', live: true },
    'folder:old': { parent: null, live: false },
    'folder:sub': { parent: 'folder:old', live: true },
  };
  const notes: Record<string, string | null> = { plan: 'folder:projects', loose: null, dusty: 'folder:old' };
  const tree: FolderTree = {
    noteFolder: (slug) => notes[slug],
    folderParent: (id) => folders[id]?.parent,
    isLiveFolder: (id) => folders[id]?.live === true,
  };
  const at = (hash: string) => parseLocation(hash, { today: TODAY, phone: false });

  test.each([
    ['#/notes/plan', '#/notes/f/projects'],
    ['#/notes/loose', LIBRARY_HASH],
    ['#/notes/dusty', LIBRARY_HASH],
    ['#/notes/missing', null],
    ['#/notes/f/projects', '#/notes/f/work'],
    ['#/notes/f/work', LIBRARY_HASH],
    ['#/notes/f/sub', LIBRARY_HASH],
    ['#/notes/f/missing', null],
    ['#/notes', null],
    ['#/notes?library=all', null],
    ['#/notes/plan?library=all', null],
    ['#/money', LIBRARY_HASH],
    ['#/nope', LIBRARY_HASH],
    ['#/todos/today', LIBRARY_HASH],
  ])('%s', (hash, parent) => {
    expect(viewParent(at(hash), false, tree)).toBe(parent);
  });

  test('a blank tab in pane 1 leads to the library, even from the library', () => {
    expect(viewParent(at('#/notes?library=all'), true, tree)).toBe(LIBRARY_HASH);
    expect(viewParent(at('#/notes/plan'), true, tree)).toBe(LIBRARY_HASH);
  });
});

describe('the Back action', () => {
  function steps(overrides: Partial<BackSteps> = {}) {
    const log: string[] = [];
    const all: BackSteps = {
      flush: () => {
        log.push('flush');
        return Promise.resolve();
      },
      settingsOpen: () => false,
      closeSettings: () => log.push('close settings'),
      parent: () => (log.includes('leave blank tab') ? null : LIBRARY_HASH),
      leaveBlankTab: () => log.push('leave blank tab'),
      go: (hash) => log.push(`go ${hash}`),
      ...overrides,
    };
    return { all, log };
  }

  test('closes the settings page when it is open, and goes nowhere else', async () => {
    const { all, log } = steps({ settingsOpen: () => true });
    expect(await goBack(all)).toBe(true);
    expect(log).toStrictEqual(['flush', 'close settings']);
  });

  test('takes the parent as it was before leaving the blank tab', async () => {
    const { all, log } = steps();
    expect(await goBack(all)).toBe(true);
    expect(log).toStrictEqual(['flush', 'leave blank tab', `go ${LIBRARY_HASH}`]);
  });

  test('without a parent nothing moves', async () => {
    const { all, log } = steps({ parent: () => null });
    expect(await goBack(all)).toBe(false);
    expect(log).toStrictEqual(['flush', 'leave blank tab']);
  });

  test('a failed flush moves nothing', async () => {
    const { all, log } = steps({ flush: () => Promise.reject(new Error('An edit is still saving. Try again.')) });
    await expect(goBack(all)).rejects.toThrow('An edit is still saving. Try again.');
    expect(log).toStrictEqual([]);
  });

  test('Back is offered while the settings page is open or the view has a parent', () => {
    expect(canGoBack({ settingsOpen: () => true, parent: () => null })).toBe(true);
    expect(canGoBack({ settingsOpen: () => false, parent: () => '#/notes/f/x' })).toBe(true);
    expect(canGoBack({ settingsOpen: () => false, parent: () => null })).toBe(false);
  });
});

describe('the title bar', () => {
  function chrome() {
    const target = new EventTarget() as EventTarget & ChromeWindow;
    const offered: TitlebarNavigation[] = [];
    const controller: TitlebarController = { setNavigation: (navigation) => offered.push(navigation) };
    const mount = () => {
      target.__QUARN_TITLEBAR__ = controller;
      target.dispatchEvent(new Event('quarn-titlebar-ready'));
    };
    return { target, offered, mount };
  }

  test('Back is offered to a title bar that mounts later, updated, and withdrawn at the end', () => {
    const { target, offered, mount } = chrome();
    const back = vi.fn();
    const binding = bindTitlebar(target, back, true);
    expect(offered).toHaveLength(0);
    mount();
    expect(offered).toHaveLength(1);
    expect(offered[0]).toMatchObject({ canBack: true, canForward: false });
    offered[0]?.back();
    expect(back).toHaveBeenCalledTimes(1);

    binding.setCanBack(false);
    binding.setCanBack(false);
    expect(offered.map((n) => n.canBack)).toStrictEqual([true, false]);

    binding.stop();
    expect(offered.at(-1)).toMatchObject({ canBack: false, canForward: false });
    offered.at(-1)?.back();
    expect(back).toHaveBeenCalledTimes(1);
    mount();
    expect(offered).toHaveLength(3);
  });

  test('a title bar already there is offered Back at once, and Forward never', () => {
    const { target, offered, mount } = chrome();
    mount();
    bindTitlebar(target, () => undefined, false);
    expect(offered).toHaveLength(1);
    expect(offered[0]).toMatchObject({ canBack: false, canForward: false });
    mount();
    expect(offered.map((n) => n.canForward)).toStrictEqual([false, false]);
  });
});
