// The `sheet` parameter of the route: a sheet's kind and arguments as text.

export type SheetArgs = string | Readonly<Record<string, string>> | undefined;

/**
 * Text gives `kind/text` (just the kind when empty); an object with only `id`
 * gives `kind/id`; other objects `kind/key=value;key=value`; nothing the kind.
 */
export function encodeSheet(kind: string, args?: SheetArgs): string {
  if (args === undefined) return kind;
  if (typeof args === 'string') return args === '' ? kind : `${kind}/${args}`;
  const keys = Object.keys(args);
  if (keys.length === 1 && keys[0] === 'id') return `${kind}/${args.id ?? ''}`;
  return `${kind}/${keys.map((key) => `${key}=${args[key] ?? ''}`).join(';')}`;
}

/** Splits at the first "/": the kind, then pairs when the rest holds "=", else the `id`. */
export function decodeSheet(text: string): { kind: string; args: Record<string, string> } {
  const slash = text.indexOf('/');
  if (slash < 0) return { kind: text, args: {} };
  const kind = text.slice(0, slash);
  const rest = text.slice(slash + 1);
  if (!rest.includes('=')) return { kind, args: { id: rest } };
  const args: Record<string, string> = {};
  for (const pair of rest.split(';')) {
    const eq = pair.indexOf('=');
    if (eq < 0) continue;
    args[pair.slice(0, eq)] = pair.slice(eq + 1);
  }
  return { kind, args };
}

/** Record sheets serve `item`, and `todo` and `event` unless they create (`new=1`). */
export function sheetModuleKey(kind: string, args: Readonly<Record<string, string>>): string {
  if (kind === 'item') return 'record';
  if ((kind === 'todo' || kind === 'event') && args.new !== '1') return 'record';
  return kind;
}

/** The placeholder's title: hyphens as blanks, the first letter in upper case. */
export function sheetTitleOfKind(kind: string): string {
  const text = kind.replaceAll('-', ' ');
  return text.charAt(0).toUpperCase() + text.slice(1);
}
