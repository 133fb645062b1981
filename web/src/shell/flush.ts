// Saving everything pending before the workspace changes what it shows. The
// workspace calls `flush` before every navigation, pane change, lock, window
// opening and close; a rejection means something could not be saved, and the
// caller shows the message and stays where it is, so the draft is kept.

export const EDIT_FAILED_MESSAGE = 'An edit could not be saved. Return to your draft.';
export const EDIT_LIVE_MESSAGE = 'An edit is still saving. Try again.';

/** How a live body edit ended. */
export type EditOutcome = 'saved' | 'failed' | 'refused';

/** A step run before the saves; a rejection ends the flush with its error. */
export type FlushHook = () => void | Promise<void>;

/** The workspace's parts of a flush; each is optional and runs in the order listed. */
export interface FlushSteps {
  /** Takes focus from the focused element, so a field commits its text. */
  blur?(): void;
  /** The body edits still being saved; a rejected one counts as failed. */
  liveEdits?(): readonly Promise<EditOutcome>[];
  /** One save per dirty note draft; run one after another. */
  drafts?(): readonly (() => Promise<void>)[];
  /** Writes the pane sizes when they differ from the stored ones. */
  savePanes?(): void | Promise<void>;
  /** Resolves once the vault backend has nothing queued. */
  backendIdle?(): Promise<void>;
  /** Retries a failed preference write once; rejects when it fails again. */
  retryPrefs?(): Promise<void>;
  /** Clears the workspace's error line. */
  clearError?(): void;
}

export const LIVE_EDIT_PASSES = 10;

export class Flusher {
  private readonly hooks: { run: FlushHook }[] = [];

  constructor(private readonly steps: FlushSteps = {}) {}

  /** Adds a hook run at every flush, after those added before it; answers its removal. */
  addHook(hook: FlushHook): () => void {
    const entry = { run: hook };
    this.hooks.push(entry);
    return () => {
      const at = this.hooks.indexOf(entry);
      if (at >= 0) this.hooks.splice(at, 1);
    };
  }

  /** Saves everything pending; rejects with the first failure, leaving what was not saved in place. */
  readonly flush = async (): Promise<void> => {
    const { steps } = this;
    steps.blur?.();
    for (const hook of [...this.hooks]) await hook.run();
    await this.settleEdits();
    for (const save of steps.drafts?.() ?? []) await save();
    await this.settleEdits();
    await steps.savePanes?.();
    await steps.backendIdle?.();
    await steps.retryPrefs?.();
    steps.clearError?.();
  };

  /** Waits for live edits, in passes, since a settled edit may start another. */
  private async settleEdits(): Promise<void> {
    const live = () => this.steps.liveEdits?.() ?? [];
    for (let pass = 0; pass < LIVE_EDIT_PASSES; pass++) {
      const edits = live();
      if (edits.length === 0) return;
      const outcomes = await Promise.all(edits.map((edit) => edit.catch((): EditOutcome => 'failed')));
      if (outcomes.some((outcome) => outcome !== 'saved')) throw new Error(EDIT_FAILED_MESSAGE);
    }
    if (live().length > 0) throw new Error(EDIT_LIVE_MESSAGE);
  }
}
