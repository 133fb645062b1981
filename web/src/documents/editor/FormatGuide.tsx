// The formatting guide: a button in the note's footer that opens the panel
// "Formatting & shortcuts" with a search over the shortcut list. Format
// entries are buttons that run the command in this note's editor.

import {
  useEffect,
  useId,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent,
  type RefObject,
} from 'react';
import type { FormatId } from './formatting.ts';
import { filterShortcuts, SHORTCUT_GROUPS, shortcutEntries } from './shortcuts.ts';

/** The window event that closes an open guide. */
export const CLOSE_GUIDE_EVENT = 'quarn-close-format-guide';

/** The panel's height: the reading surface's less the footer's and 24 px, kept within 80–480 px. */
export function guideHeight(surface: number, footer: number): number {
  return Math.min(480, Math.max(80, surface - footer - 24));
}

export interface FormatGuideProps {
  /** Runs a format command in this note's editor. */
  run: (id: string) => void;
  /** The note shown; the guide closes when it changes. */
  noteId?: string;
}

export function FormatGuide({ run, noteId }: FormatGuideProps) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  // Another note closes the guide.
  const [shownFor, setShownFor] = useState(noteId);
  if (shownFor !== noteId) {
    setShownFor(noteId);
    setOpen(false);
  }
  return (
    <div className="format-guide">
      <button
        ref={button}
        type="button"
        className="format-guide-button"
        aria-expanded={open}
        onClick={() => {
          setOpen((was) => !was);
        }}
      >
        Formatting and keyboard shortcuts
      </button>
      {open ? (
        <GuidePanel
          anchor={button}
          close={(refocus) => {
            setOpen(false);
            if (refocus) button.current?.focus();
          }}
          run={(id) => {
            setOpen(false);
            run(id);
          }}
        />
      ) : null}
    </div>
  );
}

function GuidePanel({
  anchor,
  close,
  run,
}: {
  anchor: RefObject<HTMLButtonElement | null>;
  close: (refocus: boolean) => void;
  run: (id: string) => void;
}) {
  const [height, setHeight] = useState(480);
  const panel = useRef<HTMLDivElement>(null);
  const search = useRef<HTMLInputElement>(null);
  const id = useId();

  useEffect(() => {
    search.current?.focus();
    const outside = (event: PointerEvent) => {
      const target = event.target instanceof Node ? event.target : null;
      if (target !== null && (panel.current?.contains(target) || anchor.current?.contains(target))) return;
      close(false);
    };
    const closeEvent = () => {
      close(false);
    };
    document.addEventListener('pointerdown', outside, true);
    window.addEventListener(CLOSE_GUIDE_EVENT, closeEvent);
    return () => {
      document.removeEventListener('pointerdown', outside, true);
      window.removeEventListener(CLOSE_GUIDE_EVENT, closeEvent);
    };
  }, [anchor, close]);

  // Follows the size of the reading surface and its footer.
  useLayoutEffect(() => {
    const footer = anchor.current?.closest('footer') ?? anchor.current?.parentElement ?? null;
    const surface = footer?.closest('[data-pane]') ?? footer?.parentElement ?? null;
    if (footer === null || surface === null) return;
    const measure = () => {
      setHeight(guideHeight(surface.getBoundingClientRect().height, footer.getBoundingClientRect().height));
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(surface);
    observer.observe(footer);
    return () => {
      observer.disconnect();
    };
  }, [anchor]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      close(true);
      return;
    }
    if (event.key !== 'Tab') return;
    const focusable = [...(panel.current?.querySelectorAll<HTMLElement>('input, button') ?? [])];
    const first = focusable[0];
    const last = focusable[focusable.length - 1];
    if (event.shiftKey && document.activeElement === first) {
      last?.focus();
      event.preventDefault();
    } else if (!event.shiftKey && document.activeElement === last) {
      first?.focus();
      event.preventDefault();
    }
  };

  return (
    <div
      ref={panel}
      className="format-guide-panel"
      role="dialog"
      aria-labelledby={`${id}-title`}
      style={{ maxHeight: height }}
      onKeyDown={onKeyDown}
    >
      <h2 id={`${id}-title`}>Formatting &amp; shortcuts</h2>
      <ShortcutFinder searchRef={search} run={run} />
      <p className="format-guide-note">Formatting applies to this note. F1 opens the full app guide.</p>
    </div>
  );
}

/**
 * The search field and the shortcut list it narrows, in their groups. With
 * `run`, format entries are buttons that run their command; without it they
 * are listed like the rest.
 */
export function ShortcutFinder({
  searchRef,
  run,
}: {
  searchRef?: RefObject<HTMLInputElement | null>;
  run?: ((id: FormatId) => void) | undefined;
}) {
  const [query, setQuery] = useState('');
  const entries = useMemo(() => shortcutEntries(), []);
  const shown = filterShortcuts(entries, query);
  return (
    <>
      <input
        ref={searchRef}
        type="search"
        aria-label="Find a keyboard shortcut"
        placeholder="Find a shortcut…"
        value={query}
        onChange={(event) => {
          setQuery(event.currentTarget.value);
        }}
      />
      <div className="format-guide-list">
        {shown.length === 0 ? <p className="format-guide-empty">No shortcuts match.</p> : null}
        {SHORTCUT_GROUPS.map((group) => {
          const inGroup = shown.filter((entry) => entry.group === group);
          if (inGroup.length === 0) return null;
          return (
            <section key={group} aria-label={group}>
              <h3>{group}</h3>
              <ul>
                {inGroup.map((entry) => (
                  <li key={`${entry.group}:${entry.label}`}>
                    {entry.format !== undefined && run !== undefined ? (
                      <button
                        type="button"
                        className="format-guide-entry"
                        onClick={() => {
                          if (entry.format !== undefined) run(entry.format);
                        }}
                      >
                        <span>{entry.label}</span>
                        <kbd>{entry.keys}</kbd>
                      </button>
                    ) : (
                      <span className="format-guide-entry">
                        <span>{entry.label}</span>
                        <kbd>{entry.keys}</kbd>
                      </span>
                    )}
                  </li>
                ))}
              </ul>
            </section>
          );
        })}
      </div>
    </>
  );
}
