// Completion of wiki links, mentions and tags in the note editor. The core
// finds what the text before the caret is completing and scores the
// candidates; this source shows them in the editor's list ("Suggestions"),
// takes one with Enter, Tab or a pointer press, and makes the person, project
// or place a creation entry names before inserting its handle or tag.

import {
  acceptCompletion,
  autocompletion,
  closeCompletion,
  startCompletion,
  type Completion as ListEntry,
  type CompletionContext,
  type CompletionResult,
} from '@codemirror/autocomplete';
import { EditorState, Prec, type Extension } from '@codemirror/state';
import { EditorView, keymap } from '@codemirror/view';
import type { Completion, CompletionEntry } from '../../core/markdown.ts';

export const COMPLETION_SHOWN = 7;
/** The text before the caret the core reads. */
export const CONTEXT_UNITS = 200;

/** What completion needs of the workspace. */
export interface CompletionDeps {
  complete(before: string, after: string): Completion | null;
  /**
   * Makes the page a creation entry names, quietly; answers the text to insert
   * (its `@handle` or `#tag` and a blank) with the toast that announces it
   * once inserted, or null when it was refused.
   */
  create(type: 'person' | 'project' | 'place', title: string): Promise<{ text: string; announce(): void } | null>;
}

/** Replaces the context with the text and puts the caret after it. */
function insert(view: EditorView, from: number, to: number, text: string): void {
  view.dispatch({
    changes: { from, to, insert: text },
    selection: { anchor: from + text.length },
    userEvent: 'input.complete',
  });
}

function listEntry(entry: CompletionEntry, deps: CompletionDeps): ListEntry {
  return {
    label: entry.label,
    ...(entry.detail ? { detail: entry.detail } : {}),
    type: entry.icon,
    apply: (view, _completion, from, to) => {
      if (!entry.create) {
        insert(view, from, to, entry.insert);
        return;
      }
      // The page is made first; its handle or tag replaces the context only
      // while the context still stands where it was.
      const context = view.state.sliceDoc(from, to);
      closeCompletion(view);
      void deps.create(entry.create.type, entry.create.title).then((made) => {
        if (made === null || view.state.sliceDoc(from, to) !== context) return;
        insert(view, from, to, made.text);
        view.focus();
        made.announce();
      });
    },
  };
}

/** The completion source over the core's answer. */
export function completionSource(deps: CompletionDeps) {
  return (context: CompletionContext): CompletionResult | null => {
    const { state, pos } = context;
    const line = state.doc.lineAt(pos);
    const before = state.sliceDoc(Math.max(0, pos - CONTEXT_UNITS), pos);
    const after = state.sliceDoc(pos, Math.min(line.to, pos + 2));
    const found = deps.complete(before, after);
    if (found === null || found.entries.length === 0) return null;
    return {
      from: pos - found.from,
      to: pos + found.to,
      options: found.entries.map((entry) => listEntry(entry, deps)),
      filter: false,
    };
  };
}

/** The editor's completion: the list, its keys, and a fresh look after every click. */
export function noteCompletion(deps: CompletionDeps): Extension {
  return [
    autocompletion({
      override: [completionSource(deps)],
      maxRenderedOptions: COMPLETION_SHOWN,
      interactionDelay: 0,
      icons: true,
      closeOnBlur: true,
    }),
    EditorState.phrases.of({ Completions: 'Suggestions' }),
    Prec.highest(keymap.of([{ key: 'Tab', run: acceptCompletion }])),
    EditorView.updateListener.of((update) => {
      if (update.transactions.some((tr) => tr.isUserEvent('select.pointer'))) startCompletion(update.view);
    }),
  ];
}
