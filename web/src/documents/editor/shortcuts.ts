// The shortcut list of the formatting guide: the workspace's actions, the
// editor's format commands and the general list and menu keys, in their
// groups, with the search that narrows it. Pure, so the list is the same
// wherever it is shown.

import { shortcutLabel, WORKSPACE_ACTIONS } from '../../shell/workspaceKeys.ts';
import { isMac } from '../../ui/keys.ts';
import { FORMAT_COMMANDS, type FormatId } from './formatting.ts';

export const SHORTCUT_GROUPS = [
  'Workspace',
  'Navigation',
  'Tabs & panes',
  'Editing',
  'Formatting',
  'Lists & menus',
] as const;
export type ShortcutGroup = (typeof SHORTCUT_GROUPS)[number];

export interface ShortcutEntry {
  group: ShortcutGroup;
  label: string;
  keys: string;
  /** Set for format commands, which the guide offers as buttons. */
  format?: FormatId;
}

const GENERAL_KEYS: readonly [string, string][] = [
  ['Lock protected vault', 'Ctrl / ⌘ + Shift + L'],
  ['Move focus / move back', 'Tab / Shift + Tab'],
  ['Move through a list or menu', '↑ ↓ · Home / End'],
  ['Open focused item / activate button', 'Enter / Space'],
  ['Actions for focused entry', 'Shift + F10 / Menu key'],
  ['Select note / extend selection', 'Space / Shift + Space'],
  ['Focus selected document actions', 'Alt + Enter'],
  ['Reorder tab', 'Alt + Shift + ← / →'],
  ['Move tab to another pane', 'Shift + F10 → menu'],
  ['Reorder bookmark or folder entry', 'Alt + ↑ / ↓'],
  ['Reorder rail tool / switch rail area', 'Alt + Shift + ↑ ↓ / ← →'],
  ['Close top menu or cancel edit', 'Escape'],
];

/** Every entry, grouped in the guide's order. */
export function shortcutEntries(mac: boolean = isMac()): ShortcutEntry[] {
  const entries: ShortcutEntry[] = [
    ...WORKSPACE_ACTIONS.map((action) => ({
      group: action.group,
      label: action.label,
      keys: shortcutLabel(action.key, mac),
    })),
    ...FORMAT_COMMANDS.map((command) => ({
      group: 'Formatting' as const,
      label: command.label,
      keys: shortcutLabel(command.keys[0], mac),
      format: command.id,
    })),
    ...GENERAL_KEYS.map(([label, keys]) => ({
      group: 'Lists & menus' as const,
      label,
      keys: keys.replace('Ctrl / ⌘', mac ? '⌘' : 'Ctrl'),
    })),
  ];
  return SHORTCUT_GROUPS.flatMap((group) => entries.filter((entry) => entry.group === group));
}

/** The entries whose label, group or keys contain the trimmed query, ignoring case. */
export function filterShortcuts(entries: readonly ShortcutEntry[], query: string): ShortcutEntry[] {
  const wanted = query.trim().toLowerCase();
  if (wanted === '') return [...entries];
  return entries.filter((entry) =>
    [entry.label, entry.group, entry.keys].some((part) => part.toLowerCase().includes(wanted)),
  );
}
