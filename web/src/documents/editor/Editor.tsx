// The note editor: a CodeMirror view over the note's markdown source. The
// component owns no saving logic; it reports every change of text through
// `onChange` and offers an imperative handle for the page around it.

import { forwardRef, useEffect, useImperativeHandle, useRef } from 'react';
import { Annotation, Compartment, EditorSelection, EditorState, type Extension } from '@codemirror/state';
import { EditorView, keymap, placeholder as placeholderExt } from '@codemirror/view';
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';

/** Marks a change that came from outside the editor (replaceText, a new `text` prop). */
export const outside = Annotation.define<boolean>();

export interface EditorHandle {
  focus(): void;
  hasFocus(): boolean;
  /** The offset of the main selection's start. */
  selectionStart(): number;
  select(anchor: number, head?: number, scroll?: boolean): void;
  /** Places the caret at a screen point; answers whether a position was found there. */
  atPoint(x: number, y: number): boolean;
  /** Replaces the whole text, keeping the selection where possible; `onChange` is not called for it. */
  replaceText(text: string): void;
  /** The text as it stands in the editor. */
  text(): string;
  view(): EditorView | null;
}

export interface EditorProps {
  text: string;
  onChange?: (text: string) => void;
  /** Further extensions (completion sources and the like); read once at mount. */
  extensions?: Extension;
  label?: string;
  placeholder?: string;
  className?: string;
}

export const Editor = forwardRef<EditorHandle, EditorProps>(function Editor(
  { text, onChange, extensions, label = 'Body', placeholder = 'Write something…', className },
  ref,
) {
  const host = useRef<HTMLDivElement>(null);
  const view = useRef<EditorView | null>(null);
  const changed = useRef(onChange);
  changed.current = onChange;
  const labelSlot = useRef(new Compartment());

  useEffect(() => {
    const parent = host.current;
    if (!parent) return;
    const state = EditorState.create({
      doc: text,
      extensions: [
        history(),
        extensions ?? [],
        keymap.of([...defaultKeymap, ...historyKeymap]),
        markdown({ base: markdownLanguage }),
        EditorView.lineWrapping,
        placeholderExt(placeholder),
        labelSlot.current.of(contentAttributes(label)),
        EditorView.updateListener.of((update) => {
          const own = update.transactions.some((tr) => tr.docChanged && !tr.annotation(outside));
          if (own) changed.current?.(update.state.doc.toString());
        }),
      ],
    });
    const created = new EditorView({ state, parent });
    view.current = created;
    return () => {
      created.destroy();
      view.current = null;
    };
    // The view is made once; later text arrives through replaceText or the effect below.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    view.current?.dispatch({ effects: labelSlot.current.reconfigure(contentAttributes(label)) });
  }, [label]);

  // A text from outside (another window, a recovered draft) replaces the editor's own.
  useEffect(() => {
    const current = view.current;
    if (current && current.state.doc.toString() !== text) replaceAll(current, text);
  }, [text]);

  useImperativeHandle(
    ref,
    () => ({
      focus: () => view.current?.focus(),
      hasFocus: () => view.current?.hasFocus ?? false,
      selectionStart: () => view.current?.state.selection.main.from ?? 0,
      select: (anchor, head = anchor, scroll = true) => {
        const current = view.current;
        if (!current) return;
        const length = current.state.doc.length;
        current.dispatch({
          selection: EditorSelection.single(clamp(anchor, length), clamp(head, length)),
          scrollIntoView: scroll,
        });
      },
      atPoint: (x, y) => {
        const current = view.current;
        if (!current) return false;
        const pos = current.posAtCoords({ x, y });
        if (pos === null) return false;
        current.dispatch({ selection: EditorSelection.cursor(pos) });
        current.focus();
        return true;
      },
      replaceText: (next) => {
        if (view.current) replaceAll(view.current, next);
      },
      text: () => view.current?.state.doc.toString() ?? text,
      view: () => view.current,
    }),
    [text],
  );

  return <div ref={host} className={className ? `note-editor ${className}` : 'note-editor'} />;
});

function contentAttributes(label: string): Extension {
  return EditorView.contentAttributes.of({
    'aria-label': label,
    'aria-multiline': 'true',
    spellcheck: 'true',
    autocorrect: 'on',
    autocapitalize: 'sentences',
  });
}

function clamp(value: number, length: number): number {
  return Math.max(0, Math.min(length, value));
}

/**
 * Replaces the whole document by changing only the part that differs, so the
 * selection maps through the change and stays where the user left it.
 */
function replaceAll(view: EditorView, text: string) {
  const doc = view.state.doc.toString();
  if (doc === text) return;
  let start = 0;
  const shorter = Math.min(doc.length, text.length);
  while (start < shorter && doc.charCodeAt(start) === text.charCodeAt(start)) start++;
  let end = 0;
  while (end < shorter - start && doc.charCodeAt(doc.length - 1 - end) === text.charCodeAt(text.length - 1 - end))
    end++;
  view.dispatch({
    changes: { from: start, to: doc.length - end, insert: text.slice(start, text.length - end) },
    annotations: outside.of(true),
  });
}
