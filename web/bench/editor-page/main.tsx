// A page built only for the editor benchmark. It mounts the product's note
// editor as the note page shows it (React component, live preview, format
// keys, toolbar, and the word and character counts under it) and a bare
// CodeMirror view with the same markdown language and no decorations, side by
// side in one page, and answers through `window.editorBench`:
//
// typing: one character typed into the first paragraph of a note of 10 KB and of 1 MB in
//   two product editors on the page, strokes alternated between them: from the
//   transaction to the frame painted after it, with the editor's layout and the
//   page's reaction to the change (its React update);
// opening: a 1 MB note from mounting to the first frame painted, product
//   editor against the bare view, sides alternated.

import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { syntaxTreeAvailable } from '@codemirror/language';
import { EditorView } from '@codemirror/view';
import { createRef, forwardRef, useState, type RefObject } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { flushSync } from 'react-dom';
import { Editor, type EditorHandle } from '../../src/documents/editor/Editor.tsx';
import { NoteCounts } from '../../src/documents/editor/NoteCounts.tsx';
import { benchNote } from '../editorNote.ts';
import './bench.css';

export interface EditorBenchResult {
  rounds: number;
  typeSmall: number;
  typeLarge: number;
  openProduct: number;
  /** The bare view in the note's typography. */
  openBare: number;
  /** The bare view in its own monospace default. */
  openPlain: number;
  smallChars: number;
  largeChars: number;
  /** Whether each note's syntax tree reached its end while typing: parsing beyond the visible part waits for idle time. */
  parsedWhole: [boolean, boolean];
}

declare global {
  interface Window {
    editorBench: { run(rounds: number): Promise<EditorBenchResult> };
    collectGarbage?: () => Promise<void>;
    /** What the page last heard from an editor, as a draft would keep it. */
    lastEditorText?: string;
  }
}

function element(id: string): HTMLElement {
  const found = document.getElementById(id);
  if (found === null) throw new Error(`the page has no #${id} element`);
  return found;
}
const stage = element('stage');

const nextTask = () =>
  new Promise<void>((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      resolve();
    };
    channel.port2.postMessage(null);
  });
const nextPaint = () =>
  new Promise<void>((resolve) => {
    requestAnimationFrame(() => {
      void nextTask().then(resolve);
    });
  });

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)] ?? NaN;
}

/** The editor with the counts under it, each change kept as the note page keeps it. */
const ProductNote = forwardRef<EditorHandle, { text: string }>(function ProductNote({ text }, ref) {
  const [shown, setShown] = useState(text);
  return (
    <>
      <Editor
        ref={ref}
        text={text}
        onChange={(next) => {
          window.lastEditorText = next;
          setShown(next);
        }}
      />
      <NoteCounts text={shown} />
    </>
  );
});

/** The product editor mounted with `text` in `parent`; resolves once it painted. */
async function mountProduct(
  text: string,
  parent: HTMLElement = stage,
): Promise<{ handle: RefObject<EditorHandle | null>; root: Root }> {
  const handle = createRef<EditorHandle>();
  const root = createRoot(parent);
  flushSync(() => {
    root.render(<ProductNote ref={handle} text={text} />);
  });
  await nextPaint();
  if (handle.current === null) throw new Error('the editor did not mount');
  return { handle, root };
}

/**
 * Milliseconds of typing one character in a mounted editor, until the frame
 * after it is painted. The stroke starts at the beginning of a frame, so no
 * waiting for the display is counted: the transaction, the editor's layout
 * and then the frame's style, layout and paint run in that frame, and a task
 * posted in it runs after the paint and after the page's React update (whose
 * task was posted before it).
 */
async function stroke(handle: RefObject<EditorHandle | null>): Promise<number> {
  const view = handle.current?.view() ?? null;
  if (view === null) throw new Error('no view');
  view.focus();
  await nextPaint();
  return new Promise((resolve) => {
    requestAnimationFrame(() => {
      const start = performance.now();
      // The end of the first paragraph: on screen in both notes without scrolling.
      const at = view.state.doc.line(3).to;
      view.dispatch({ changes: { from: at, insert: 'x' }, selection: { anchor: at + 1 }, userEvent: 'input.type' });
      // The editor's own measuring would wait for the next frame; it belongs to this stroke.
      (view as unknown as { measure(): void }).measure();
      void nextTask().then(() => {
        resolve(performance.now() - start);
      });
    });
  });
}

/** Median milliseconds of a keystroke in the small and the large note, strokes alternated between them. */
async function typing(small: string, large: string, strokes: number): Promise<[number, number, [boolean, boolean]]> {
  // Side by side, each scrolling on its own, so that both carets are on screen.
  const holders = [document.createElement('div'), document.createElement('div')];
  for (const holder of holders) {
    holder.className = 'bench-column';
    stage.append(holder);
  }
  stage.className = 'bench-columns';
  const a = await mountProduct(small, holders[0]);
  const b = await mountProduct(large, holders[1]);
  const times: [number[], number[]] = [[], []];
  for (let i = 0; i < strokes + 5; i++) {
    const first = await stroke(i % 2 === 0 ? a.handle : b.handle);
    const second = await stroke(i % 2 === 0 ? b.handle : a.handle);
    if (i < 5) continue;
    times[0].push(i % 2 === 0 ? first : second);
    times[1].push(i % 2 === 0 ? second : first);
  }
  const parsed = (handle: RefObject<EditorHandle | null>) => {
    const view = handle.current?.view();
    return view ? syntaxTreeAvailable(view.state, view.state.doc.length) : false;
  };
  const parsedWhole: [boolean, boolean] = [parsed(a.handle), parsed(b.handle)];
  a.root.unmount();
  b.root.unmount();
  for (const holder of holders) holder.remove();
  stage.className = '';
  return [median(times[0]), median(times[1]), parsedWhole];
}

async function openProduct(text: string): Promise<number> {
  await window.collectGarbage?.();
  const start = performance.now();
  const { root } = await mountProduct(text);
  const spent = performance.now() - start;
  root.unmount();
  return spent;
}

/**
 * The bare view: the same markdown language, no decorations, no program
 * keys. With `typography` it sits in the note editor's frame, so its text is
 * set in the note's font and size like the product's; without it, in the
 * view's own monospace default.
 */
async function openBare(text: string, typography: boolean): Promise<number> {
  await window.collectGarbage?.();
  const holder = document.createElement('div');
  if (typography) holder.className = 'note-editor';
  stage.append(holder);
  const start = performance.now();
  const view = new EditorView({
    doc: text,
    parent: holder,
    extensions: [markdown({ base: markdownLanguage }), EditorView.lineWrapping],
  });
  await nextPaint();
  const spent = performance.now() - start;
  view.destroy();
  holder.remove();
  return spent;
}

window.editorBench = {
  run: async (rounds) => {
    const small = benchNote(10 * 1024);
    const large = benchNote(1024 * 1024);
    const strokes = Math.max(20, rounds * 5);
    const product: number[] = [];
    const bare: number[] = [];
    // A first opening of each warms the code paths up; it is not counted.
    await openProduct(large);
    await openBare(large, true);
    await openBare(large, false);
    const plain: number[] = [];
    const sides = [
      async () => product.push(await openProduct(large)),
      async () => bare.push(await openBare(large, true)),
      async () => plain.push(await openBare(large, false)),
    ];
    for (let r = 0; r < rounds; r++) {
      // Each side goes first, second and third in turn.
      for (let k = 0; k < sides.length; k++) await sides[(r + k) % sides.length]?.();
    }
    const [typeSmall, typeLarge, parsedWhole] = await typing(small, large, strokes);
    return {
      rounds,
      typeSmall,
      typeLarge,
      parsedWhole,
      openProduct: median(product),
      openBare: median(bare),
      openPlain: median(plain),
      smallChars: small.length,
      largeChars: large.length,
    };
  },
};

const status = document.getElementById('status');
if (status !== null) status.textContent = 'ready';
