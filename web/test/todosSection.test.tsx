// @vitest-environment jsdom
// The "Todos" section of a record's page over the real core, inside a
// stand-in workspace whose writes run through the core: five rows until
// "Show all", the done ones behind "Show done", the context shown only when
// it is not the record, the quick-add defaults and placeholder by record
// type, the link to the Todos view, the empty state and the rows' keys.

import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from 'vitest';
import { CoreClient } from '../src/core/client.ts';
import type { CoreError } from '../src/core/types.ts';
import { WorkspaceContext } from '../src/shell/workspaceContext.ts';
import type { WorkspaceSpace } from '../src/shell/workspaceSpace.ts';
import { coreCalendar } from '../src/time/calendar.ts';
import TodosSection from '../src/time/todos/section/TodosSection.tsx';
import { createOverlays } from '../src/ui/overlays.ts';

const NOW = '2026-03-05T12:00:00';

let core: CoreClient;
let loadVault: object;

beforeAll(async () => {
  const file = path.join(import.meta.dirname, '../src/core/generated/folian_core.wasm');
  core = await CoreClient.load(new Uint8Array(readFileSync(file)));
  // The vault of the shared case file: Roof repair has six open todos
  // (one of them also at Home) and three done ones; Ana is named by two.
  const cases = JSON.parse(
    readFileSync(path.join(import.meta.dirname, '../../core/tests/cases/todos_related.json'), 'utf8'),
  ) as { cases: { request: object }[] };
  loadVault = cases.cases[0]?.request ?? {};
});

beforeEach(() => {
  const loaded = core.call(loadVault);
  if (!loaded.ok) throw new Error(loaded.error.message);
});

afterEach(cleanup);

interface Options {
  onError?: (error: CoreError) => void;
}

/** A workspace whose writes run through the core and are recorded. */
function workspace() {
  let snapshot = { records: [] as unknown[] };
  const listeners = new Set<() => void>();
  const writes: [string, Record<string, unknown>][] = [];
  const go = vi.fn();
  let made = 0;
  const dispatch = (op: string, args: Record<string, unknown>, options?: Options) => {
    writes.push([op, args]);
    made += 1;
    const full = op === 'todo.add' && args.id === undefined ? { ...args, id: `item:new${String(made)}` } : args;
    const answer = core.op({ opId: `w${String(made)}`, op, args: full, at: NOW, actor: { who: 'tamsel' } });
    if (!answer.ok) {
      options?.onError?.(answer.error);
      return Promise.resolve(undefined);
    }
    snapshot = { records: [] };
    for (const listener of listeners) listener();
    return Promise.resolve(answer.result);
  };
  const clock = { now: NOW, today: NOW.slice(0, 10) };
  const space = {
    coreClient: core,
    subscribe: (listener: () => void) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    getSnapshot: () => snapshot,
    now: { subscribe: () => () => undefined, getSnapshot: () => clock },
    write: { dispatch },
    overlays: createOverlays(document),
    calendar: coreCalendar(core),
    go,
    flusher: { addHook: () => () => undefined },
  } as unknown as WorkspaceSpace;
  return { space, writes, go };
}

function show(id: string, type: string) {
  const ws = workspace();
  render(
    <WorkspaceContext.Provider value={ws.space}>
      <TodosSection record={{ id, type }} />
    </WorkspaceContext.Provider>,
  );
  return ws;
}

const rowTexts = () =>
  screen
    .queryAllByRole('group')
    .flatMap((el) => (el.dataset.todo === undefined ? [] : [el.getAttribute('aria-label')]));
const button = (name: string) => screen.getByRole('button', { name });
const click = (name: string) => {
  act(() => {
    fireEvent.click(button(name));
  });
};

const ROOF_OPEN = ['Measure roof', 'Call roofer', 'Order tiles', 'Borrow ladder', 'Fix gutter', 'Ask for a quote'];
const ROOF_DONE = ['Draw the plan', 'Pay deposit', 'Buy nails'];

describe('the rows', () => {
  test('six open todos show five and “Show all 6”; “Show fewer” returns to five', () => {
    show('project:roof', 'project');
    expect(screen.getByRole('heading', { name: 'Todos 6' })).toBeTruthy();
    expect(rowTexts()).toEqual(ROOF_OPEN.slice(0, 5));
    click('Show all 6');
    expect(rowTexts()).toEqual(ROOF_OPEN);
    click('Show fewer');
    expect(rowTexts()).toEqual(ROOF_OPEN.slice(0, 5));
  });

  test('the done ones come after “Show done 3”, last, and count toward “Show all”', () => {
    show('project:roof', 'project');
    click('Show done 3');
    expect(rowTexts()).toEqual(ROOF_OPEN.slice(0, 5));
    click('Show all 9');
    expect(rowTexts()).toEqual([...ROOF_OPEN, ...ROOF_DONE]);
    click('Hide done');
    expect(rowTexts()).toEqual(ROOF_OPEN);
    expect(screen.getByRole('button', { name: 'Show done 3' })).toBeTruthy();
  });

  test('a row shows its context only when the context is not the record', () => {
    show('project:roof', 'project');
    const row = (text: string) => screen.getByRole('group', { name: text });
    expect(within(row('Borrow ladder')).getByRole('link', { name: 'Home' })).toBeTruthy();
    expect(within(row('Fix gutter')).queryByRole('link')).toBeNull();
  });

  test('fewer than six open todos and none done: no “Show all”, no “Show done”', () => {
    show('person:ana', 'person');
    expect(rowTexts()).toEqual(['Lunch with Ana', 'Ask for a quote']);
    expect(screen.queryByRole('button', { name: /^Show/u })).toBeNull();
  });
});

describe('the quick-add field by record type', () => {
  const table = [
    {
      id: 'project:roof',
      type: 'project',
      placeholder: 'Add todo for Roof repair…',
      defaults: { context: 'project:roof' },
    },
    { id: 'place:home', type: 'place', placeholder: 'Add todo for Home…', defaults: { context: 'place:home' } },
    { id: 'person:ana', type: 'person', placeholder: 'Add todo for Ana Novak…', defaults: { people: ['person:ana'] } },
    // A title that ends in a period takes no ellipsis.
    { id: 'org:acme', type: 'org', placeholder: 'Add todo for Acme d.o.o.', defaults: { about: 'org:acme' } },
    { id: 'topic:bees', type: 'topic', placeholder: 'Add todo for Bees…', defaults: { about: 'topic:bees' } },
  ];
  test.each(table)(
    '$type: “$placeholder”, and the new todo is listed here',
    async ({ id, type, placeholder, defaults }) => {
      const { writes } = show(id, type);
      const field = screen.getByPlaceholderText(placeholder);
      fireEvent.change(field, { target: { value: 'Check the chimney' } });
      await act(async () => {
        fireEvent.keyDown(field, { key: 'Enter' });
        await Promise.resolve();
      });
      expect(writes).toEqual([['todo.add', { text: 'Check the chimney', defaults }]]);
      await waitFor(() => {
        expect(rowTexts()).toContain('Check the chimney');
      });
    },
  );
});

describe('the section around the rows', () => {
  test('a project and a place link to their Todos view; a person does not', () => {
    const { go } = show('project:roof', 'project');
    const link = screen.getByRole('link', { name: 'Open in Todos ›' });
    expect(link.getAttribute('href')).toBe('#/todos/p/roof');
    fireEvent.click(link);
    expect(go).toHaveBeenCalledWith('#/todos/p/roof');
    cleanup();
    show('place:home', 'place');
    expect(screen.getByRole('link', { name: 'Open in Todos ›' }).getAttribute('href')).toBe('#/todos/at/home');
    cleanup();
    show('person:ana', 'person');
    expect(screen.queryByRole('link', { name: 'Open in Todos ›' })).toBeNull();
  });

  test('a record nothing names: the count 0, a calm line and the field', () => {
    show('topic:bees', 'topic');
    expect(screen.getByRole('heading', { name: 'Todos 0' })).toBeTruthy();
    expect(screen.getByText('No open todos.')).toBeTruthy();
    expect(rowTexts()).toEqual([]);
    expect(screen.getByPlaceholderText('Add todo for Bees…')).toBeTruthy();
  });
});

describe('keys on the rows', () => {
  const focused = () => (document.activeElement as HTMLElement | null)?.getAttribute('aria-label');
  const press = (key: string) => {
    act(() => {
      fireEvent.keyDown(document.activeElement ?? document.body, { key });
    });
  };

  test('one row is in the tab order; j and k walk the rows, stopping at the ends', () => {
    show('person:ana', 'person');
    const tabbable = screen.getAllByRole('group').filter((el) => el.dataset.todo !== undefined && el.tabIndex === 0);
    expect(tabbable.map((el) => el.getAttribute('aria-label'))).toEqual(['Lunch with Ana']);
    act(() => {
      tabbable[0]?.focus();
    });
    press('j');
    expect(focused()).toBe('Ask for a quote');
    press('j');
    expect(focused()).toBe('Ask for a quote');
    press('k');
    expect(focused()).toBe('Lunch with Ana');
  });

  test('Enter expands the row; d ticks it and the focus moves to the row now in its place', async () => {
    const { writes } = show('person:ana', 'person');
    const first = screen.getByRole('group', { name: 'Lunch with Ana' });
    act(() => {
      first.focus();
    });
    press('d');
    expect(writes).toEqual([['todo.toggle', { id: 'item:lunch', at: NOW }]]);
    await waitFor(() => {
      expect(rowTexts()).toEqual(['Ask for a quote']);
    });
    expect(focused()).toBe('Ask for a quote');
    press('Enter');
    expect(screen.getByRole('group', { name: 'Ask for a quote' }).dataset.state).toBe('open');
  });
});
