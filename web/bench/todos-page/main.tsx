// A page built only for the Todos page benchmark. Two lists of the All view
// stand side by side, each over its own core: one of 50 todos and one of
// 5,000. A round ticks one todo of a list and draws the list again the way
// the page does (the view's groups from the core, the rows drawn read in one
// call, the virtualised list with memoised rows), until React committed.
// Answers through `window.todosBench` with the medians of both sides. The
// rows are the product's todo rows, inside a stand-in workspace that gives
// them the side's core and a fixed clock.

import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import { loadCore } from '../../src/core/browser.ts';
import type { CoreClient } from '../../src/core/client.ts';
import { WorkspaceContext } from '../../src/shell/workspaceContext.ts';
import type { WorkspaceSpace } from '../../src/shell/workspaceSpace.ts';
import { coreCalendar } from '../../src/time/calendar.ts';
import { TodoRow } from '../../src/time/todos/row/index.ts';
import { createOverlays } from '../../src/ui/overlays.ts';
import { listEntriesOf, TodoList, type ListEntry } from '../../src/time/todos/list/TodoList.tsx';
import { readPage, TodoCache, type PageAnswer } from '../../src/time/todos/todosData.ts';
import { fixedView, pageQuery } from '../../src/time/todos/todosModel.ts';
import '../../src/time/todos/todosPage.css';

export interface TodosBenchResult {
  rounds: number;
  small: number;
  large: number;
  smallRows: number;
  largeRows: number;
  /** Rows in the document for each list after the last round. */
  smallDrawn: number;
  largeDrawn: number;
  /** The core's operation alone, for each list. */
  smallChange: number;
  largeChange: number;
  /** Of the measured time, the core's reading of the view. */
  smallRead: number;
  largeRead: number;
}

declare global {
  interface Window {
    todosBench: { run(rounds: number): Promise<TodosBenchResult> };
    collectGarbage?: () => Promise<void>;
  }
}

const TODAY = '2026-12-15';
const NOW = '2026-12-15T10:00:00';

function check(condition: boolean, message: string): asserts condition {
  if (!condition) throw new Error(message);
}

function median(values: readonly number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 === 1 ? (sorted[mid] ?? NaN) : ((sorted[mid - 1] ?? NaN) + (sorted[mid] ?? NaN)) / 2;
}

/** A vault of `count` open todos without a project, a third of them with a day. */
function loadTodos(core: CoreClient, count: number): void {
  const fresh = core.docNew();
  check(fresh.ok, 'no new vault');
  const doc = fresh.doc as unknown as { recs: unknown[] };
  for (let i = 0; i < count; i++) {
    const n = String(i).padStart(5, '0');
    doc.recs.push({
      id: `item:t${n}`,
      type: 'item',
      slug: `t${n}`,
      aliases: [],
      archived: null,
      created: '2026-12-01T08:00:00',
      createdBy: 'manual',
      updated: '2026-12-01T08:00:00',
      updatedBy: 'manual',
      title: `Todo number ${n}`,
      task: { status: 'todo', done: null, ...(i % 3 === 0 ? { day: `2026-12-${String(16 + (i % 14))}` } : {}) },
    });
  }
  const loaded = core.docLoad(doc);
  check(loaded.ok, `the vault did not load: ${loaded.ok ? '' : loaded.error.message}`);
}

/** One list of the page over its own core, drawn again after each tick. */
class Side {
  private readonly cache: TodoCache;
  private readonly root: Root;
  private readonly space: WorkspaceSpace;
  private version = 0;
  private ticks = 0;
  private page: PageAnswer | undefined;
  private entries: ListEntry[] | undefined;
  /** The core's own time for each tick's operation, for the report. */
  readonly changeMs: number[] = [];
  /** The core's reading of the view after each change, for the report. */
  readonly readMs: number[] = [];

  constructor(
    private readonly core: CoreClient,
    readonly rows: number,
    readonly host: HTMLElement,
  ) {
    loadTodos(core, rows);
    this.cache = new TodoCache(core);
    this.root = createRoot(host);
    const clock = { now: NOW, today: TODAY };
    const view = { records: [] };
    this.space = {
      coreClient: core,
      calendar: coreCalendar(core),
      overlays: createOverlays(document),
      subscribe: () => () => undefined,
      getSnapshot: () => view,
      now: { subscribe: () => () => undefined, getSnapshot: () => clock },
    } as unknown as WorkspaceSpace;
  }

  /** Draws the list as the page does for the current state. */
  draw(): void {
    this.cache.sync(this.version, TODAY);
    const start = performance.now();
    const page = readPage(
      this.core,
      pageQuery(fixedView('all'), TODAY, NOW, 'project', { field: 'manual', desc: false }, 'list'),
      this.page,
    );
    check(page.ok, 'the view was refused');
    this.readMs.push(performance.now() - start);
    // As the page memoises them: the entries follow the groups' list.
    if (page !== this.page || this.entries === undefined) this.entries = listEntriesOf(page.groups, () => false, false);
    this.page = page;
    const entries = this.entries;
    const cache = this.cache;
    flushSync(() => {
      this.root.render(
        <WorkspaceContext.Provider value={this.space}>
          <TodoList
            entries={entries}
            renderRow={(id) => {
              const todo = cache.get(id);
              return todo === undefined ? null : <TodoRow todo={todo} active={false} />;
            }}
            renderHeader={(group) => <h3>{group.label}</h3>}
            onShowOlder={noop}
            reveal={null}
            prefetch={(ids) => {
              cache.prefetch(ids);
            }}
          />
        </WorkspaceContext.Provider>,
      );
    });
  }

  /** Ticks the first todo (done, then open again) and draws the list; answers the milliseconds. */
  tick(): number {
    const start = performance.now();
    const answer = this.core.op({
      opId: `tick-${String(++this.ticks)}`,
      op: 'todo.toggle',
      args: { id: 'item:t00001', at: NOW },
      at: NOW,
      actor: { who: 'tamsel' },
    });
    check(answer.ok, `the tick was refused: ${answer.ok ? '' : answer.error.message}`);
    const changed = performance.now();
    this.version += 1;
    this.draw();
    const end = performance.now();
    this.changeMs.push(changed - start);
    return end - changed;
  }

  drawn(): number {
    return this.host.querySelectorAll('[data-todo]').length;
  }
}

function noop(): void {
  // Nothing: the benchmark only ticks through the core.
}

function pane(): HTMLElement {
  const el = document.createElement('div');
  el.style.cssText = 'display:flex;flex-direction:column;height:760px;width:600px;float:left';
  document.getElementById('root')?.append(el);
  return el;
}

const first = await loadCore();
const small = new Side(first, 50, pane());
const large = new Side(first.sibling(), 5000, pane());
small.draw();
large.draw();

async function run(rounds: number): Promise<TodosBenchResult> {
  const times = { small: [] as number[], large: [] as number[] };
  // Warm both sides before measuring.
  for (let i = 0; i < 4; i++) {
    small.tick();
    large.tick();
  }
  for (let i = 0; i < rounds; i++) {
    await window.collectGarbage?.();
    // Sides alternate which goes first.
    const order = i % 2 === 0 ? (['small', 'large'] as const) : (['large', 'small'] as const);
    for (const side of order) times[side].push((side === 'small' ? small : large).tick());
  }
  return {
    rounds,
    small: median(times.small),
    large: median(times.large),
    smallRows: small.rows,
    largeRows: large.rows,
    smallDrawn: small.drawn(),
    largeDrawn: large.drawn(),
    smallChange: median(small.changeMs.slice(4)),
    largeChange: median(large.changeMs.slice(4)),
    smallRead: median(small.readMs.slice(5)),
    largeRead: median(large.readMs.slice(5)),
  };
}

window.todosBench = { run };
const status = document.getElementById('status');
if (status !== null) status.textContent = 'ready';
