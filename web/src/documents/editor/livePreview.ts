// Live preview over the markdown source: headings take their style, marks
// the user is not working on are hidden, quotes and list markers are quieted,
// task boxes become checkboxes and wiki links read as links. Everything is
// computed from the syntax tree over the visible ranges only, so the cost of
// a keystroke does not grow with the note. A construct is "touched" while the
// selection meets one of its lines, once the editor has been focused since it
// mounted; touched constructs show their source.

import { syntaxTree } from '@codemirror/language';
import {
  Compartment,
  Facet,
  RangeSetBuilder,
  StateEffect,
  StateField,
  type EditorState,
  type Extension,
  type Range,
} from '@codemirror/state';
import { Decoration, EditorView, ViewPlugin, WidgetType, type DecorationSet, type ViewUpdate } from '@codemirror/view';
import type { SyntaxNodeRef } from '@lezer/common';

// ---------------------------------------------------------------------------
// Focus since mounting

const focused = StateEffect.define<boolean>();

/** True once the editor has had focus; from then on the selection decides what is touched. */
export const everFocused = StateField.define<boolean>({
  create: () => false,
  update: (value, tr) => value || tr.effects.some((effect) => effect.is(focused) && effect.value),
  provide: () => EditorView.focusChangeEffect.of((_state, focusing) => (focusing ? focused.of(true) : null)),
});

/** True when the selection meets a line of `from`–`to`. */
export function touched(state: EditorState, from: number, to: number): boolean {
  if (!state.field(everFocused, false)) return false;
  const start = state.doc.lineAt(from).from;
  const end = state.doc.lineAt(to).to;
  return state.selection.ranges.some((range) => range.to >= start && range.from <= end);
}

// ---------------------------------------------------------------------------
// Task checkboxes

/** The position of a task's box ("[ ]") is read from the DOM when it is pressed, so the widget survives edits around it. */
class TaskBox extends WidgetType {
  constructor(readonly done: boolean) {
    super();
  }

  override eq(other: TaskBox): boolean {
    return other.done === this.done;
  }

  override toDOM(view: EditorView): HTMLElement {
    const box = document.createElement('span');
    box.className = 'cm-md-task';
    box.setAttribute('role', 'checkbox');
    box.setAttribute('aria-checked', this.done ? 'true' : 'false');
    box.setAttribute('aria-label', this.done ? 'Completed task' : 'Open task');
    box.addEventListener('mousedown', (event) => {
      if (event.button !== 0) return;
      // The press toggles the box; it neither moves the caret nor takes focus.
      event.preventDefault();
      toggleTaskAt(view, view.posAtDOM(box));
    });
    return box;
  }

  override ignoreEvent(): boolean {
    return true;
  }
}

/** Swaps the character between the brackets of the task box that the widget at `pos` stands for. */
export function toggleTaskAt(view: EditorView, pos: number): boolean {
  const line = view.state.doc.lineAt(pos);
  const offset = line.text.indexOf('[', pos - line.from);
  if (offset < 0) return false;
  const inner = line.from + offset + 1;
  const current = view.state.doc.sliceString(inner, inner + 1);
  if (view.state.doc.sliceString(inner + 1, inner + 2) !== ']' || !/[ xX]/.test(current)) return false;
  view.dispatch({
    changes: { from: inner, to: inner + 1, insert: current === ' ' ? 'x' : ' ' },
    userEvent: 'input.toggle',
  });
  return true;
}

// ---------------------------------------------------------------------------
// Decorations

const hidden = Decoration.replace({});
const line = (cls: string) => Decoration.line({ class: cls });
const mark = (cls: string) => Decoration.mark({ class: cls });

const HEADING_LINES = [1, 2, 3, 4, 5, 6].map((n) => line(`cm-md-h cm-md-h${String(n)}`));
const QUOTE_LINE = line('cm-md-quote');
const QUOTE_QUIET = line('cm-md-quote cm-md-quote-quiet');
const STYLES: Record<string, Decoration> = {
  StrongEmphasis: mark('cm-md-strong'),
  Emphasis: mark('cm-md-em'),
  Strikethrough: mark('cm-md-strike'),
  InlineCode: mark('cm-md-code'),
};
const MARKS_OF: Record<string, string> = {
  StrongEmphasis: 'EmphasisMark',
  Emphasis: 'EmphasisMark',
  Strikethrough: 'StrikethroughMark',
  InlineCode: 'CodeMark',
};
const LIST_MARK = mark('cm-md-list-mark');
const TASK_DONE = mark('cm-md-task-done');
const WIKI_LINK = mark('cm-md-wikilink');
const CODE_NODES = new Set(['InlineCode', 'FencedCode', 'CodeBlock', 'CodeText']);
const WIKI = /\[\[([^[\]|\n]+)(?:\|([^[\]\n]+))?\]\]/g;

function headingLevel(name: string): number {
  return name.startsWith('ATXHeading') ? Number(name.slice('ATXHeading'.length)) : 0;
}

function collect(view: EditorView): DecorationSet {
  const { state } = view;
  const found: Range<Decoration>[] = [];
  const tree = syntaxTree(state);
  for (const { from, to } of view.visibleRanges) {
    tree.iterate({
      from,
      to,
      enter: (node) => {
        decorateNode(state, node, found);
      },
    });
    wikiLinks(state, from, to, found);
  }
  return Decoration.set(found, true);
}

function decorateNode(state: EditorState, node: SyntaxNodeRef, found: Range<Decoration>[]): void {
  const level = headingLevel(node.name);
  if (level > 0) {
    for (let pos = node.from; pos <= node.to;) {
      const at = state.doc.lineAt(pos);
      found.push((HEADING_LINES[level - 1] ?? QUOTE_LINE).range(at.from));
      pos = at.to + 1;
    }
    return;
  }
  switch (node.name) {
    case 'HeaderMark': {
      if (touched(state, node.from, node.to)) return;
      // The heading's "#"s go with the space after them; a closing run stays.
      const end = state.doc.sliceString(node.to, node.to + 1) === ' ' ? node.to + 1 : node.to;
      const first = node.node.parent?.firstChild;
      if (first?.from === node.from) found.push(hidden.range(node.from, end));
      return;
    }
    case 'StrongEmphasis':
    case 'Emphasis':
    case 'Strikethrough':
    case 'InlineCode': {
      const style = STYLES[node.name];
      if (style !== undefined && node.to > node.from) found.push(style.range(node.from, node.to));
      if (touched(state, node.from, node.to)) return;
      const markName = MARKS_OF[node.name];
      for (let child = node.node.firstChild; child !== null; child = child.nextSibling) {
        if (child.name === markName && child.to > child.from) found.push(hidden.range(child.from, child.to));
      }
      return;
    }
    case 'Blockquote': {
      for (let pos = node.from; pos <= node.to;) {
        const at = state.doc.lineAt(pos);
        found.push((touched(state, at.from, at.to) ? QUOTE_LINE : QUOTE_QUIET).range(at.from));
        pos = at.to + 1;
      }
      return;
    }
    case 'QuoteMark': {
      if (touched(state, node.from, node.to)) return;
      const end = state.doc.sliceString(node.to, node.to + 1) === ' ' ? node.to + 1 : node.to;
      found.push(hidden.range(node.from, end));
      return;
    }
    case 'ListMark': {
      const item = node.node.parent;
      const task = item?.getChild('Task') ?? item?.getChild('Paragraph')?.getChild('Task') ?? null;
      if (task !== null || touched(state, node.from, node.to)) return;
      found.push(LIST_MARK.range(node.from, node.to));
      return;
    }
    case 'Task': {
      taskBox(state, node, found);
      return;
    }
  }
}

function taskBox(state: EditorState, node: SyntaxNodeRef, found: Range<Decoration>[]): void {
  const marker = node.node.getChild('TaskMarker');
  if (marker === null) return;
  const item = node.node.parent?.name === 'ListItem' ? node.node.parent : node.node.parent?.parent;
  const listMark = item?.getChild('ListMark') ?? null;
  if (touched(state, node.from, node.to)) return;
  // The box stands in for the list marker too, unless text comes between them.
  const between = listMark === null ? 'x' : state.doc.sliceString(listMark.to, marker.from);
  const start = listMark !== null && between.trim() === '' ? listMark.from : marker.from;
  const end = state.doc.sliceString(marker.to, marker.to + 1) === ' ' ? marker.to + 1 : marker.to;
  const done = /x/i.test(state.doc.sliceString(marker.from + 1, marker.to - 1));
  found.push(Decoration.replace({ widget: new TaskBox(done) }).range(start, end));
  if (done && node.to > end) found.push(TASK_DONE.range(end, node.to));
}

function inCode(state: EditorState, pos: number): boolean {
  for (let node: SyntaxNodeRef | null = syntaxTree(state).resolveInner(pos, 1); node; node = node.node.parent) {
    if (CODE_NODES.has(node.name)) return true;
  }
  return false;
}

function wikiLinks(state: EditorState, from: number, to: number, found: Range<Decoration>[]): void {
  const first = state.doc.lineAt(from);
  const last = state.doc.lineAt(to);
  for (let n = first.number; n <= last.number; n++) {
    const at = state.doc.line(n);
    if (!at.text.includes('[[')) continue;
    const lineTouched = touched(state, at.from, at.to);
    for (const match of at.text.matchAll(WIKI)) {
      const start = at.from + match.index;
      const end = start + match[0].length;
      if ((match[1] ?? '').trim() === '' || inCode(state, start)) continue;
      const label = match[2];
      const shownFrom = label === undefined ? start + 2 : end - 2 - label.length;
      if (lineTouched) {
        found.push(WIKI_LINK.range(start, end));
        continue;
      }
      found.push(hidden.range(start, shownFrom));
      found.push(WIKI_LINK.range(shownFrom, end - 2));
      found.push(hidden.range(end - 2, end));
    }
  }
}

const preview = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet;
    constructor(view: EditorView) {
      this.decorations = collect(view);
    }
    update(update: ViewUpdate) {
      if (
        update.docChanged ||
        update.selectionSet ||
        update.viewportChanged ||
        update.focusChanged ||
        syntaxTree(update.startState) !== syntaxTree(update.state) ||
        update.startState.field(everFocused, false) !== update.state.field(everFocused, false)
      ) {
        this.decorations = collect(update.view);
      }
    }
  },
  { decorations: (plugin) => plugin.decorations },
);

// ---------------------------------------------------------------------------
// The leading heading that repeats the note's title

/** Whether the text's first heading repeats the title shown above the editor, and so is hidden. */
export const hideLeadingHeading = Facet.define<boolean, boolean>({
  combine: (values) => values.some(Boolean),
});

/**
 * The hidden lines at the top: the first non-blank line when it is a level-1
 * heading and untouched, with the blank lines after it up to the next
 * non-blank or touched line. Null when nothing is hidden.
 */
export function leadingHeadingRange(state: EditorState): { from: number; to: number } | null {
  if (!state.facet(hideLeadingHeading)) return null;
  const doc = state.doc;
  let n = 1;
  while (n <= doc.lines && doc.line(n).text.trim() === '') n++;
  if (n > doc.lines) return null;
  const heading = doc.line(n);
  if (!heading.text.startsWith('# ') || touched(state, heading.from, heading.to)) return null;
  let last = heading;
  while (last.number < doc.lines) {
    const next = doc.line(last.number + 1);
    if (next.text.trim() !== '' || touched(state, next.from, next.to)) break;
    last = next;
  }
  // A hidden block ends with its line break, so the next line starts on its own.
  const to = last.number < doc.lines ? last.to + 1 : last.to;
  return { from: heading.from, to };
}

function leadingDecorations(state: EditorState): DecorationSet {
  const range = leadingHeadingRange(state);
  const builder = new RangeSetBuilder<Decoration>();
  if (range !== null && range.to > range.from) {
    builder.add(range.from, range.to, Decoration.replace({ block: true, inclusiveEnd: false }));
  }
  return builder.finish();
}

const leadingHeading = StateField.define<DecorationSet>({
  create: leadingDecorations,
  update: (value, tr) => {
    const affected =
      tr.docChanged ||
      tr.selection !== undefined ||
      tr.effects.some((effect) => effect.is(focused)) ||
      tr.startState.facet(hideLeadingHeading) !== tr.state.facet(hideLeadingHeading);
    return affected ? leadingDecorations(tr.state) : value;
  },
  provide: (field) => EditorView.decorations.from(field),
});

/** Holds the leading-heading setting so that the page can change it without remounting the editor. */
export const leadingHeadingSlot = new Compartment();

export function livePreview(): Extension {
  return [everFocused, preview, leadingHeading];
}
