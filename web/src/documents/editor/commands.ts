// The editor's side of the format commands and of the events the page sends
// it: a format command becomes one transaction (one undo step), the keys of
// the commands form a key map that wins over the default one, and the find,
// heading and drawing requests act on the view.

import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import { EditorSelection, type Extension } from '@codemirror/state';
import { EditorView, keymap, type KeyBinding } from '@codemirror/view';
import { FORMAT_COMMANDS, formatEdit, type FormatId, type TextEdit } from './formatting.ts';
import { firstMatch } from './textMatch.ts';

export interface FormatContext {
  /** Reads one line's inline markdown to the text a reader sees (clear formatting). */
  plain?: ((line: string) => string) | undefined;
  /** Opens the link form for the selection. */
  openLink: () => void;
}

/** Applies an edit as one undo step and gives focus back to the text. */
export function applyEdit(view: EditorView, edit: TextEdit, userEvent = 'input.format'): void {
  view.dispatch({
    changes: { from: edit.from, to: edit.to, insert: edit.insert },
    selection: EditorSelection.single(edit.anchor, edit.head),
    scrollIntoView: true,
    userEvent,
  });
  view.focus();
}

/** Runs the format command `id` on the view's main selection; false for an unknown id. */
export function runFormat(view: EditorView, id: string, context: FormatContext): boolean {
  if (!FORMAT_COMMANDS.some((command) => command.id === id)) return false;
  if (id === 'link') {
    context.openLink();
    return true;
  }
  const { from, to } = view.state.selection.main;
  const edit = formatEdit(view.state.doc.toString(), from, to, id as FormatId, context.plain);
  if (edit !== null) applyEdit(view, edit);
  return true;
}

/** The format commands' keys, for a key map placed before the default one. */
export function formatKeymap(context: () => FormatContext): Extension {
  const bindings: KeyBinding[] = FORMAT_COMMANDS.flatMap((command) =>
    command.keys.map((key) => ({
      key,
      preventDefault: true,
      run: (view: EditorView) => runFormat(view, command.id, context()),
    })),
  );
  return keymap.of(bindings);
}

// ---------------------------------------------------------------------------
// Find in note

/** Selects the first match of `query`, scrolls it into view and focuses the text; false when nothing matched. */
export function findInView(view: EditorView, query: string): boolean {
  const match = firstMatch(view.state.doc.toString(), query);
  if (match === null) return false;
  view.dispatch({ selection: EditorSelection.single(match.from, match.to), scrollIntoView: true });
  view.focus();
  return true;
}

// ---------------------------------------------------------------------------
// Headings

/** The anchor id a heading's text gets: "h-" and its slug, "h-section" when nothing is left. */
export function headingSlug(text: string): string {
  const slug = text
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 60);
  return `h-${slug === '' ? 'section' : slug}`;
}

/** A heading line's text: after the "#"s, without a closing run of "#" and trailing blanks. */
export function headingText(line: string): string {
  let text = line.replace(/^ {0,3}#{1,6}[ \t]*/, '').replace(/[ \t]+$/, '');
  text = text.replace(/(^|[ \t])#+$/, '$1').replace(/[ \t]+$/, '');
  return text;
}

/** The ids of the text's ATX headings in document order, repeats counted on ("h-plan", "h-plan-2"). */
export function headingIds(view: EditorView, timeout = 100): { id: string; from: number }[] {
  const tree = ensureSyntaxTree(view.state, view.state.doc.length, timeout) ?? syntaxTree(view.state);
  const seen = new Map<string, number>();
  const out: { id: string; from: number }[] = [];
  tree.iterate({
    enter: (node) => {
      if (!node.name.startsWith('ATXHeading')) return;
      const line = view.state.doc.lineAt(node.from);
      const base = headingSlug(headingText(view.state.doc.sliceString(node.from, node.to)));
      const count = (seen.get(base) ?? 0) + 1;
      seen.set(base, count);
      out.push({ id: count === 1 ? base : `${base}-${String(count)}`, from: line.from });
      return false;
    },
  });
  return out;
}

export type ScrollWhere = 'start' | 'center';

export interface HeadingTarget {
  /** Scrolls the editor, and two frames later the pane's scroll region, so the heading sits at the top or centre. */
  scrollIntoView(where?: ScrollWhere): void;
}

function scrollParent(element: HTMLElement): HTMLElement | null {
  for (let at = element.parentElement; at !== null; at = at.parentElement) {
    const style = getComputedStyle(at);
    if (/(auto|scroll)/.test(style.overflowY) && at.scrollHeight > at.clientHeight) return at;
  }
  return document.scrollingElement instanceof HTMLElement ? document.scrollingElement : null;
}

/** The scroll target for the heading with `id`, or null when the text has no such heading. */
export function headingTarget(view: EditorView, id: string): HeadingTarget | null {
  const heading = headingIds(view).find((entry) => entry.id === id);
  if (heading === undefined) return null;
  const pos = heading.from;
  return {
    scrollIntoView: (where = 'start') => {
      view.dispatch({ effects: EditorView.scrollIntoView(pos, { y: where }) });
      requestAnimationFrame(() =>
        requestAnimationFrame(() => {
          const coords = view.coordsAtPos(pos);
          const region = scrollParent(view.dom);
          if (coords === null || region === null) return;
          const box =
            region === document.scrollingElement ? { top: 0, height: innerHeight } : region.getBoundingClientRect();
          const offset = coords.top - box.top;
          const wanted = where === 'center' ? box.height / 2 - (coords.bottom - coords.top) / 2 : 0;
          region.scrollTop += offset - wanted;
        }),
      );
    },
  };
}

// ---------------------------------------------------------------------------
// Drawings

/** Inserts a drawing's attachment line on a line of its own at the caret. */
export function insertDrawing(view: EditorView, id: string): void {
  const { head } = view.state.selection.main;
  const line = view.state.doc.lineAt(head);
  const text = `![[quarn-attachment:${id}]]`;
  const before = line.text.trim() === '' ? '' : '\n';
  const at = line.text.trim() === '' ? line.from : line.to;
  const insert = `${before}${text}\n`;
  view.dispatch({
    changes: { from: at, to: line.text.trim() === '' ? line.to : at, insert },
    selection: EditorSelection.cursor(at + insert.length),
    scrollIntoView: true,
    userEvent: 'input.drawing',
  });
}
