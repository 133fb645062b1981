// What the "Todos" section of a record's page reads from the core, and which
// of those todos it shows: the open ones, the done ones after "Show done",
// at most five until "Show all".

import type { CoreClient } from '../../../core/client.ts';
import type { QuickDefaults } from '../quickAdd/quickModel.ts';

/** Rows shown before "Show all". */
export const SECTION_LIMIT = 5;

/** The record kinds whose pages list their todos. */
export const TODO_SECTION_TYPES = ['project', 'place', 'person', 'org', 'topic', 'invoice', 'bill', 'stay'] as const;

/** Kinds that show the section even when nothing names them (a calm empty state with the quick-add field). */
export const ALWAYS_SHOWN = ['project', 'place', 'person', 'org'] as const;

export interface Related {
  /** The open todos, then the done ones. */
  readonly ids: readonly string[];
  /** How many are open. */
  readonly count: number;
  /** How many are done. */
  readonly done: number;
  /** What a todo added here starts with (people, context or about). */
  readonly defaults: QuickDefaults;
  readonly placeholder: string;
  /** The Todos view of a project or place. */
  readonly view: string | null;
}

/** The todos related to a record (`todos.related`); null when the core refuses. */
export function readRelated(core: Pick<CoreClient, 'call'>, record: string, today: string): Related | null {
  const answer = core.call({ cmd: 'todos.related', record, today });
  if (!answer.ok) return null;
  const a = answer as unknown as Record<string, unknown>;
  const ids = Array.isArray(a.ids) ? a.ids.filter((id): id is string => typeof id === 'string') : [];
  const count = typeof a.count === 'number' ? a.count : 0;
  return {
    ids,
    count,
    done: typeof a.done === 'number' ? a.done : ids.length - count,
    defaults: typeof a.defaults === 'object' && a.defaults !== null ? (a.defaults as QuickDefaults) : {},
    placeholder: typeof a.placeholder === 'string' ? a.placeholder : 'Add a todo…',
    view: typeof a.view === 'string' ? a.view : null,
  };
}

export interface Shown {
  /** The ids drawn as rows, in order. */
  readonly ids: readonly string[];
  /** How many "Show all" would draw: the open ones, and the done ones when shown. */
  readonly total: number;
}

/** The rows drawn for the section's two switches. */
export function shownRows(related: Related, showDone: boolean, showAll: boolean): Shown {
  const list = showDone ? related.ids : related.ids.slice(0, related.count);
  return { ids: showAll ? list : list.slice(0, SECTION_LIMIT), total: list.length };
}
