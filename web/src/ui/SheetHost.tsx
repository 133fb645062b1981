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
import type { LayerStack } from './layers.ts';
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
  /** A sheet closed with a draft: the caller offers "Draft discarded" with Undo. */
  onDraftDiscarded?: (snapshot: unknown) => void;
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
  const { kind, args, lookup, layers, onClose, onDraftDiscarded, onReload, onLoadFailure } = props;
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
    onClose();
    if (report?.dirty) onDraftDiscarded?.(report.snapshot());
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

  useLayoutEffect(() => {
    let frames = 0;
    let frame = 0;
    const tryFocus = () => {
      const root = ref.current;
      if (root === null) return;
      if (!rendered && frames++ < 30) {
        frame = requestAnimationFrame(tryFocus);
        return;
      }
      if (root.contains(document.activeElement)) return;
      const target = phone ? null : root.querySelector<HTMLElement>(FOCUS_TARGETS);
      (target ?? root).focus();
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

interface FrameProps {
  title: string;
  icon?: IconName;
  onClose: () => void;
  children: ReactNode;
  footer?: ReactNode;
}

/** The common layout of sheets: header with the title and "Close", the scrolling body, an optional footer. */
export function SheetFrame({ title, icon, onClose, children, footer }: FrameProps) {
  const host = useContext(SheetContext);
  const rendered = host?.rendered;
  useEffect(() => {
    rendered?.();
  }, [rendered]);
  return (
    <>
      <header className="sheet-header">
        {icon === undefined ? null : <Icon name={icon} />}
        <h2 id="sheet-title" className="sheet-title">
          {title}
        </h2>
        <button type="button" className="tool" aria-label="Close" data-tooltip="Close" onClick={onClose}>
          <Icon name="close" />
        </button>
      </header>
      <div className="sheet-body">{children}</div>
      {footer === undefined ? null : <footer className="sheet-footer">{footer}</footer>}
    </>
  );
}
