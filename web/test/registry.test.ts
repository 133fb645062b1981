// The feature registry: keys taken twice, soft entries of the base unit,
// ordered sections and sidebar entries, actions, and derived values.

import { describe, expect, test, vi } from 'vitest';
import {
  BASE_UNIT,
  Registry,
  type Command,
  type DefinitionTable,
  type Feature,
  type ModuleLoader,
  type RecordAction,
  type RegistryRecord,
  type SectionDef,
} from '../src/shell/registry.ts';

const loader: ModuleLoader = () => Promise.resolve({ default: 'module' });

function command(id: string): Command {
  return { id, label: id, group: 'Go', icon: 'arrow', keywords: [], when: () => true, run: () => undefined };
}

function section(key: string, order: number, when?: SectionDef['when']): SectionDef {
  return { key, order, label: key, load: loader, ...(when === undefined ? {} : { when }) };
}

function feature(id: string, register: (registry: Registry) => void, extra: Partial<Feature> = {}): Feature {
  return { id, name: id, icon: id, register, ...extra };
}

const note: RegistryRecord = { id: 'note:a', type: 'note' };

describe('a key registered twice', () => {
  const definitions: [DefinitionTable, string][] = [
    ['settings', 'settings'],
    ['terminals', 'terminal'],
    ['backends', 'backend'],
    ['inboxRows', 'inboxRow'],
    ['folderViews', 'folderView'],
    ['importers', 'importer'],
    ['dropTargets', 'dropTarget'],
    ['fileTargets', 'fileTarget'],
    ['footers', 'footer'],
  ];
  const cases: [string, (registry: Registry) => void, string][] = [
    [
      'page',
      (r) => {
        r.page('todos', loader);
      },
      'registry: page "todos" registered twice (unit second)',
    ],
    [
      'section',
      (r) => {
        r.section('note', section('body', 10));
      },
      'registry: section "note/body" registered twice (unit second)',
    ],
    [
      'sheet',
      (r) => {
        r.sheet('todo', loader);
      },
      'registry: sheet "todo" registered twice (unit second)',
    ],
    [
      'block',
      (r) => {
        r.block('chart', () => null);
      },
      'registry: block "chart" registered twice (unit second)',
    ],
    [
      'command',
      (r) => {
        r.command(command('go.todos'));
      },
      'registry: command "go.todos" registered twice (unit second)',
    ],
    [
      'sidebar',
      (r) => {
        r.navEntry({ key: 'todos', label: 'Todos', icon: 't', href: '#/todos', order: 1 });
      },
      'registry: sidebar "todos" registered twice (unit second)',
    ],
    [
      'page sidebar',
      (r) => {
        r.pageSidebar('notes', loader);
      },
      'registry: pageSidebar "notes" registered twice (unit second)',
    ],
    [
      'derive',
      (r) => {
        r.derive('counts', () => 0);
      },
      'registry: derive "counts" registered twice (unit second)',
    ],
    [
      'service',
      (r) => {
        r.service('reminders', () => () => undefined);
      },
      'registry: service "reminders" registered twice (unit second)',
    ],
    ...definitions.map(([table, kind]): [string, (registry: Registry) => void, string] => [
      table,
      (r) => {
        r.define(table, 'k', {});
      },
      `registry: ${kind} "k" registered twice (unit second)`,
    ]),
  ];

  test.each(cases)('%s', (_table, register, message) => {
    const registry = new Registry();
    registry.register(feature('first', register));
    expect(() => {
      registry.register(feature('second', register));
    }).toThrow(new Error(message));
  });

  test('the same key in different tables, or a section key of another record type, is no clash', () => {
    const registry = new Registry();
    registry.register(
      feature('f', (r) => {
        r.page('todos', loader);
        r.sheet('todos', loader);
        r.pageSidebar('todos', loader);
        r.define('settings', 'todos', {});
        r.define('footers', 'todos', {});
        r.section('note', section('activity', 90));
        r.section('project', section('activity', 90));
      }),
    );
    expect(registry.hasPage('todos')).toBe(true);
    expect(registry.pagesWithSidebar()).toStrictEqual(['todos']);
    expect(registry.definitionKeys('footers')).toStrictEqual(['todos']);
  });

  test('a feature’s sidebar entries are registered under its unit', () => {
    const registry = new Registry();
    const entry = { key: 'notes', label: 'Notes', icon: 'n', href: '#/notes', order: 1 };
    registry.register(feature('notes', () => undefined, { sidebar: [entry] }));
    expect(() => {
      registry.register(feature('copy', () => undefined, { sidebar: [entry] }));
    }).toThrow('registry: sidebar "notes" registered twice (unit copy)');
  });
});

describe('soft entries of the base unit', () => {
  test('a feature may replace each once', () => {
    const registry = new Registry();
    const base: ModuleLoader = () => Promise.resolve({ default: 'base' });
    const own: ModuleLoader = () => Promise.resolve({ default: 'own' });
    expect(registry.currentUnit).toBe(BASE_UNIT);
    registry.page('notes', base);
    registry.register(
      feature('notes', (r) => {
        r.page('notes', own);
      }),
    );
    expect(registry.pageLoader('notes')).toBe(own);
    expect(() => {
      registry.register(
        feature('other', (r) => {
          r.page('notes', base);
        }),
      );
    }).toThrow('registry: page "notes" registered twice (unit other)');
  });

  test('the base unit itself cannot register a key twice', () => {
    const registry = new Registry();
    registry.command(command('search'));
    expect(() => {
      registry.command(command('search'));
    }).toThrow('registry: command "search" registered twice (unit b1)');
  });

  test('a replaced section takes the new definition, its order included', () => {
    const registry = new Registry();
    registry.section('note', section('body', 10));
    registry.section('note', section('activity', 90));
    registry.register(
      feature('f', (r) => {
        r.section('note', { ...section('body', 95), label: 'Text' });
      }),
    );
    expect(registry.sectionsOf('note').map((s) => [s.key, s.label])).toStrictEqual([
      ['activity', 'activity'],
      ['body', 'Text'],
    ]);
  });

  test('the unit is restored when a registration step fails', () => {
    const registry = new Registry();
    expect(() => {
      registry.register(
        feature('broken', () => {
          throw new Error('no');
        }),
      );
    }).toThrow('no');
    expect(registry.currentUnit).toBe(BASE_UNIT);
  });
});

describe('reading the tables', () => {
  test('sections come by order, filtered by their condition; a condition that fails hides its section', () => {
    const registry = new Registry<{ hidden: boolean }>();
    registry.section('note', section('backlinks', 100));
    registry.section('note', section('body', 10));
    registry.section('note', { ...section('reminders', 5), when: (_record, state) => !state.hidden });
    registry.section('note', {
      ...section('broken', 1),
      when: () => {
        throw new Error('no');
      },
    });
    registry.section('project', section('todos', 6));
    const keys = (state: { hidden: boolean }) => registry.sectionsFor(note, state).map((s) => s.key);
    expect(keys({ hidden: false })).toStrictEqual(['reminders', 'body', 'backlinks']);
    expect(keys({ hidden: true })).toStrictEqual(['body', 'backlinks']);
    expect(registry.sectionsFor({ id: 'person:a', type: 'person' }, { hidden: false })).toStrictEqual([]);
  });

  test('sidebar entries come by order, equal orders as registered', () => {
    const registry = new Registry();
    for (const [key, order] of [
      ['c', 3],
      ['a', 1],
      ['b', 3],
      ['z', 0],
    ] as const) {
      registry.navEntry({ key, label: key, icon: key, href: `#/${key}`, order });
    }
    expect(registry.navEntries().map((e) => e.key)).toStrictEqual(['z', 'a', 'c', 'b']);
  });

  test('actions of every provider; one that fails, or whose module does not load, gives none', async () => {
    const registry = new Registry();
    const act = (id: string): RecordAction => ({ id, label: id, run: () => undefined });
    registry.actions('note', () => [act('pin')]);
    registry.actions('note', () => {
      throw new Error('no');
    });
    const loads = vi
      .fn<() => Promise<{ default: (record: RegistryRecord) => RecordAction[] }>>()
      .mockRejectedValueOnce(new Error('chunk'))
      .mockResolvedValue({ default: (record) => [act(`remind ${record.id}`)] });
    registry.actions('note', { lazy: loads });
    registry.actions('person', () => [act('call')]);

    expect((await registry.actionsFor(note, null)).map((a) => a.id)).toStrictEqual(['pin']);
    expect((await registry.actionsFor(note, null)).map((a) => a.id)).toStrictEqual(['pin', 'remind note:a']);
    expect((await registry.actionsFor(note, null)).map((a) => a.id)).toStrictEqual(['pin', 'remind note:a']);
    expect(loads).toHaveBeenCalledTimes(2);
  });

  test('a derived value is computed again only for a new state object or a new minute', () => {
    const registry = new Registry<{ n: number }>();
    const derive = vi.fn((state: { n: number }, now: string) => `${String(state.n)} at ${now}`);
    registry.derive('label', derive);
    const state = { n: 1 };
    expect(registry.value('label', state, '2025-02-13T10:00:05')).toBe('1 at 2025-02-13T10:00:05');
    expect(registry.value('label', state, '2025-02-13T10:00:59')).toBe('1 at 2025-02-13T10:00:05');
    expect(registry.value('label', { n: 1 }, '2025-02-13T10:00:59')).toBe('1 at 2025-02-13T10:00:59');
    expect(derive).toHaveBeenCalledTimes(2);
    const next = { n: 2 };
    registry.value('label', next, '2025-02-13T10:01:00');
    registry.value('label', next, '2025-02-13T10:01:30');
    expect(derive).toHaveBeenCalledTimes(3);
    expect(registry.value('missing', state, '2025-02-13T10:01:30')).toBeUndefined();
  });
});
