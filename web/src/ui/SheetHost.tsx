// The sheet host: shows the sheet the route names. The module comes from the
// caller's lookup (features register theirs); a kind nobody registered shows
// the placeholder sheet. The sheet is a dialog on the sheet layer; focus moves
// into it once its frame has rendered and returns to the opener afterwards.

import {
  createContext,
  useContext,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type ComponentType,
  type ReactNode,
} from 'react';
import { Icon, type IconName } from './Icon.tsx';
import { modHeld, modHint } from './keys.ts';
import type { LayerStack } from './layers.ts';
import type { ToastStore } from './toastStore.ts';
import { sheetModuleKey, sheetTitleOfKind } from './sheetAddress.ts';
import { usePhone } from './useFloating.ts';

export interface SheetProps {
  kind: string;
  args: Readonly<Record<string, string>>;
  /** A draft handed back by "Undo" after it was discarded. */
  draft?: unknown;
  close: () => void;
}

export type SheetLoader = () => Promise<{ default: ComponentType<SheetProps> }>;

/** What a sheet tells its host about unsaved work. */
export interface SheetDraftReport {
  dirty: boolean;
  snapshot: () => unknown;
}

const SheetContext = createContext<{
  report: (draft: SheetDraftReport | null) => void;
  rendered: () => void;
} | null>(null);

/** Sheets report their draft state with this; null when clean again. */
export function useSheetDraft(): (draft: SheetDraftReport | null) => void {
  return useContext(SheetContext)?.report ?? (() => undefined);
}

interface HostProps {
  kind: string;
  args: Readonly<Record<string, string>>;
  /** The loader registered for a module key ("record" for record sheets), if any. */
  lookup: (key: string) => SheetLoader | undefined;
  layers: LayerStack;
  /** Closes the sheet (the router's close sheet). */
  onClose: () => void;
  /** Shows "Draft discarded" when a sheet closes with unsaved work. */
  toasts?: Pick<ToastStore, 'toast'>;
  /** "Undo" of that toast: reopens the same sheet with its draft handed back. */
  onReopen?: (kind: string, args: Readonly<Record<string, string>>, draft: unknown) => void;
  /** Reloads the page ("Reload" after a failed load). */
  onReload: () => void;
  /** A module failed to load: the chunk-failure recovery starts. */
  onLoadFailure?: (error: unknown) => void;
  /** A draft handed back to the reopened sheet. */
  draft?: unknown;
}

type Loaded =
  | { status: 'loading' }
  | { status: 'ready'; key: string; Sheet: ComponentType<SheetProps> }
  | { status: 'failed'; key: string };

const FOCUS_TARGETS =
  'input:not([disabled]):not([type="hidden"]), textarea:not([disabled]), select:not([disabled]), [contenteditable="true"]';

export function SheetHost(props: HostProps) {
  const { kind, args, lookup, layers, onClose, toasts, onReopen, onReload, onLoadFailure } = props;
  const key = sheetModuleKey(kind, args);
  const registered = lookup(key) !== undefined;
  const lookupRef = useRef(lookup);
  useEffect(() => {
    lookupRef.current = lookup;
  });
  const [result, setLoaded] = useState<Loaded>({ status: 'loading' });
  // A result of an earlier module key counts as still loading.
  const loaded: Loaded = result.status !== 'loading' && result.key === key ? result : { status: 'loading' };
  const [rendered, setRendered] = useState(false);
  const draft = useRef<SheetDraftReport | null>(null);
  const ref = useRef<HTMLDivElement>(null);
  const phone = usePhone();
  const failure = useRef(onLoadFailure);

  useEffect(() => {
    const loader = lookupRef.current(key);
    if (loader === undefined) return;
    let live = true;
    loader().then(
      (module) => {
        if (live) setLoaded({ status: 'ready', key, Sheet: module.default });
      },
      (error: unknown) => {
        if (!live) return;
        setLoaded({ status: 'failed', key });
        failure.current?.(error);
      },
    );
    return () => {
      live = false;
    };
  }, [key]);

  const close = () => {
    const report = draft.current;
    draft.current = null;
    const kept = report?.dirty ? report.snapshot() : undefined;
    onClose();
    if (report?.dirty && toasts !== undefined) {
      toasts.toast('Draft discarded', {
        action: {
          label: 'Undo',
          run: () => {
            onReopen?.(kind, args, kept);
          },
        },
      });
    }
  };
  const closeRef = useRef(close);
  useEffect(() => {
    closeRef.current = close;
  });

  useEffect(
    () =>
      layers.register('sheet', () => {
        closeRef.current();
      }),
    [layers],
  );

  // Focus moves in once the frame rendered (or after 30 frames); back to the
  // opener when the sheet goes, unless something else took it meanwhile.
  useEffect(() => {
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    return () => {
      const now = document.activeElement;
      if (opener?.isConnected && (now === null || now === document.body || !now.isConnected)) opener.focus();
    };
  }, []);

  // A Ctrl/⌘ Enter pressed before the frame rendered (within 600 frames) is
  // kept and replayed on the focused element once it has.
  const early = useRef<{ ctrlKey: boolean; metaKey: boolean; shiftKey: boolean; altKey: boolean } | null>(null);
  const renderedRef = useRef(false);
  useEffect(() => {
    let frames = 0;
    let frame = requestAnimationFrame(function count() {
      frames += 1;
      if (frames < 600 && !renderedRef.current) frame = requestAnimationFrame(count);
    });
    const onKey = (event: KeyboardEvent) => {
      if (renderedRef.current || frames >= 600 || event.key !== 'Enter' || !modHeld(event)) return;
      event.preventDefault();
      event.stopPropagation();
      early.current = {
        ctrlKey: event.ctrlKey,
        metaKey: event.metaKey,
        shiftKey: event.shiftKey,
        altKey: event.altKey,
      };
    };
    document.addEventListener('keydown', onKey, true);
    return () => {
      cancelAnimationFrame(frame);
      document.removeEventListener('keydown', onKey, true);
    };
  }, []);

  useLayoutEffect(() => {
    renderedRef.current = rendered;
    let frames = 0;
    let frame = 0;
    const tryFocus = () => {
      const root = ref.current;
      if (root === null) return;
      if (!rendered && frames++ < 30) {
        frame = requestAnimationFrame(tryFocus);
        return;
      }
      if (!root.contains(document.activeElement)) {
        const target = phone ? null : root.querySelector<HTMLElement>(FOCUS_TARGETS);
        (target ?? root).focus();
      }
      const replay = early.current;
      if (rendered && replay !== null) {
        early.current = null;
        document.activeElement?.dispatchEvent(
          new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true, ...replay }),
        );
      }
    };
    tryFocus();
    return () => {
      cancelAnimationFrame(frame);
    };
  }, [rendered, phone]);

  const context = {
    report: (next: SheetDraftReport | null) => {
      draft.current = next;
    },
    rendered: () => {
      setRendered(true);
    },
  };

  let body: ReactNode;
  if (!registered) {
    body = (
      <SheetFrame title={sheetTitleOfKind(kind)} onClose={close}>
        <p className="sheet-placeholder">This sheet arrives with its unit.</p>
      </SheetFrame>
    );
  } else if (loaded.status === 'failed') {
    body = (
      <SheetFrame title={sheetTitleOfKind(kind)} onClose={close}>
        <p className="sheet-failure" role="alert">
          Orvo couldn't load this part ·{' '}
          <button type="button" className="link-button" onClick={onReload}>
            Reload
          </button>
        </p>
      </SheetFrame>
    );
  } else if (loaded.status === 'ready') {
    const { Sheet } = loaded;
    body = (
      <Sheet kind={kind} args={args} close={close} {...(props.draft === undefined ? {} : { draft: props.draft })} />
    );
  } else {
    body = null;
  }

  const sheet = (
    <div
      ref={ref}
      className="sheet"
      role="dialog"
      aria-modal={phone ? true : undefined}
      aria-labelledby="sheet-title"
      tabIndex={-1}
      onKeyDown={(event) => {
        if (event.key !== 'Escape' || event.defaultPrevented) return;
        event.preventDefault();
        event.stopPropagation();
        close();
      }}
    >
      <SheetContext.Provider value={context}>{body}</SheetContext.Provider>
    </div>
  );
  if (!phone) return sheet;
  return (
    <div className="sheet-backdrop">
      <button type="button" className="backdrop-button" aria-label="Close" onClick={close} />
      {sheet}
    </div>
  );
}

export interface SheetAction {
  label: string;
  run: () => void;
  disabled?: boolean;
  busy?: boolean;
  danger?: boolean;
  /** Needs the connection: shows "Needs connection" and does not run while offline. */
  online?: boolean;
}

interface FrameProps {
  title: string;
  icon?: IconName;
  onClose: () => void;
  children: ReactNode;
  /** Shown above the scrolling body. */
  meta?: ReactNode;
  /** Extra footer content between the secondary and the primary button. */
  footer?: ReactNode;
  primary?: SheetAction;
  secondary?: SheetAction;
  /** Opens the sheet's "More" menu at the button; no button without it. */
  onMore?: (anchor: HTMLElement) => void;
  /** The connection is down. */
  offline?: boolean;
}

function runnable(action: SheetAction | undefined, offline: boolean): action is SheetAction {
  return action !== undefined && !action.disabled && !action.busy && !(action.online && offline);
}

/**
 * The common layout of sheets. On desktops: a header with the icon, the title,
 * "More" and "Close", then the meta block, the scrolling body and a footer
 * with the secondary, the extra content and the primary button. On phones: a
 * handle, "Cancel", the title and the primary button. Ctrl/⌘ Enter runs the
 * primary action when it is enabled and not busy.
 */
export function SheetFrame(props: FrameProps) {
  const { title, icon, onClose, children, meta, footer, primary, secondary, onMore, offline = false } = props;
  const host = useContext(SheetContext);
  const rendered = host?.rendered;
  const phone = usePhone();
  useEffect(() => {
    rendered?.();
  }, [rendered]);

  const primaryButton =
    primary === undefined ? null : (
      <button
        type="button"
        className={primary.danger ? 'danger' : 'primary'}
        disabled={!runnable(primary, offline)}
        aria-keyshortcuts="Control+Enter Meta+Enter"
        onClick={() => {
          if (runnable(primary, offline)) primary.run();
        }}
      >
        {primary.online && offline ? 'Needs connection' : primary.label}
        {phone ? null : <kbd aria-hidden="true">{modHint('Enter')}</kbd>}
      </button>
    );

  return (
    <div
      className="sheet-frame"
      onKeyDown={(event) => {
        if (event.key !== 'Enter' || !modHeld(event)) return;
        event.preventDefault();
        if (runnable(primary, offline)) primary.run();
      }}
    >
      {phone ? (
        <header className="sheet-header sheet-header-phone">
          <span className="sheet-handle" aria-hidden="true" />
          <button type="button" className="quiet" onClick={onClose}>
            Cancel
          </button>
          <h2 id="sheet-title" className="sheet-title">
            {title}
          </h2>
          {primaryButton}
        </header>
      ) : (
        <header className="sheet-header">
          {icon === undefined ? null : <Icon name={icon} />}
          <h2 id="sheet-title" className="sheet-title">
            {title}
          </h2>
          {onMore === undefined ? null : (
            <button
              type="button"
              className="tool"
              aria-label="More"
              data-tooltip="More"
              onClick={(event) => {
                onMore(event.currentTarget);
              }}
            >
              <Icon name="more" />
            </button>
          )}
          <button type="button" className="tool" aria-label="Close" data-tooltip="Close" onClick={onClose}>
            <Icon name="close" />
          </button>
        </header>
      )}
      {meta === undefined ? null : <div className="sheet-meta">{meta}</div>}
      <div className="sheet-body">{children}</div>
      {phone || (primary === undefined && secondary === undefined && footer === undefined) ? null : (
        <footer className="sheet-footer">
          {secondary === undefined ? null : (
            <button type="button" disabled={!runnable(secondary, offline)} onClick={secondary.run}>
              {secondary.label}
            </button>
          )}
          <div className="sheet-footer-extra">{footer}</div>
          {primaryButton}
        </footer>
      )}
    </div>
  );
}
