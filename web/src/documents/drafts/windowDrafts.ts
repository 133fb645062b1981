// The drafts of one opening of the workspace: the registry and its edit
// tickets, saving through the window's dispatch (whose answer names the saved
// text's content hash), and the flush hook that saves every dirty draft
// before the workspace navigates, locks or closes.

import type { CoreError } from '../../core/types.ts';
import type { OpResult } from '../../core/vault.ts';
import type { WorkspaceSpace } from '../../shell/workspaceSpace.ts';
import { blobHash } from './blobHash.ts';
import type { BodyEditorDeps, RenameAnswer } from './bodyEditor.ts';
import { DraftRegistry, flushDrafts, savedHash } from './registry.ts';
import { EditTickets } from './tickets.ts';

const RENAME_FALLBACK = 'Could not rename this note';

const opened = new WeakMap<WorkspaceSpace, BodyEditorDeps>();
const channels = new WeakMap<object, string>();
let channelCount = 0;

/** The identity of a backend: drafts made for one are never saved through another. */
function channelOf(backend: object): string {
  let channel = channels.get(backend);
  if (channel === undefined) {
    channelCount += 1;
    channel = `backend-${String(channelCount)}`;
    channels.set(backend, channel);
  }
  return channel;
}

/** Runs an operation through the window's dispatch; answers its result, or its refusal. */
async function outcomeOf(
  space: WorkspaceSpace,
  op: string,
  args: Record<string, unknown>,
  quiet: boolean,
): Promise<{ result: OpResult } | { refusal: CoreError }> {
  let failure: CoreError = { code: 'invalid', message: '' };
  const result = await space.write.dispatch(op, args, {
    quiet,
    onError: (error) => {
      failure = error;
    },
  });
  return result === undefined ? { refusal: failure } : { result };
}

/** The window's drafts, made (with the flush hook) the first time a note editor asks. */
export function windowDrafts(space: WorkspaceSpace): BodyEditorDeps {
  const known = opened.get(space);
  if (known) return known;
  const core = space.coreClient;
  const deps: BodyEditorDeps = {
    registry: new DraftRegistry(new EditTickets()),
    channel: () => channelOf(space.backend),
    // The browser's digest; the core's when the browser cannot give one.
    hash: (text) =>
      blobHash(text).catch(() => {
        const answer = core.textBlobHash(text);
        return answer.ok ? answer.value : '';
      }),
    send: async (id, body, base) => {
      const outcome = await outcomeOf(space, 'body.set', { id, body, base }, true);
      return 'refusal' in outcome ? { refusal: outcome.refusal.message } : { hash: savedHash(outcome.result, id) };
    },
    rename: async (id, title): Promise<RenameAnswer> => {
      const outcome = await outcomeOf(space, 'page.rename', { id, title }, false);
      if (!('refusal' in outcome)) return { ok: true };
      const { refusal } = outcome;
      return { ok: false, message: refusal.message || RENAME_FALLBACK, hint: refusal.hint };
    },
    startsWithTitle: (text, title) => {
      const answer = core.notesStartsWithTitle(openingLines(text), title);
      return answer.ok && answer.value;
    },
    toastError: (text) => {
      space.overlays.toasts.show({ kind: 'error', text });
    },
  };
  opened.set(space, deps);
  space.flusher.addHook(() => flushDrafts(deps.registry, deps));
  return deps;
}

/**
 * The text through the end of its first non-blank line: all the leading
 * heading check reads, so a long note is not handed to the core in full on
 * every keystroke.
 */
function openingLines(text: string): string {
  const start = text.search(/\S/);
  if (start < 0) return text;
  const end = text.indexOf('\n', start);
  return end < 0 ? text : text.slice(0, end + 1);
}
