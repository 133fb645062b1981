// Saving an expanded row: a changed, non-empty text with `todo.edit` and a
// changed note with the generic property change of `notes`, both quietly.
// An empty text keeps the old one.

import type { TodoEnv } from './todoEnv.ts';

export const TITLE_SAVE_FAILED = 'Could not save the task title';
export const NOTES_SAVE_FAILED = 'Could not save the task notes';

export interface EditorDraft {
  id: string;
  /** The text and the note when the editor opened. */
  text: string;
  notes: string;
  /** What the fields hold now. */
  draftText: string;
  draftNotes: string;
}

export interface SaveOutcome {
  /** The failure text for the first write that failed; null when all went through. */
  failed: string | null;
  /** The refusal's own message. */
  message: string;
}

/** The writes a collapse makes, in order. */
export function editorWrites(draft: EditorDraft): { op: string; args: Record<string, unknown>; failure: string }[] {
  const writes: { op: string; args: Record<string, unknown>; failure: string }[] = [];
  const text = draft.draftText.trim();
  if (text !== '' && text !== draft.text)
    writes.push({ op: 'todo.edit', args: { id: draft.id, text }, failure: TITLE_SAVE_FAILED });
  if (draft.draftNotes !== draft.notes)
    writes.push({
      op: 'prop.set',
      args: { id: draft.id, key: 'notes', value: draft.draftNotes },
      failure: NOTES_SAVE_FAILED,
    });
  return writes;
}

/** Runs the writes quietly; stops at the first failure and names it. */
export async function saveEditor(env: Pick<TodoEnv, 'dispatch'>, draft: EditorDraft): Promise<SaveOutcome> {
  for (const write of editorWrites(draft)) {
    const refusal = { message: '', failed: false };
    await env.dispatch(write.op, write.args, {
      quiet: true,
      onError: (error) => {
        refusal.failed = true;
        refusal.message = error.message;
      },
    });
    if (refusal.failed) return { failed: write.failure, message: refusal.message };
  }
  return { failed: null, message: '' };
}
