// The Todos feature: the Todos page in the rail and the first pane, and the
// commands that open its views.

import type { Command, Feature } from '../../shell/registry.ts';
import { ALWAYS_SHOWN, readRelated, TODO_SECTION_TYPES } from './section/sectionModel.ts';
import { registerTodoSheet } from './sheet/register.ts';
import { today } from '../appClock.ts';

/** What the Todos commands need from where they run. */
export interface TodosCommandContext {
  go(hash: string): void;
  /** The record the current page shows, if any. */
  readonly record?: { readonly type: string; readonly slug: string } | null;
}

function contextOf(context: unknown): TodosCommandContext | null {
  if (typeof context !== 'object' || context === null) return null;
  return typeof (context as { go?: unknown }).go === 'function' ? (context as TodosCommandContext) : null;
}

function goCommand(id: string, label: string, hash: string, kbd?: string): Command {
  return {
    id,
    label,
    group: 'Go to',
    icon: 'todos',
    ...(kbd === undefined ? {} : { kbd }),
    keywords: ['todos', 'tasks'],
    when: () => true,
    run: (context) => {
      contextOf(context)?.go(hash);
    },
  };
}

const VIEW_COMMANDS = [
  ['today', 'Today'],
  ['upcoming', 'Upcoming'],
  ['anytime', 'Anytime'],
  ['done', 'Done'],
] as const;

/** Opens the todos of the project or place the current page shows. */
const openCurrent: Command = {
  id: 'go.todos.current',
  label: 'Open todos',
  group: 'Go to',
  icon: 'todos',
  keywords: ['todos', 'project', 'place'],
  when: (context) => {
    const type = contextOf(context)?.record?.type;
    return type === 'project' || type === 'place';
  },
  run: (context) => {
    const ctx = contextOf(context);
    const record = ctx?.record;
    if (ctx === null || record === null || record === undefined) return;
    ctx.go(`#/todos/${record.type === 'project' ? 'p' : 'at'}/${encodeURIComponent(record.slug)}`);
  },
};

export const todosFeature: Feature = {
  id: 'todos',
  name: 'Todos',
  icon: 'todos',
  sidebar: [{ key: 'todos', label: 'Todos', icon: 'todos', href: '#/todos', order: 20, kbd: 'g t' }],
  register(registry, host) {
    registry.page('todos', () => import('./TodosPage.tsx'));
    registry.command(goCommand('go.todos', 'Todos', '#/todos', 'g t'));
    for (const [key, label] of VIEW_COMMANDS) {
      registry.command(goCommand(`go.todos.${key}`, `Todos › ${label}`, `#/todos/${key}`));
    }
    registry.command(openCurrent);
    registerTodoSheet(registry);
    // Projects, places, people and organizations always list their todos;
    // other records only once a todo names them.
    for (const type of TODO_SECTION_TYPES) {
      const always = (ALWAYS_SHOWN as readonly string[]).includes(type);
      registry.section(type, {
        key: 'todos',
        order: 6,
        label: 'Todos',
        load: () => import('./section/TodosSection.tsx'),
        ...(always
          ? {}
          : {
              when: (record) => {
                const core = host?.core;
                if (core === undefined) return false;
                const related = readRelated(core, record.id, today());
                return related !== null && related.ids.length > 0;
              },
            }),
      });
    }
  },
};
