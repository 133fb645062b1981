// "Move to…": the keyboard's way to drop. Every registered target that takes
// the records offers its entries; they are listed under their group headings,
// refused ones disabled with the reason, and picking one runs the same drop
// as a pointer would.

import type { MenuItem } from '../menuModel.ts';
import type { DragEngine } from './engine.ts';
import { acceptsAll, type DropTarget, type MoveEntry } from './model.ts';

export const NOTHING_TO_MOVE_TO = 'Nothing to move to';
const TITLE_CUT = 32;

const PLURALS: readonly [string, string][] = [
  ['todo', 'todos'],
  ['event', 'events'],
  ['note', 'notes'],
];

function cut(text: string): string {
  return text.length <= TITLE_CUT ? text : `${text.slice(0, TITLE_CUT - 1)}…`;
}

/**
 * The menu's title: "Move " and the title " to…" for one record, else
 * "Move ", the count and the plural of the kind every record shares (todos,
 * events, notes, else items) " to…".
 */
export function moveToTitle(title: string, kinds: readonly (readonly string[])[]): string {
  if (kinds.length <= 1) return `Move ${cut(title)} to…`;
  const plural = PLURALS.find(([kind]) => kinds.every((k) => k.includes(kind)))?.[1] ?? 'items';
  return `Move ${String(kinds.length)} ${plural} to…`;
}

export interface MoveChoice {
  readonly target: DropTarget;
  readonly entry: MoveEntry;
  readonly refusal: string | null;
}

/** The entries of the targets that take every record, grouped in the order their groups first appear. */
export function moveChoices(
  targets: readonly DropTarget[],
  ids: readonly string[],
  kinds: readonly (readonly string[])[],
  state: unknown,
): MoveChoice[] {
  const choices: MoveChoice[] = [];
  for (const target of targets) {
    if (target.targets === undefined || !acceptsAll(target.accepts, kinds)) continue;
    for (const entry of target.targets(ids, state)) {
      choices.push({ target, entry, refusal: entry.refusal ?? target.can(ids, entry.position, state) });
    }
  }
  const order = [...new Set(choices.map((c) => c.entry.group))];
  return order.flatMap((group) => choices.filter((c) => c.entry.group === group));
}

/** Menu entries for the choices; `pick` runs the drop of one. */
export function moveToItems(choices: readonly MoveChoice[], pick: (choice: MoveChoice) => void): MenuItem[] {
  if (choices.length === 0) return [{ id: 'none', label: 'No match.', disabled: NOTHING_TO_MOVE_TO }];
  const items: MenuItem[] = [];
  let group = '';
  choices.forEach((choice, index) => {
    if (choice.entry.group !== group) {
      group = choice.entry.group;
      items.push({ id: `group:${group}`, label: group, group: true });
    }
    items.push({
      id: `entry:${String(index)}`,
      label: choice.entry.label,
      ...(choice.refusal === null ? {} : { disabled: choice.refusal }),
      run: () => {
        pick(choice);
      },
    });
  });
  return items;
}

/** What "Move to…" needs of the page: the engine, record kinds and titles, and the state. */
export interface MoveToHost {
  readonly engine: DragEngine;
  kindsOf(id: string): readonly string[] | null;
  titleOf(id: string): string;
  state(): unknown;
  open(at: HTMLElement | null, items: MenuItem[], title: string): void;
}

/** Opens "Move to…" for the records; picking an entry drops them there. */
export function openMoveTo(host: MoveToHost, ids: readonly string[], anchor: HTMLElement | null = null): void {
  const kinds = ids.flatMap((id) => {
    const k = host.kindsOf(id);
    return k === null ? [] : [k];
  });
  if (kinds.length === 0 || kinds.length !== ids.length) return;
  const state = host.state();
  const choices = moveChoices(host.engine.targets(), ids, kinds, state);
  const title = moveToTitle(host.titleOf(ids[0] ?? ''), kinds);
  host.open(
    anchor,
    moveToItems(choices, (choice) => {
      void host.engine.drop(choice.target, ids, choice.entry.position);
    }),
    title,
  );
}
