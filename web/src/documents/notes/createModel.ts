// The create sheet's form, decided from its arguments and the core's type
// table: which operation a type runs, the words of the form, and the
// arguments the operation is given. Pure.

import type { TypeInfo } from '../../core/vault.ts';

export interface CreateForm {
  /** "New document". */
  readonly title: string;
  /** "Create document". */
  readonly button: string;
  /** "Document name". */
  readonly placeholder: string;
  readonly op: 'page.create' | 'folder.create';
  /** The operation's arguments for the typed name. */
  args(name: string): Record<string, unknown>;
}

/** A type this sheet does not create: the words it answers with. */
export interface CreateRefusal {
  readonly title: string;
  readonly refusal: string;
}

/**
 * The form for the sheet's arguments (`type`, optional `folder`, `tree`,
 * `parent`, `title`): a name for a page type or a folder; any other type is
 * refused with "<label>s can't be created here.".
 */
export function createFormOf(
  sheetArgs: Readonly<Record<string, string>>,
  types: readonly TypeInfo[],
): CreateForm | CreateRefusal {
  const type = sheetArgs.type ?? 'note';
  const info = types.find((t) => t.type === type);
  const label = info?.label ?? type;
  const lower = label.toLowerCase();
  const words = { title: `New ${lower}`, button: `Create ${lower}`, placeholder: `${label} name` };
  const optional = (key: string, value: string | undefined) =>
    value === undefined || value === '' ? {} : { [key]: value };
  if (type === 'folder') {
    return {
      ...words,
      op: 'folder.create',
      args: (name) => ({
        tree: sheetArgs.tree === undefined || sheetArgs.tree === '' ? 'notes' : sheetArgs.tree,
        ...optional('parent', sheetArgs.parent),
        title: name.trim(),
      }),
    };
  }
  if (info?.page === true) {
    return {
      ...words,
      op: 'page.create',
      args: (name) => ({ type, title: name.trim(), ...optional('folder', sheetArgs.folder) }),
    };
  }
  return { title: words.title, refusal: `${label}s can't be created here.` };
}
