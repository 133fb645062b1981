// A note's page: its title field, the note editor over its text (saved by
// the drafts' pipeline: autosave, finishing, Updated elsewhere, recovery),
// completion of links, mentions and tags, and its actions (rename, move,
// archive or restore, copy link, delete), each through the workspace's
// dispatch with a toast that offers Undo.

import { keymap, EditorView } from '@codemirror/view';
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import type { VaultRecord } from '../../core/vault.ts';
import { EmptyState } from '../../shell/LazyView.tsx';
import { noteHash } from '../../shell/location.ts';
import { useWorkspace } from '../../shell/workspaceContext.ts';
import type { WorkspaceSpace } from '../../shell/workspaceSpace.ts';
import { Icon } from '../../ui/Icon.tsx';
import type { MenuItem } from '../../ui/menuModel.ts';
import { BodyEditor, RECOVERED_HINT } from '../drafts/bodyEditor.ts';
import { windowDrafts } from '../drafts/windowDrafts.ts';
import '../editor/adoptedStyles.ts';
import { noteCompletion, type CompletionDeps } from '../editor/completion.ts';
import { Editor, type EditorHandle } from '../editor/Editor.tsx';
import { FormatGuide } from '../editor/FormatGuide.tsx';
import { NoteCounts } from '../editor/NoteCounts.tsx';
import { inlinePlainText } from '../plainText.ts';
import { openNote, storedTitle, type OpenNote } from './noteModel.ts';
import './notePage.css';
import { pastedTitle, TitleDraft } from './titleField.ts';
import { notesActions } from './useNotes.tsx';

const TITLE_ERROR_ID = 'note-title-error';
const SAVE_ERROR_ID = 'note-save-error';

/** Runs an operation; answers whether it was applied. A refusal shows as the workspace's error toast. */
async function run(space: WorkspaceSpace, op: string, args: Record<string, unknown>): Promise<boolean> {
  const result = await space.write.dispatch(op, args);
  return result !== undefined;
}

/** Completion over the core, making the pages a creation entry names. */
function completionDeps(space: WorkspaceSpace): CompletionDeps {
  const core = space.coreClient;
  return {
    complete: (before, after) => {
      const answer = core.editorComplete(before, after);
      return answer.ok ? answer.value : null;
    },
    create: async (type, title) => {
      const result = await space.write.dispatch('page.create', { type, title }, { quiet: true });
      if (result === undefined) return null;
      const made = result.changes.find(
        (change) => change.kind === 'rec' && change.before === null && change.after?.type === type,
      )?.after as VaultRecord | undefined;
      const key = type === 'person' ? made?.handle : made?.tag;
      if (typeof key !== 'string') return null;
      return {
        text: `${type === 'person' ? '@' : '#'}${key} `,
        announce: () => {
          space.overlays.toasts.show({ kind: 'success', text: `Created ${title}`, undo: result.txId });
        },
      };
    },
  };
}

/** The title field: Enter saves, Escape restores, leaving saves; a refusal stays under it with Try again. */
function TitleField({ space, note }: { space: WorkspaceSpace; note: OpenNote }) {
  const [draft] = useState(
    () =>
      new TitleDraft({
        stored: () => storedTitle(space.coreClient, note.id, note.title),
        save: async (base, title) => {
          let message: string | null = '';
          const result = await space.write.dispatch(
            'product.record.title',
            { id: note.id, base, title },
            {
              quiet: true,
              onError: (error) => {
                message = error.message;
              },
            },
          );
          return result === undefined ? message : null;
        },
      }),
  );
  const view = useSyncExternalStore(draft.subscribe, draft.getSnapshot);
  useEffect(() => {
    draft.follow();
  }, [draft, note.title]);
  // An unsaved title is saved before the workspace locks or leaves the note.
  useEffect(
    () =>
      space.flusher.addHook(async () => {
        if (!(await draft.save())) throw new Error(draft.getSnapshot().error);
      }),
    [space, draft],
  );
  const daily = typeof (note.record.body as { date?: unknown } | undefined)?.date === 'string';
  return (
    <div className="note-title">
      <input
        className="note-title-field"
        type="text"
        aria-label="Title"
        value={view.value}
        readOnly={daily}
        spellCheck
        aria-invalid={view.error ? true : undefined}
        aria-describedby={view.error ? TITLE_ERROR_ID : undefined}
        onFocus={() => {
          draft.focus();
        }}
        onChange={(event) => {
          draft.input(event.currentTarget.value);
        }}
        onPaste={(event) => {
          const text = event.clipboardData.getData('text/plain');
          if (text === '') return;
          event.preventDefault();
          const field = event.currentTarget;
          const start = field.selectionStart ?? field.value.length;
          const end = field.selectionEnd ?? start;
          const clean = pastedTitle(text);
          draft.input(field.value.slice(0, start) + clean + field.value.slice(end));
          requestAnimationFrame(() => {
            field.setSelectionRange(start + clean.length, start + clean.length);
          });
        }}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            event.currentTarget.blur();
          } else if (event.key === 'Escape') {
            event.preventDefault();
            draft.restore();
            event.currentTarget.blur();
          }
        }}
        onBlur={() => {
          void draft.save();
        }}
      />
      {view.error ? (
        <p className="field-error note-title-error" id={TITLE_ERROR_ID} role="alert">
          {view.error}{' '}
          <button
            type="button"
            className="note-inline-action"
            onClick={() => {
              void draft.save();
            }}
          >
            Try again
          </button>
        </p>
      ) : null}
    </div>
  );
}

/** The note's text in the editor, saved through the window's drafts. */
function NoteBody({ space, note }: { space: WorkspaceSpace; note: OpenNote }) {
  const deps = windowDrafts(space);
  const [body] = useState(() => new BodyEditor(note, deps));
  const [initial] = useState(() => body.initialText());
  const view = useSyncExternalStore(body.subscribe, body.getSnapshot);
  const editor = useRef<EditorHandle>(null);
  // The text on screen, for the counts and the hidden leading heading.
  const [text, setText] = useState(initial);
  // The heading that repeats the title is shown by the page's own title, not twice.
  const titled = useMemo(() => deps.startsWithTitle(text, note.title), [deps, text, note.title]);
  const core = space.coreClient;
  const plainLine = useCallback(
    (line: string) => {
      const nodes = core.mdInline(line);
      return nodes.ok ? inlinePlainText(nodes.value) : line;
    },
    [core],
  );
  const extensions = useMemo(
    () => [
      noteCompletion(completionDeps(space)),
      keymap.of([
        {
          key: 'Escape',
          run: () => {
            void body.finish();
            return true;
          },
        },
        {
          key: 'Mod-Enter',
          run: () => {
            void body.finish();
            return true;
          },
        },
      ]),
      EditorView.domEventHandlers({
        focus: () => {
          body.focused();
        },
        blur: () => {
          body.blurred();
        },
      }),
    ],
    [space, body],
  );

  useEffect(() => {
    body.attach({
      setText: (next) => {
        editor.current?.replaceText(next);
        setText(next);
      },
      focus: (at) => {
        const handle = editor.current;
        if (!handle) return;
        handle.select(at === 'start' ? 0 : handle.text().length);
        handle.focus();
      },
      currentText: () => editor.current?.text() ?? initial,
    });
    void body.start('passive');
    return () => {
      void body.unmount();
    };
  }, [body, initial]);

  useEffect(() => {
    body.stored(note);
  }, [body, note]);

  return (
    <section className="note-body" aria-label="Note text">
      {view.recovered ? (
        <p className="note-recovered" role="status">
          {RECOVERED_HINT}
        </p>
      ) : null}
      <Editor
        ref={editor}
        text={initial}
        label="Body"
        hideLeadingHeading={titled}
        plainLine={plainLine}
        onChange={(next) => {
          body.edit(next);
          setText(next);
        }}
        extensions={extensions}
      />
      {view.elsewhere ? (
        <p className="note-status note-elsewhere" role="status">
          Updated elsewhere ·{' '}
          <button
            type="button"
            className="note-inline-action"
            disabled={view.saving}
            onClick={() => {
              body.showBoth();
            }}
          >
            Show both
          </button>
          {' · '}
          <button
            type="button"
            className="note-inline-action"
            disabled={view.saving}
            onClick={() => {
              body.useTheirs();
            }}
          >
            Use theirs
          </button>
        </p>
      ) : null}
      {view.error ? (
        <div className="note-status note-save-error" role="alert" id={SAVE_ERROR_ID}>
          <p>
            Not saved. Your text is still here.{' '}
            <button
              type="button"
              className="note-inline-action"
              onMouseDown={(event) => {
                event.preventDefault();
              }}
              onClick={() => {
                void body.tryAgain();
              }}
            >
              Try again
            </button>
          </p>
          <p className="note-save-reason">{view.error}</p>
        </div>
      ) : null}
      <footer className="note-footer">
        <NoteCounts text={text} />
        <FormatGuide
          noteId={note.id}
          run={(id) => {
            editor.current?.format(id);
          }}
        />
      </footer>
    </section>
  );
}

function NoteView({ space, note }: { space: WorkspaceSpace; note: OpenNote }) {
  // Every action starts from saved text, so a rename that rewrites the
  // title's heading never meets a stale base.
  const act = (action: () => unknown) => () => {
    void space.flusher.flush().then(action, () => undefined);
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
    <article className="note-page" aria-label={note.title}>
      <header className="pane-head note-head">
        <TitleField space={space} note={note} />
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
      <NoteBody space={space} note={note} />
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
