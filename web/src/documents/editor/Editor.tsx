// The note editor: a CodeMirror view over the note's markdown source with a
// live preview, the format commands and their keys, the floating toolbar and
// the events the page sends it ("note-format", "note-find", "note-heading",
// "note-draw"). It owns no saving logic: every change of text goes out
// through `onChange`, and the page decides what to keep.

import { forwardRef, useCallback, useEffect, useImperativeHandle, useRef, useState } from 'react';
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import {
  Annotation,
  Compartment,
  EditorSelection,
  EditorState,
  Prec,
  Transaction,
  type Extension,
} from '@codemirror/state';
import {
  drawSelection,
  EditorView,
  highlightSpecialChars,
  keymap,
  placeholder as placeholderExt,
} from '@codemirror/view';
import { tags } from '@lezer/highlight';
import {
  findInView,
  formatKeymap,
  headingTarget,
  insertDrawing,
  runFormat,
  type FormatContext,
  type HeadingTarget,
} from './commands.ts';
import { FormatToolbar } from './FormatToolbar.tsx';
import type { FormatId } from './formatting.ts';
import { BODY_LIMIT, inputLimits } from './input.ts';
import { hideLeadingHeading as hideLeadingFacet, leadingHeadingSlot, livePreview } from './livePreview.ts';
import './codemirror.css';
import './editor.css';

/** Marks a change that came from outside the editor (replaceText, a new `text` prop). */
export const outside = Annotation.define<boolean>();

/** The detail of a "note-find" event: the query; the editor sets `found`. */
export interface FindRequest {
  query: string;
  found?: boolean;
}

/** The detail of a "note-heading" event: a heading id; the editor sets `target` when it has that heading. */
export interface HeadingRequest {
  id: string;
  target?: HeadingTarget | null;
}

export interface EditorHandle {
  focus(): void;
  hasFocus(): boolean;
  /** The offset of the main selection's start. */
  selectionStart(): number;
  select(anchor: number, head?: number, scroll?: boolean): void;
  /** Places the caret at a screen point and focuses the text; false when no text is there. */
  atPoint(x: number, y: number): boolean;
  /** Replaces the whole text, keeping the selection where possible; `onChange` is not called for it. */
  replaceText(text: string): void;
  /** The text as it stands in the editor. */
  text(): string;
  /** Runs a format command by id; false for an unknown id. */
  format(id: string): boolean;
  view(): EditorView | null;
}

export interface EditorProps {
  text: string;
  onChange?: (text: string) => void;
  /** Further extensions (completion sources and the like); read once at mount. */
  extensions?: Extension;
  /** The editable area's accessible name. */
  label?: string;
  placeholder?: string;
  className?: string;
  /** Hides the first line when it is the "# " heading that repeats the title shown above. */
  hideLeadingHeading?: boolean;
  /** Reads one line's inline markdown as a reader shows it (used by Clear formatting). */
  plainLine?: (line: string) => string;
  /** The longest text input may produce; 1,048,576 characters unless given. */
  maxLength?: number;
  onFocusChange?: (focused: boolean) => void;
}

/** How long after the first frame an unfocused editor completes its setup: a frame's time, so the paint goes first. */
const SETUP_AFTER_PAINT_MS = 16;

const highlight = HighlightStyle.define([
  { tag: tags.link, class: 'cm-md-link' },
  { tag: tags.url, class: 'cm-md-url' },
  { tag: tags.monospace, class: 'cm-md-mono' },
  { tag: tags.processingInstruction, class: 'cm-md-mark' },
  { tag: tags.contentSeparator, class: 'cm-md-rule' },
]);

export const Editor = forwardRef<EditorHandle, EditorProps>(function Editor(
  {
    text,
    onChange,
    extensions,
    label = 'Body',
    placeholder = 'Write something…',
    className,
    hideLeadingHeading = false,
    plainLine,
    maxLength = BODY_LIMIT,
    onFocusChange,
  },
  ref,
) {
  const root = useRef<HTMLDivElement>(null);
  const host = useRef<HTMLDivElement>(null);
  const [view, setView] = useState<EditorView | null>(null);
  const [tick, setTick] = useState(0);
  const [focused, setFocused] = useState(false);
  const [linkOpen, setLinkOpen] = useState(false);
  const [refusal, setRefusal] = useState('');
  const latest = useRef({ onChange, plainLine, onFocusChange });
  latest.current = { onChange, plainLine, onFocusChange };
  const slots = useRef({
    label: new Compartment(),
    // What only a focused editor uses, each in its place among the extensions.
    caret: new Compartment(),
    formatKeys: new Compartment(),
    defaultKeys: new Compartment(),
  });
  /** The last text handed to `onChange`: when it comes back as the `text` prop there is nothing to replace. */
  const emitted = useRef<string | null>(null);

  const context = useCallback(
    (): FormatContext => ({
      plain: latest.current.plainLine,
      openLink: () => {
        setLinkOpen(true);
      },
    }),
    [],
  );

  useEffect(() => {
    const parent = host.current;
    if (!parent) return;
    const { caret, formatKeys, defaultKeys } = slots.current;
    const state = EditorState.create({
      doc: text,
      extensions: [
        history(),
        caret.of([]),
        highlightSpecialChars(),
        extensions ?? [],
        // The program's keys come first, so they win over the defaults.
        formatKeys.of([]),
        markdown({ base: markdownLanguage, completeHTMLTags: false }),
        defaultKeys.of([]),
        syntaxHighlighting(highlight),
        EditorView.lineWrapping,
        placeholderExt(placeholder),
        livePreview(),
        leadingHeadingSlot.of(hideLeadingFacet.of(hideLeadingHeading)),
        slots.current.label.of(contentAttributes(label)),
        inputLimits(maxLength, setRefusal),
        EditorView.updateListener.of((update) => {
          const own = update.transactions.some((tr) => tr.docChanged && !tr.annotation(outside));
          if (own) {
            setRefusal('');
            const next = update.state.doc.toString();
            emitted.current = next;
            latest.current.onChange?.(next);
          }
          if (update.docChanged || update.selectionSet || update.geometryChanged || update.focusChanged) {
            setTick((n) => n + 1);
          }
          // A selection set from outside is drawn even while the text has no focus.
          if (update.selectionSet) completeSoon();
        }),
      ],
    });
    // What only a focused editor uses (its keys, the drawn caret and
    // selection) joins after the first painted frame, or at once when the text
    // takes focus, a pointer or a selection before that, so opening a long
    // note paints it sooner.
    let made: EditorView | null = null;
    let complete = false;
    const completeSetup = () => {
      if (complete || made === null) return;
      complete = true;
      made.dispatch({
        effects: [
          caret.reconfigure(drawSelection()),
          formatKeys.reconfigure(Prec.high(formatKeymap(context))),
          defaultKeys.reconfigure(keymap.of([...defaultKeymap, ...historyKeymap])),
        ],
      });
    };
    // From an event, once its handler is done: focus may arrive while the view is updating.
    const completeSoon = () => {
      queueMicrotask(completeSetup);
    };
    const created = new EditorView({ state, parent });
    made = created;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(completeSetup, SETUP_AFTER_PAINT_MS);
    });
    created.dom.addEventListener('focusin', completeSoon, { capture: true, once: true });
    created.dom.addEventListener('pointerdown', completeSoon, { capture: true, once: true });
    setView(created);
    return () => {
      complete = true;
      cancelAnimationFrame(frame);
      clearTimeout(timer);
      created.destroy();
      setView(null);
    };
    // The view is made once; later text arrives through replaceText or the effect below.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // Settings and text that changed after mounting reach the view; those it was made with are already there.
  const mounted = useRef({ label, hideLeadingHeading, text });
  useEffect(() => {
    if (!view || mounted.current.label === label) return;
    mounted.current.label = label;
    view.dispatch({ effects: slots.current.label.reconfigure(contentAttributes(label)) });
  }, [view, label]);

  useEffect(() => {
    if (!view || mounted.current.hideLeadingHeading === hideLeadingHeading) return;
    mounted.current.hideLeadingHeading = hideLeadingHeading;
    view.dispatch({ effects: leadingHeadingSlot.reconfigure(hideLeadingFacet.of(hideLeadingHeading)) });
  }, [view, hideLeadingHeading]);

  // A text from outside (another window, a recovered draft) replaces the editor's own.
  useEffect(() => {
    if (!view || mounted.current.text === text) return;
    mounted.current.text = text;
    if (text === emitted.current) return;
    if (view.state.doc.length !== text.length || view.state.doc.toString() !== text) replaceAll(view, text);
  }, [view, text]);

  // Focus anywhere in the editor, its toolbar, menu or link form counts as focus in the editor.
  useEffect(() => {
    const element = root.current;
    if (!element) return;
    const update = () => {
      const inside = element.contains(document.activeElement);
      setFocused(inside);
      latest.current.onFocusChange?.(inside);
    };
    const leave = (event: FocusEvent) => {
      if (event.relatedTarget instanceof Node && element.contains(event.relatedTarget)) return;
      setFocused(false);
      setLinkOpen(false);
      latest.current.onFocusChange?.(false);
    };
    element.addEventListener('focusin', update);
    element.addEventListener('focusout', leave);
    return () => {
      element.removeEventListener('focusin', update);
      element.removeEventListener('focusout', leave);
    };
  }, []);

  // The page's requests arrive as events on the editor's element.
  useEffect(() => {
    const element = root.current;
    if (!element || !view) return;
    const onFormat = (event: Event) => {
      const id = (event as CustomEvent<unknown>).detail;
      if (typeof id === 'string' && runFormat(view, id, context())) event.preventDefault();
    };
    const onFind = (event: Event) => {
      const detail = (event as CustomEvent<FindRequest | string>).detail;
      const query = typeof detail === 'string' ? detail : detail.query;
      const found = findInView(view, query);
      if (typeof detail === 'object') detail.found = found;
      if (found) event.preventDefault();
    };
    const onHeading = (event: Event) => {
      const detail = (event as CustomEvent<HeadingRequest>).detail;
      const target = headingTarget(view, detail.id);
      detail.target = target;
      if (target !== null) event.preventDefault();
    };
    const onDraw = (event: Event) => {
      const detail = (event as CustomEvent<{ id: string } | string>).detail;
      const id = typeof detail === 'string' ? detail : detail.id;
      if (id !== '') insertDrawing(view, id);
    };
    element.addEventListener('note-format', onFormat);
    element.addEventListener('note-find', onFind);
    element.addEventListener('note-heading', onHeading);
    element.addEventListener('note-draw', onDraw);
    return () => {
      element.removeEventListener('note-format', onFormat);
      element.removeEventListener('note-find', onFind);
      element.removeEventListener('note-heading', onHeading);
      element.removeEventListener('note-draw', onDraw);
    };
  }, [view, context]);

  useImperativeHandle(
    ref,
    () => ({
      focus: () => view?.focus(),
      hasFocus: () => view?.hasFocus ?? false,
      selectionStart: () => view?.state.selection.main.from ?? 0,
      select: (anchor, head = anchor, scroll = true) => {
        if (!view) return;
        const length = view.state.doc.length;
        view.dispatch({
          selection: EditorSelection.single(clamp(anchor, length), clamp(head, length)),
          scrollIntoView: scroll,
        });
      },
      atPoint: (x, y) => {
        if (!view) return false;
        const pos = view.posAtCoords({ x, y });
        if (pos === null) return false;
        view.dispatch({ selection: EditorSelection.cursor(pos) });
        view.focus();
        return true;
      },
      replaceText: (next) => {
        if (view) replaceAll(view, next);
      },
      text: () => view?.state.doc.toString() ?? text,
      format: (id) => (view ? runFormat(view, id, context()) : false),
      view: () => view,
    }),
    [view, text, context],
  );

  const run = (id: FormatId) => {
    if (view) runFormat(view, id, context());
  };

  return (
    <div ref={root} className={className ? `note-editor ${className}` : 'note-editor'}>
      <div ref={host} className="note-editor-host" />
      {view ? (
        <FormatToolbar
          view={view}
          focused={focused}
          tick={tick}
          linkOpen={linkOpen}
          setLinkOpen={setLinkOpen}
          run={run}
        />
      ) : null}
      {refusal !== '' ? (
        <p className="note-editor-refusal" role="alert">
          {refusal}
        </p>
      ) : null}
    </div>
  );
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
    annotations: [outside.of(true), Transaction.addToHistory.of(false)],
  });
}
