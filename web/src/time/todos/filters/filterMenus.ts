// The filter bar's menus: "Filter by…" with one entry per field (and, for
// searching, one per option of every select and ref field), and each field's
// own menu. Pure: the entries call back into the bar, which applies edits.

import type { MenuItem } from '../../../ui/menuModel.ts';
import type { DatePreset, FieldTable, FilterChip, FilterEdit, ListField } from './filterData.ts';

export interface MenuActions {
  /** Applies an edit; `push` adds a history entry instead of replacing the current one. */
  readonly apply: (edit: FilterEdit, push: boolean) => void;
  readonly openFilterBy: () => void;
  readonly openField: (key: string) => void;
  /** The "Between…" dialog of a date field. */
  readonly between: (field: ListField) => void;
  /** The dialog of a text, number or money field. */
  readonly ask: (field: ListField) => void;
}

/** The first valid clause of a field, as its chip tells it. */
export function clauseOf(chips: readonly FilterChip[], key: string): FilterChip | undefined {
  return chips.find((c) => !c.unknown && c.key === key);
}

const lowerFirst = (s: string) => s.charAt(0).toLowerCase() + s.slice(1);

/** "Filter by…": the fields, each hinting its clause, then the search-only options. */
export function filterByItems(table: FieldTable, chips: readonly FilterChip[], actions: MenuActions): MenuItem[] {
  const items: MenuItem[] = table.fields.map((field) => {
    const chip = clauseOf(chips, field.key);
    const hint = chip === undefined ? undefined : chip.shown.slice(field.label.length).trim();
    return {
      id: `field:${field.key}`,
      label: field.label,
      ...(hint === undefined || hint === '' ? {} : { hint }),
      run: () => {
        actions.openField(field.key);
      },
    };
  });
  for (const field of table.fields) {
    if (field.kind !== 'select' && field.kind !== 'ref') continue;
    for (const option of field.options) {
      const chip = clauseOf(chips, field.key);
      items.push({
        id: `option:${field.key}:${option.value}`,
        label: `${field.label} › ${option.label}`,
        searchOnly: true,
        run: () => {
          // Adds the option; one already in the clause stays.
          if (chip?.raw.includes(option.value) !== true)
            actions.apply({ op: 'toggle', key: field.key, value: option.value }, true);
        },
      });
    }
  }
  return items;
}

function presetItem(
  field: ListField,
  preset: DatePreset,
  chip: FilterChip | undefined,
  actions: MenuActions,
): MenuItem {
  return {
    id: `preset:${preset.value}`,
    label: preset.label,
    ...(preset.hint === '' ? {} : { hint: preset.hint }),
    checked: chip !== undefined && !chip.negated && chip.raw.includes(preset.value),
    run: () => {
      actions.apply({ op: 'toggle', key: field.key, value: preset.value }, true);
    },
  };
}

/**
 * A field's menu. `pushed` says whether this opening of the menu already
 * added a history entry: the first toggle adds one, later ones replace it.
 */
export function fieldItems(
  field: ListField,
  table: FieldTable,
  chips: readonly FilterChip[],
  actions: MenuActions,
  options: { readonly phone: boolean; readonly pushed: { current: boolean } },
): MenuItem[] {
  const chip = clauseOf(chips, field.key);
  const back: MenuItem = {
    id: 'back',
    label: `‹ ${field.label}`,
    run: () => {
      actions.openFilterBy();
    },
  };
  const toggle = (value: string) => () => {
    const push = !options.pushed.current;
    options.pushed.current = true;
    actions.apply({ op: 'toggle', key: field.key, value }, push);
  };
  const has = (value: string) => chip?.raw.includes(value) === true;
  const set =
    (values: string[], negated = false) =>
    () => {
      actions.apply({ op: 'set', key: field.key, values, negated }, true);
    };
  switch (field.kind) {
    case 'select':
    case 'ref':
    case 'multi': {
      const multi = field.kind === 'multi';
      const items: MenuItem[] = [
        back,
        ...field.options.map((o) => ({
          id: `value:${o.value}`,
          label: o.label,
          keep: true,
          checked: has(o.value),
          run: toggle(o.value),
        })),
      ];
      if (!multi)
        items.push({
          id: 'value:none',
          label: `No ${lowerFirst(field.label)}`,
          keep: true,
          checked: has('none'),
          run: toggle('none'),
        });
      const negated = chip?.negated === true;
      items.push(
        { id: 'sep', label: '', separator: true },
        {
          id: 'flip',
          label: multi ? (negated ? 'include none of' : 'include any of') : negated ? 'is not' : 'is',
          hint: 'Switch',
          ...(chip === undefined ? { disabled: 'Pick a value first' } : {}),
          run: () => {
            actions.apply({ op: 'flip', key: field.key }, true);
          },
        },
      );
      if (options.phone) items.push({ id: 'done', label: 'Done', run: () => undefined });
      return items;
    }
    case 'date': {
      const none = chip?.raw.length === 1 && chip.raw[0] === 'none';
      return [
        back,
        ...table.presets.map((p) => presetItem(field, p, chip, actions)),
        { id: 'sep', label: '', separator: true },
        { id: 'none', label: 'No date', checked: none && !chip.negated, run: set(['none']) },
        { id: 'some', label: 'Has a date', checked: none && chip.negated, run: set(['none'], true) },
        {
          id: 'between',
          label: 'Between…',
          run: () => {
            actions.between(field);
          },
        },
      ];
    }
    case 'bool': {
      const yes = chip !== undefined && (chip.raw[0] === 'yes') !== chip.negated;
      return [
        back,
        { id: 'yes', label: 'Yes', checked: chip !== undefined && yes, run: set(['yes']) },
        { id: 'no', label: 'No', checked: chip !== undefined && !yes, run: set(['no']) },
      ];
    }
    default:
      return [
        back,
        {
          id: 'ask',
          label: chip === undefined ? `${field.label}…` : chip.shown,
          run: () => {
            actions.ask(field);
          },
        },
      ];
  }
}
