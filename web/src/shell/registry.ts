// The feature registry: one per window, filled at start-up. Features
// contribute pages, record sections, sheets, blocks, actions, commands,
// sidebar entries and keyed definitions; the workspace reads them from here
// and never names a feature itself.
//
// A key can be taken once. Entries registered under the built-in base unit
// are soft: a feature may replace each of them once.

import type { CoreClient } from '../core/client.ts';
import type { LayerStack } from '../ui/layers.ts';
import type { MenuStore } from '../ui/menuStore.ts';
import type { PickerStore } from '../ui/pickerStore.ts';

/** The unit the workspace's own entries are registered under. */
export const BASE_UNIT = 'b1';

/** A lazily loaded module whose default export is what gets shown. */
export type ModuleLoader<M = unknown> = () => Promise<{ default: M }>;

/** What the registry needs of a record. */
export interface RegistryRecord {
  readonly id: string;
  readonly type: string;
}

export interface SectionDef<S = unknown> {
  readonly key: string;
  readonly order: number;
  readonly label: string;
  readonly load: ModuleLoader;
  /** Whether the record shows this section; shown when absent. */
  readonly when?: (record: RegistryRecord, state: S) => boolean;
}

export interface RecordAction {
  readonly id: string;
  readonly label: string;
  readonly icon?: string;
  run(): void | Promise<void>;
}

export type ActionProvider<S = unknown> = (record: RegistryRecord, state: S) => readonly RecordAction[];

/** An action provider whose module is loaded the first time actions are asked for. */
export interface LazyActionProvider<S = unknown> {
  readonly lazy: ModuleLoader<ActionProvider<S>>;
}

export interface Command<C = unknown> {
  readonly id: string;
  readonly label: string;
  readonly group: string;
  readonly icon: string;
  /** The key hint shown beside the label. */
  readonly kbd?: string;
  readonly keywords: readonly string[];
  when(context: C): boolean;
  run(context: C): void | Promise<void>;
}

export interface NavEntry<S = unknown> {
  readonly key: string;
  readonly label: string;
  readonly icon: string;
  readonly href: string;
  readonly order: number;
  readonly kbd?: string;
  readonly badge?: (state: S) => number | string | null;
}

export type BlockRenderer = (props: Readonly<Record<string, unknown>>) => unknown;

/** Computes a derived value from the state and the current Stamp. */
export type Derive<S = unknown> = (state: S, now: string) => unknown;

/** The tables of keyed definitions whose shapes belong to the features that read them. */
export type DefinitionTable =
  | 'settings'
  | 'terminals'
  | 'backends'
  | 'inboxRows'
  | 'folderViews'
  | 'importers'
  | 'dropTargets'
  | 'fileTargets'
  | 'footers';

/** The word a table's entries are called by in a registry error. */
const DEFINITION_KIND: Readonly<Record<DefinitionTable, string>> = {
  settings: 'settings',
  terminals: 'terminal',
  backends: 'backend',
  inboxRows: 'inboxRow',
  folderViews: 'folderView',
  importers: 'importer',
  dropTargets: 'dropTarget',
  fileTargets: 'fileTarget',
  footers: 'footer',
};

/**
 * What a background service gets when the workspace starts once the vault is
 * open: the window, its core, the write layer, the overlays' menus, pickers
 * and layer stack, navigation, the clock and word of every change of the vault.
 */
export interface ServiceHost {
  readonly win: Window;
  readonly core: CoreClient;
  /** Runs an operation through the window's write layer. */
  dispatch(
    op: string,
    args: Record<string, unknown>,
    options?: { rule?: boolean; quiet?: boolean; onError?: (error: { message: string }) => void },
  ): Promise<unknown>;
  readonly menus: MenuStore;
  /** The window's one open picker (popovers such as the When picker open through it). */
  readonly pickers: PickerStore;
  readonly layers: LayerStack;
  go(hash: string): void;
  /** The wall time as a Stamp. */
  now(): string;
  /** Whether the vault is locking or closing: services then act no more. */
  locked(): boolean;
  /** Calls `listener` after every change of the vault; answers its removal. */
  onVaultChange(listener: () => void): () => void;
}

/** Starts a service; answers its stop. */
export type ServiceStart = (host: ServiceHost) => () => void;

/** What a feature may use while it registers: the window's core, when the workspace has one. */
export interface FeatureHost {
  readonly core: CoreClient;
}

export interface Feature<S = unknown, C = unknown> {
  readonly id: string;
  readonly name: string;
  readonly icon: string;
  readonly sidebar?: readonly NavEntry<S>[];
  register(registry: Registry<S, C>, host?: FeatureHost): void;
}

/** The error of a key registered twice. */
export function registeredTwice(kind: string, key: string, unit: string): Error {
  return new Error(`registry: ${kind} "${key}" registered twice (unit ${unit})`);
}

interface Slot<T> {
  value: T;
  soft: boolean;
}

/** One keyed table: a taken key fails unless it holds a soft entry replaced by a feature. */
class Table<T> {
  private readonly slots = new Map<string, Slot<T>>();

  constructor(private readonly kind: string) {}

  put(key: string, value: T, unit: string): void {
    const taken = this.slots.get(key);
    if (taken !== undefined && !(taken.soft && unit !== BASE_UNIT)) throw registeredTwice(this.kind, key, unit);
    this.slots.set(key, { value, soft: unit === BASE_UNIT });
  }

  get(key: string): T | undefined {
    return this.slots.get(key)?.value;
  }

  has(key: string): boolean {
    return this.slots.has(key);
  }

  keys(): string[] {
    return [...this.slots.keys()];
  }

  values(): T[] {
    return [...this.slots.values()].map((slot) => slot.value);
  }

  entries(): [string, T][] {
    return [...this.slots].map(([key, slot]) => [key, slot.value]);
  }
}

/** Entries sorted by `order`, equal orders in the order they were registered. */
function byOrder<T extends { readonly order: number }>(entries: readonly T[]): T[] {
  return [...entries].sort((a, b) => a.order - b.order);
}

export class Registry<S = unknown, C = unknown> {
  private unit = BASE_UNIT;
  private readonly pages = new Table<ModuleLoader>('page');
  private readonly sections = new Table<SectionDef<S>>('section');
  private readonly sheets = new Table<ModuleLoader>('sheet');
  private readonly blocks = new Table<BlockRenderer>('block');
  private readonly commands = new Table<Command<C>>('command');
  private readonly nav = new Table<NavEntry<S>>('sidebar');
  private readonly pageSidebars = new Table<ModuleLoader>('pageSidebar');
  private readonly derives = new Table<Derive<S>>('derive');
  private readonly serviceStarts = new Table<ServiceStart>('service');
  private readonly definitions = new Map<DefinitionTable, Table<unknown>>();
  private readonly providers = new Map<string, { provider: ActionProvider<S> | LazyActionProvider<S> }[]>();
  private readonly lazyProviders = new Map<LazyActionProvider<S>, Promise<ActionProvider<S>>>();
  private readonly derived = new Map<string, { derive: Derive<S>; state: S; minute: string; value: unknown }>();

  /** The unit registering now: the base unit outside `register`. */
  get currentUnit(): string {
    return this.unit;
  }

  /** Adds a feature's sidebar entries and runs its registration step under its identifier. */
  register(feature: Feature<S, C>, host?: FeatureHost): void {
    const outer = this.unit;
    this.unit = feature.id;
    try {
      for (const entry of feature.sidebar ?? []) this.navEntry(entry);
      feature.register(this, host);
    } finally {
      this.unit = outer;
    }
  }

  // ---- registration -------------------------------------------------------------

  page(name: string, loader: ModuleLoader): void {
    this.pages.put(name, loader, this.unit);
  }

  section(type: string, section: SectionDef<S>): void {
    this.sections.put(`${type}/${section.key}`, section, this.unit);
  }

  sheet(kind: string, loader: ModuleLoader): void {
    this.sheets.put(kind, loader, this.unit);
  }

  block(name: string, renderer: BlockRenderer): void {
    this.blocks.put(name, renderer, this.unit);
  }

  /** Adds an action provider for a record type; providers are not keyed, so none is refused. */
  actions(type: string, provider: ActionProvider<S> | LazyActionProvider<S>): void {
    const list = this.providers.get(type) ?? [];
    list.push({ provider });
    this.providers.set(type, list);
  }

  command(command: Command<C>): void {
    this.commands.put(command.id, command, this.unit);
  }

  navEntry(entry: NavEntry<S>): void {
    this.nav.put(entry.key, entry, this.unit);
  }

  /**
   * The sidebar shown beside a page (the left sidebar of the layout): the
   * workspace draws its frame and shows the module's view inside it while
   * that page is open.
   */
  pageSidebar(page: string, loader: ModuleLoader): void {
    this.pageSidebars.put(page, loader, this.unit);
  }

  /** A service the workspace starts once the vault is open and stops with the workspace. */
  service(key: string, start: ServiceStart): void {
    this.serviceStarts.put(key, start, this.unit);
  }

  derive(key: string, derive: Derive<S>): void {
    this.derives.put(key, derive, this.unit);
  }

  define(table: DefinitionTable, key: string, definition: unknown): void {
    let found = this.definitions.get(table);
    if (found === undefined) {
      found = new Table<unknown>(DEFINITION_KIND[table]);
      this.definitions.set(table, found);
    }
    found.put(key, definition, this.unit);
  }

  // ---- reading ------------------------------------------------------------------

  /** The services in the order they were registered. */
  services(): ServiceStart[] {
    return this.serviceStarts.values();
  }

  pageLoader(name: string): ModuleLoader | undefined {
    return this.pages.get(name);
  }

  hasPage(name: string): boolean {
    return this.pages.has(name);
  }

  pageSidebarLoader(page: string): ModuleLoader | undefined {
    return this.pageSidebars.get(page);
  }

  /** The pages that have a sidebar, in the order they were registered. */
  pagesWithSidebar(): string[] {
    return this.pageSidebars.keys();
  }

  sheetLoader(kind: string): ModuleLoader | undefined {
    return this.sheets.get(kind);
  }

  blockRenderer(name: string): BlockRenderer | undefined {
    return this.blocks.get(name);
  }

  commandById(id: string): Command<C> | undefined {
    return this.commands.get(id);
  }

  allCommands(): Command<C>[] {
    return this.commands.values();
  }

  /** The sidebar entries by `order`. */
  navEntries(): NavEntry<S>[] {
    return byOrder(this.nav.values());
  }

  definition(table: DefinitionTable, key: string): unknown {
    return this.definitions.get(table)?.get(key);
  }

  /** The keys of a definition table, in the order they were first registered. */
  definitionKeys(table: DefinitionTable): string[] {
    return this.definitions.get(table)?.keys() ?? [];
  }

  /** Every section of the type, by `order`, whatever their conditions. */
  sectionsOf(type: string): SectionDef<S>[] {
    const prefix = `${type}/`;
    return byOrder(this.sections.entries().flatMap(([key, section]) => (key.startsWith(prefix) ? [section] : [])));
  }

  /** The record type's sections, by `order`, that the record shows; a condition that fails hides its section. */
  sectionsFor(record: RegistryRecord, state: S): SectionDef<S>[] {
    return this.sectionsOf(record.type).filter((section) => {
      if (section.when === undefined) return true;
      try {
        return section.when(record, state);
      } catch {
        return false;
      }
    });
  }

  /**
   * Every provider's actions for the record, in the order the providers were
   * registered. A provider that fails, or whose module does not load,
   * contributes none; a module that did not load is tried again next time.
   */
  async actionsFor(record: RegistryRecord, state: S): Promise<RecordAction[]> {
    const out: RecordAction[] = [];
    for (const { provider } of this.providers.get(record.type) ?? []) {
      let run: ActionProvider<S>;
      try {
        run = typeof provider === 'function' ? provider : await this.loadProvider(provider);
        out.push(...run(record, state));
      } catch {
        // Contributes nothing.
      }
    }
    return out;
  }

  /**
   * The derived value of `key`, computed again only when the state object or
   * the minute of `now` (its first 16 characters) changed; undefined for an
   * unknown key.
   */
  value(key: string, state: S, now: string): unknown {
    const derive = this.derives.get(key);
    if (derive === undefined) return undefined;
    const minute = now.slice(0, 16);
    const hit = this.derived.get(key);
    if (hit?.derive === derive && hit.state === state && hit.minute === minute) return hit.value;
    const value = derive(state, now);
    this.derived.set(key, { derive, state, minute, value });
    return value;
  }

  private loadProvider(provider: LazyActionProvider<S>): Promise<ActionProvider<S>> {
    let loading = this.lazyProviders.get(provider);
    if (loading === undefined) {
      loading = provider.lazy().then((module) => module.default);
      this.lazyProviders.set(provider, loading);
      loading.catch(() => {
        this.lazyProviders.delete(provider);
      });
    }
    return loading;
  }
}
