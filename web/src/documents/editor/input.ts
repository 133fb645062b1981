// What the editor lets into a note: pasted and dropped text loses control
// characters other than tabs and line breaks, and lone surrogate halves become
// U+FFFD (as the vault's encoder would store them anyway); no input may take
// the note past its size limit.

import { EditorState, Transaction, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';

/** A note's text is limited to 1 MB: 1,048,576 UTF-16 code units. */
export const BODY_LIMIT = 1_048_576;
export const BODY_LIMIT_MESSAGE = 'A page is limited to 1 MB';

// eslint-disable-next-line no-control-regex -- these are the characters it removes
const CONTROLS = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f]/g;
const LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;

/** Pasted or dropped text as the note takes it. */
export function cleanInput(text: string): string {
  return text.replace(CONTROLS, '').replace(LONE_SURROGATE, '\ufffd');
}

/**
 * Refuses any user input that would take the text past `limit` (shrinking
 * edits always pass, so a note that is already too long can be cut down),
 * and tells `refused` about it.
 */
export function inputLimits(limit: number, refused: (message: string) => void): Extension {
  return [
    EditorView.clipboardInputFilter.of((text) => cleanInput(text)),
    EditorState.transactionFilter.of((tr) => {
      if (!tr.docChanged || tr.newDoc.length <= limit || tr.newDoc.length <= tr.startState.doc.length) return tr;
      const userEvent = tr.annotation(Transaction.userEvent) ?? '';
      if (userEvent === '' || userEvent === 'set' || userEvent.startsWith('undo') || userEvent.startsWith('redo')) {
        return tr;
      }
      queueMicrotask(() => {
        refused(BODY_LIMIT_MESSAGE);
      });
      return [];
    }),
  ];
}
