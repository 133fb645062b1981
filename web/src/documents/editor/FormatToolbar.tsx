// The floating "Text formatting" toolbar over a selection, its "More
// formatting" menu and the "Add link" form. The buttons never take focus from
// the text; the menu and the form do, and give it back when they close.

import { useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import type { EditorView } from '@codemirror/view';
import { applyEdit } from './commands.ts';
import { hasMark, headingLevelAt, linkAddressProblem, linkEdit, type FormatId } from './formatting.ts';

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export const TOOLBAR_BUTTONS = 12;
const BUTTON = 32;
const EDGE = 8;

/** The toolbar's width and height for a pane and window width: rows of 32 px buttons, 12 buttons in all. */
export function toolbarSize(paneWidth: number, windowWidth: number): { width: number; height: number } {
  const width = Math.max(BUTTON + EDGE, Math.min(408, paneWidth - 2 * EDGE, windowWidth - 2 * EDGE));
  const perRow = Math.max(1, Math.floor((width - EDGE) / BUTTON));
  return { width, height: Math.ceil(TOOLBAR_BUTTONS / perRow) * BUTTON + EDGE };
}

/**
 * Where the toolbar goes: centred over the selection, above it when that
 * leaves 8 px inside the pane, else below it (under the head when the head is
 * the selection's end) when that fits; when neither fits (a tall selection,
 * a short phone pane) it docks at the pane's bottom edge. It never covers the
 * part of the selection it was placed beside. Kept 8 px inside the pane; null
 * when the selection is out of the pane's sight.
 */
export function placeToolbar(
  selection: Rect,
  head: Rect,
  pane: Rect,
  size: { width: number; height: number },
): { x: number; y: number; docked?: true } | null {
  if (selection.bottom < pane.top || selection.top > pane.bottom) return null;
  const centre = (selection.left + selection.right) / 2;
  const maxX = Math.max(pane.left + EDGE, pane.right - EDGE - size.width);
  const x = Math.min(Math.max(centre - size.width / 2, pane.left + EDGE), maxX);
  const above = selection.top - EDGE - size.height;
  if (above >= pane.top + EDGE) return { x, y: above };
  const below = Math.max(head.bottom, selection.bottom) + EDGE;
  const maxY = Math.max(pane.top + EDGE, pane.bottom - EDGE - size.height);
  if (below <= maxY) return { x, y: below };
  return { x, y: maxY, docked: true };
}

interface MoreEntry {
  id: FormatId;
  label: string;
  symbol: string;
}

const MORE: readonly MoreEntry[] = [
  { id: 'numbered', label: 'Numbered list', symbol: '1.' },
  { id: 'quote', label: 'Quote', symbol: '“' },
  { id: 'strike', label: 'Strikethrough', symbol: 'S' },
  { id: 'inline-code', label: 'Inline code', symbol: '</>' },
  { id: 'code-block', label: 'Code block', symbol: '</>' },
  { id: 'link', label: 'Link', symbol: '↗' },
  { id: 'divider', label: 'Divider', symbol: '—' },
  { id: 'table', label: 'Table', symbol: '▦' },
  { id: 'clear', label: 'Clear formatting', symbol: 'Tx' },
];

function BulletGlyph() {
  return (
    <svg viewBox="0 0 16 16" aria-hidden="true" className="fmt-glyph">
      <circle cx="3" cy="4.5" r="1.3" />
      <circle cx="3" cy="11.5" r="1.3" />
      <path d="M6.5 4.5h7M6.5 11.5h7" />
    </svg>
  );
}

function ChecklistGlyph() {
  return (
    <svg viewBox="0 0 16 16" aria-hidden="true" className="fmt-glyph">
      <rect x="1.5" y="2.5" width="4" height="4" rx="1" />
      <path d="M1.8 11.3l1.3 1.3 2.4-2.6M8 4.5h6M8 11.5h6" />
    </svg>
  );
}

/** The toolbar's pressed states, read from a small window of text around the selection. */
function pressedStates(view: EditorView): { bold: boolean; italic: boolean; level: number } {
  const { from, to, head } = view.state.selection.main;
  const start = Math.max(0, from - 8);
  const end = Math.min(view.state.doc.length, to + 8);
  const text = view.state.sliceDoc(start, end);
  const bold = hasMark(text, from - start, to - start, 'bold');
  const italic = !bold && hasMark(text, from - start, to - start, 'italic');
  const line = view.state.doc.lineAt(head);
  return { bold, italic, level: headingLevelAt(line.text, head - line.from) };
}

function paneOf(element: HTMLElement): Rect {
  const pane = element.closest('[data-pane]') ?? element.closest('.editor-pane');
  if (pane !== null) return pane.getBoundingClientRect();
  return { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
}

export interface FormatToolbarProps {
  view: EditorView;
  /** True while focus is in the editor, its toolbar, menu or form. */
  focused: boolean;
  /** Changes whenever the selection, text or layout may have moved. */
  tick: number;
  linkOpen: boolean;
  setLinkOpen: (open: boolean) => void;
  run: (id: FormatId) => void;
}

export function FormatToolbar({ view, focused, tick, linkOpen, setLinkOpen, run }: FormatToolbarProps) {
  const [menuOpen, setMenuOpen] = useState(false);
  const [place, setPlace] = useState<{ x: number; y: number; width: number; height: number } | null>(null);
  const [scrolled, setScrolled] = useState(0);
  const box = useRef<HTMLDivElement>(null);
  const selection = view.state.selection.main;
  const shown = focused && (!selection.empty || linkOpen);

  // Follows scrolling and resizing of everything around the editor.
  useEffect(() => {
    if (!shown) return;
    let frame = 0;
    const schedule = () => {
      if (frame === 0)
        frame = requestAnimationFrame(() => {
          frame = 0;
          setScrolled((n) => n + 1);
        });
    };
    window.addEventListener('scroll', schedule, true);
    window.addEventListener('resize', schedule);
    return () => {
      if (frame !== 0) cancelAnimationFrame(frame);
      window.removeEventListener('scroll', schedule, true);
      window.removeEventListener('resize', schedule);
    };
  }, [shown]);

  useLayoutEffect(() => {
    if (!shown) {
      setPlace(null);
      return;
    }
    const { from, to, head } = view.state.selection.main;
    const start = view.coordsAtPos(from, 1);
    const end = view.coordsAtPos(to, -1);
    const headAt = view.coordsAtPos(head, head === to ? -1 : 1) ?? end;
    const pane = paneOf(view.dom);
    if (start === null || end === null || headAt === null) {
      setPlace(null);
      return;
    }
    const size = toolbarSize(pane.right - pane.left, window.innerWidth);
    const rect = {
      left:
        start.top === end.top
          ? start.left
          : Math.min(start.left, end.left, view.contentDOM.getBoundingClientRect().left),
      right: start.top === end.top ? end.right : Math.max(start.right, end.right),
      top: start.top,
      bottom: end.bottom,
    };
    const height = linkOpen ? (box.current?.offsetHeight ?? size.height) : size.height;
    const at = placeToolbar(rect, headAt, pane, { width: size.width, height });
    setPlace(at === null ? null : { ...at, ...size });
  }, [view, shown, tick, scrolled, linkOpen]);

  useEffect(() => {
    if (!shown) setMenuOpen(false);
  }, [shown]);

  if (!shown) return null;
  const pressed = pressedStates(view);
  const button = (id: FormatId, label: string, title: string, content: ReactNode, isPressed?: boolean) => (
    <button
      key={id}
      type="button"
      className="fmt-button"
      aria-label={label}
      title={title}
      aria-pressed={isPressed}
      tabIndex={-1}
      onMouseDown={(event) => {
        event.preventDefault();
      }}
      onClick={() => {
        setMenuOpen(false);
        run(id);
      }}
    >
      {content}
    </button>
  );

  return (
    <div
      ref={box}
      className="fmt-toolbar"
      role="toolbar"
      aria-label="Text formatting"
      style={{
        left: place?.x ?? 0,
        top: place?.y ?? 0,
        width: place?.width,
        visibility: place === null ? 'hidden' : undefined,
      }}
    >
      {linkOpen ? (
        <LinkForm
          view={view}
          close={() => {
            setLinkOpen(false);
          }}
        />
      ) : (
        <>
          {button('bold', 'Bold', 'Bold · Ctrl/⌘ B', <b>B</b>, pressed.bold)}
          {button('italic', 'Italic', 'Italic · Ctrl/⌘ I', <i>I</i>, pressed.italic)}
          {button('text', 'Plain paragraph', 'Plain paragraph · Ctrl/⌘ Alt 0', '¶', pressed.level === 0)}
          {([1, 2, 3, 4, 5, 6] as const).map((n) =>
            button(
              `h${String(n)}` as FormatId,
              `Heading ${String(n)}`,
              `Heading ${String(n)} · Ctrl/⌘ Alt ${String(n)}`,
              <span className="fmt-heading">
                H<small>{n}</small>
              </span>,
              pressed.level === n,
            ),
          )}
          {button('bullet', 'Bullet list', 'Bullet list · Ctrl/⌘ Shift 8', <BulletGlyph />)}
          {button('checklist', 'Checklist', 'Checklist · Ctrl/⌘ Shift 9', <ChecklistGlyph />)}
          <button
            type="button"
            className="fmt-button"
            aria-label="More formatting"
            title="More formatting"
            aria-haspopup="menu"
            aria-expanded={menuOpen}
            tabIndex={-1}
            onMouseDown={(event) => {
              event.preventDefault();
            }}
            onClick={() => {
              setMenuOpen((open) => !open);
            }}
          >
            <svg viewBox="0 0 16 16" aria-hidden="true" className="fmt-glyph fmt-fill">
              <circle cx="3" cy="8" r="1.4" />
              <circle cx="8" cy="8" r="1.4" />
              <circle cx="13" cy="8" r="1.4" />
            </svg>
          </button>
          {menuOpen ? (
            <MoreMenu
              close={(refocus) => {
                setMenuOpen(false);
                if (refocus) view.focus();
              }}
              run={run}
            />
          ) : null}
        </>
      )}
    </div>
  );
}

function MoreMenu({ close, run }: { close: (refocus: boolean) => void; run: (id: FormatId) => void }) {
  const menu = useRef<HTMLDivElement>(null);
  useEffect(() => {
    menu.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
    const outside = (event: PointerEvent) => {
      const within = event.target instanceof Node && menu.current?.parentElement?.contains(event.target);
      if (!within) close(false);
    };
    document.addEventListener('pointerdown', outside, true);
    return () => {
      document.removeEventListener('pointerdown', outside, true);
    };
  }, [close]);

  const onKeyDown = (event: KeyboardEvent) => {
    const items = [...(menu.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
    const at = items.indexOf(document.activeElement as HTMLElement);
    const go = (index: number) => {
      items[(index + items.length) % items.length]?.focus();
      event.preventDefault();
    };
    if (event.key === 'ArrowDown') go(at + 1);
    else if (event.key === 'ArrowUp') go(at - 1);
    else if (event.key === 'Home') go(0);
    else if (event.key === 'End') go(items.length - 1);
    else if (event.key === 'Escape' || event.key === 'Tab') {
      event.preventDefault();
      event.stopPropagation();
      close(true);
    }
  };

  return (
    <div ref={menu} className="fmt-menu" role="menu" aria-label="More formatting" onKeyDown={onKeyDown}>
      {MORE.map((entry) => (
        <button
          key={entry.id}
          type="button"
          role="menuitem"
          className="fmt-menu-item"
          tabIndex={-1}
          onClick={() => {
            close(false);
            run(entry.id);
          }}
        >
          <span className="fmt-menu-symbol" aria-hidden="true">
            {entry.symbol}
          </span>
          {entry.label}
        </button>
      ))}
    </div>
  );
}

function LinkForm({ view, close }: { view: EditorView; close: () => void }) {
  const [address, setAddress] = useState('');
  const [problem, setProblem] = useState<string | null>(null);
  const form = useRef<HTMLFormElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const id = useId();
  const finish = () => {
    close();
    view.focus();
  };
  useEffect(() => {
    input.current?.focus();
    const outside = (event: PointerEvent) => {
      if (!(event.target instanceof Node && form.current?.contains(event.target))) close();
    };
    document.addEventListener('pointerdown', outside, true);
    return () => {
      document.removeEventListener('pointerdown', outside, true);
    };
  }, [close]);

  return (
    <form
      ref={form}
      className="fmt-link"
      aria-label="Add link"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        const { from, to } = view.state.selection.main;
        const found = linkAddressProblem(address, view.state.sliceDoc(from, to));
        setProblem(found);
        if (found !== null) {
          input.current?.focus();
          return;
        }
        close();
        applyEdit(view, linkEdit(view.state.sliceDoc(0, to), from, to, address));
      }}
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          event.preventDefault();
          event.stopPropagation();
          finish();
        }
      }}
    >
      <label htmlFor={`${id}-address`}>Link address</label>
      <input
        ref={input}
        id={`${id}-address`}
        type="text"
        inputMode="url"
        autoComplete="off"
        spellCheck={false}
        placeholder="https://…"
        value={address}
        aria-invalid={problem !== null ? true : undefined}
        aria-describedby={problem !== null ? `${id}-problem` : undefined}
        onChange={(event) => {
          setAddress(event.currentTarget.value);
        }}
      />
      {problem !== null ? (
        <p id={`${id}-problem`} className="field-error" role="alert">
          {problem}
        </p>
      ) : null}
      <div className="fmt-link-actions">
        <button type="button" onClick={finish}>
          Cancel
        </button>
        <button type="submit" className="primary">
          Add link
        </button>
      </div>
    </form>
  );
}
