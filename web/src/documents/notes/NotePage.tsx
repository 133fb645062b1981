// A note's page: its title and its text in the note editor, saved through
// `body.set` when the editor loses focus and on every flush. Its actions (rename, move, archive or restore, copy link, delete)
// each go through the workspace's dispatch, with a toast that offers Undo.

import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import type { CoreError } from '../../core/types.ts';
import { EmptyState } from '../../shell/LazyView.tsx';
import { noteHash } from '../../shell/location.ts';
import { useWorkspace } from '../../shell/workspaceContext.ts';
import type { WorkspaceSpace } from '../../shell/workspaceSpace.ts';
import { Icon } from '../../ui/Icon.tsx';
import type { MenuItem } from '../../ui/menuModel.ts';
import { Editor, type EditorHandle } from '../editor/Editor.tsx';
import { FormatGuide } from '../editor/FormatGuide.tsx';
import { NoteCounts } from '../editor/NoteCounts.tsx';
import { inlinePlainText } from '../plainText.ts';
import { NoteDraft, openNote, type OpenNote, type SaveAnswer } from './noteModel.ts';
import './notePage.css';
import { notesActions } from './useNotes.tsx';

const STATUS_ID = 'note-body-status';

/** Runs an operation; answers whether it was applied. A refusal shows as the workspace's error toast. */
async function run(space: WorkspaceSpace, op: string, args: Record<string, unknown>): Promise<boolean> {
  const result = await space.write.dispatch(op, args);
  return result !== undefined;
}

function saver(space: WorkspaceSpace) {
  return async (id: string, body: string, base: string): Promise<SaveAnswer> => {
    let failure: CoreError | null = null;
    const result = await space.write.dispatch(
      'body.set',
      { id, body, base },
      {
        quiet: true,
        onError: (error) => {
          failure = error;
        },
      },
    );
    if (result === undefined) {
      const message = (failure as CoreError | null)?.message ?? 'Could not save';
      return { ok: false, message };
    }
    const now = space.coreClient.bodyGet(id);
    return { ok: true, hash: now.ok ? now.value.hash : base };
  };
}

function NoteView({ space, note }: { space: WorkspaceSpace; note: OpenNote }) {
  const [draft] = useState(() => new NoteDraft(note.id, note.text, note.hash, saver(space)));
  const state = useSyncExternalStore(draft.subscribe, draft.getSnapshot);
  const core = space.coreClient;

  useEffect(() => {
    draft.adopt(note.text, note.hash);
  }, [draft, note.text, note.hash]);
  useEffect(() => space.flusher.addHook(() => draft.save()), [space, draft]);

  // The heading that repeats the title is shown by the page's own title, not twice.
  const titled = useMemo(() => {
    const answer = core.notesStartsWithTitle(state.text, note.title);
    return answer.ok && answer.value;
  }, [core, state.text, note.title]);
  const plainLine = useCallback(
    (line: string) => {
      const nodes = core.mdInline(line);
      return nodes.ok ? inlinePlainText(nodes.value) : line;
    },
    [core],
  );
  const editor = useRef<EditorHandle>(null);

  // Every action starts from saved text, so a rename that rewrites the
  // title's heading never meets a stale base.
  const act = (action: () => unknown) => () => {
    void draft.save().then(action, () => undefined);
  };

  // The flows are the Notes screens' own: the rename dialog, the folder
  // picker, the copied link and the delete question.
  const flows = notesActions(space);
  const ref = {
    kind: 'document',
    id: note.id,
    title: note.title,
    route: noteHash(note.slug),
    folder: note.folder,
  } as const;
  const actions = (anchor: HTMLElement): MenuItem[] => [
    { id: 'rename', label: 'Rename', run: act(() => flows.rename(ref)) },
    {
      id: 'move',
      label: 'Move to…',
      run: act(() => {
        flows.move(ref, anchor);
      }),
    },
    note.archived
      ? { id: 'restore', label: 'Restore', run: act(() => run(space, 'page.restore', { id: note.id })) }
      : { id: 'archive', label: 'Archive', run: act(() => run(space, 'page.archive', { id: note.id })) },
    {
      id: 'copy-link',
      label: 'Copy link',
      run: () => {
        void flows.copyLink(ref.route);
      },
    },
    { id: 'sep', label: '', separator: true },
    { id: 'delete', label: 'Delete…', danger: true, run: act(() => flows.deleteRecord(note.id, note.title)) },
  ];

  return (
    <article className="note-page" aria-labelledby="note-title">
      <header className="pane-head note-head">
        <h1 id="note-title">{note.title}</h1>
        <button
          type="button"
          className="tool"
          aria-label="Page actions"
          data-tooltip="Page actions"
          onClick={(event) => {
            space.overlays.menus.openMenu(event.currentTarget, actions(event.currentTarget));
          }}
        >
          <Icon name="more" />
        </button>
      </header>
      {note.archived ? (
        <p className="note-archived" role="status">
          This note is archived.{' '}
          <button
            type="button"
            className="button-link"
            onClick={act(() => run(space, 'page.restore', { id: note.id }))}
          >
            Restore
          </button>
        </p>
      ) : null}
      <section className="note-body" aria-label="Note text">
        <Editor
          ref={editor}
          text={state.text}
          hideLeadingHeading={titled}
          plainLine={plainLine}
          onChange={(text) => {
            draft.edit(text);
          }}
          onFocusChange={(focused) => {
            if (!focused) void draft.save().catch(() => undefined);
          }}
        />
        <p className="note-body-status" id={STATUS_ID} aria-live="polite">
          {state.saving ? 'Saving…' : state.text !== state.saved && !state.error ? 'Not saved yet' : ''}
        </p>
        {state.error ? (
          <p className="field-error" role="alert">
            {state.error} Your text is still here.
          </p>
        ) : null}
      </section>
      <footer className="note-footer">
        <NoteCounts text={state.text} />
        <FormatGuide
          noteId={note.id}
          run={(id) => {
            editor.current?.format(id);
          }}
        />
      </footer>
    </article>
  );
}

/** The page of the note with this slug; a calm notice when there is none. */
export function NotePage({ slug }: { slug: string }) {
  const space = useWorkspace();
  const view = useSyncExternalStore(space.subscribe, space.getSnapshot);
  // A new version of the vault's records is a new array, so the note is read again.
  const note = useMemo(
    () => (view.records.length >= 0 ? openNote(space.coreClient, slug) : null),
    [space, slug, view.records],
  );
  useEffect(() => {
    space.setDetails(note !== null);
    return () => {
      space.setDetails(false);
    };
  }, [space, note]);
  if (note === null) {
    return (
      <EmptyState title="This note is no longer available" text="It may have been moved, archived or deleted.">
        <a className="button-link" href="#/notes?library=all">
          All documents
        </a>
      </EmptyState>
    );
  }
  return <NoteView key={note.id} space={space} note={note} />;
}
