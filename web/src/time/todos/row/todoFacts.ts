// What a row or a card shows beside the text, read once per todo and vault
// version: the record behind the view, the date texts, the context and people.

import { useMemo } from 'react';
import type { CoreClient } from '../../../core/client.ts';
import type { VaultRecord } from '../../../core/vault.ts';
import { outsideTime, type TodoView } from './todoView.ts';
import { labelsOf, recordOf, shortNameOf, type Labels } from './todoEnv.ts';

export interface ContextFacts {
  id: string;
  title: string;
  short: string;
  href: string;
}

export interface TodoFacts {
  record: VaultRecord | null;
  labels: Labels;
  context: ContextFacts | null;
  people: { id: string; title: string; short: string }[];
  about: { id: string; title: string } | null;
  hasNote: boolean;
  /** The time comes from an outside calendar. */
  outside: boolean;
}

function titleOf(record: VaultRecord | null): string {
  return typeof record?.title === 'string' ? record.title : '';
}

function contextFacts(core: CoreClient, id: string | undefined): ContextFacts | null {
  const record = recordOf(core, id);
  if (record === null) return null;
  const route = core.routeOfRecord(record);
  return {
    id: record.id,
    title: titleOf(record),
    short: shortNameOf(core, record),
    href: route.ok ? route.value : '#/',
  };
}

export function todoFacts(core: CoreClient, todo: TodoView, today: string): TodoFacts {
  const record = recordOf(core, todo.id);
  const people = todo.people.flatMap((id) => {
    const person = recordOf(core, id);
    return person === null ? [] : [{ id, title: titleOf(person), short: shortNameOf(core, person) }];
  });
  const aboutRecord = recordOf(core, todo.about);
  return {
    record,
    labels: labelsOf(core, todo, today),
    context: contextFacts(core, todo.context),
    people,
    about: aboutRecord === null ? null : { id: aboutRecord.id, title: titleOf(aboutRecord) },
    hasNote: record?.body !== undefined && record.body !== null,
    outside: outsideTime(record),
  };
}

/** The facts of a todo, read again when the todo, today or the vault changes. */
export function useTodoFacts(core: CoreClient, todo: TodoView, today: string, version: unknown): TodoFacts {
  return useMemo(
    () => todoFacts(core, todo, today),
    // The vault's version stands for the state the core reads from.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [core, todo, today, version],
  );
}
