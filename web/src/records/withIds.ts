// Fills an operation's identifier arguments before the call is made, so the
// call carries every identifier it will create: undo, redo and a repeated
// submission of the same call all see the same ones.

import type { CoreClient } from '../core/client.ts';
import type { OpDefinition } from '../core/vault.ts';

/** A fresh 26-character identifier body. */
export type NewId = () => string;

const ID_PREFIX: Readonly<Record<string, string>> = {
  'folder.create': 'folder:',
  'todo.add': 'todo:',
  'proposal.create': 'proposal:',
  'note.meeting': 'note:',
  'event.create': 'event:',
  'invoice.draft': 'invoice:',
  'bill.create': 'bill:',
  'stay.create': 'stay:',
  'time.start': 'timeentry:',
  'time.add': 'timeentry:',
};

/**
 * The arguments with each name of `ids` that the caller left out (absent or
 * undefined) filled in; given values are kept. `args` itself is not changed.
 */
export function withIds(
  op: string,
  ids: readonly string[],
  args: Readonly<Record<string, unknown>>,
  newId: NewId,
): Record<string, unknown> {
  const out: Record<string, unknown> = { ...args };
  for (const name of ids) {
    if (out[name] !== undefined) continue;
    const value = generated(op, name, args, newId);
    if (value !== undefined) out[name] = value;
  }
  return out;
}

function generated(
  op: string,
  name: string,
  args: Readonly<Record<string, unknown>>,
  newId: NewId,
): string | undefined {
  switch (name) {
    case 'id':
      if (op === 'page.create') return `${String(args.type)}:${newId()}`;
      return (ID_PREFIX[op] ?? '') + newId();
    case 'boundFolderId':
      return args.type === 'place' || args.type === 'project' ? `folder:${newId()}` : undefined;
    case 'newId':
      return `invoice:${newId()}`;
    case 'nextId':
      return `todo:${newId()}`;
    default:
      return newId();
  }
}

/**
 * `newId` over the core's encoding: the clock's milliseconds and ten random
 * bytes. Throws when the core refuses, which it does only for bad input.
 */
export function idMaker(
  core: Pick<CoreClient, 'idEncode'>,
  clock: () => number = Date.now,
  random: (bytes: Uint8Array<ArrayBuffer>) => void = (bytes) => crypto.getRandomValues(bytes),
): NewId {
  return () => {
    const bytes = new Uint8Array(10);
    random(bytes);
    const id = core.idEncode(clock(), [...bytes]);
    if (!id.ok) throw new Error(id.error.message);
    return id.value;
  };
}

/** The runnable operations by name, read once from the core's catalogue. */
export function loadCatalogue(core: Pick<CoreClient, 'opCatalogue'>): ReadonlyMap<string, OpDefinition> {
  const answer = core.opCatalogue();
  if (!answer.ok) throw new Error(answer.error.message);
  return new Map(answer.value.filter((def) => def.registered).map((def) => [def.name, def]));
}
