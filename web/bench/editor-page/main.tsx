// A page built only for the editor benchmark. It mounts the product's note
// editor (React component, live preview, format keys, toolbar) and a bare
// CodeMirror view with the same markdown language and no decorations, side by
// side in one page, and answers through `window.editorBench`:
//
// typing: one character typed into the first paragraph of a note of 10 KB and of 1 MB in
//   two product editors on the page, strokes alternated between them: the
//   transaction, the editor's layout pass and the page's reaction to the
//   change (its React update) until the next task;
// opening: a 1 MB note from mounting to the first frame painted, product
//   editor against the bare view, sides alternated.

import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { EditorView } from '@codemirror/view';
import { createRef } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { flushSync } from 'react-dom';
import { Editor, type EditorHandle } from '../../src/documents/editor/Editor.tsx';
import { benchNote } from '../editorNote.ts';
import './bench.css';

export interface EditorBenchResult {
  rounds: number;
  typeSmall: number;
  typeLarge: number;
  openProduct: number;
  openBare: number;
  smallChars: number;
  largeChars: number;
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

/** The product editor mounted with `text` in `parent`; resolves once it painted. */
async function mountProduct(text: string, parent: HTMLElement = stage): Promise<{ handle: EditorHandle; root: Root }> {
  const handle = createRef<EditorHandle>();
  const root = createRoot(parent);
  flushSync(() => {
    root.render(
      <Editor
        ref={handle}
        text={text}
        onChange={(next) => {
          window.lastEditorText = next;
        }}
      />,
    );
  });
  await nextPaint();
  if (handle.current === null) throw new Error('the editor did not mount');
  return { handle: handle.current, root };
}

/** Milliseconds of typing one character in a mounted editor: transaction, layout, the page's update. */
async function stroke(handle: EditorHandle): Promise<number> {
  const view = handle.view();
  if (view === null) throw new Error('no view');
  view.focus();
  await nextPaint();
  const start = performance.now();
  // The end of the first paragraph: on screen in both notes without scrolling.
  const at = view.state.doc.line(3).to;
  view.dispatch({ changes: { from: at, insert: 'x' }, selection: { anchor: at + 1 }, userEvent: 'input.type' });
  (view as unknown as { measure(): void }).measure();
  await nextTask();
  return performance.now() - start;
}

/** Median milliseconds of a keystroke in the small and the large note, strokes alternated between them. */
async function typing(small: string, large: string, strokes: number): Promise<[number, number]> {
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
  a.root.unmount();
  b.root.unmount();
  for (const holder of holders) holder.remove();
  stage.className = '';
  return [median(times[0]), median(times[1])];
}

async function openProduct(text: string): Promise<number> {
  await window.collectGarbage?.();
  const start = performance.now();
  const { root } = await mountProduct(text);
  const spent = performance.now() - start;
  root.unmount();
  return spent;
}

async function openBare(text: string): Promise<number> {
  await window.collectGarbage?.();
  const start = performance.now();
  const view = new EditorView({
    doc: text,
    parent: stage,
    extensions: [markdown({ base: markdownLanguage }), EditorView.lineWrapping],
  });
  await nextPaint();
  const spent = performance.now() - start;
  view.destroy();
  return spent;
}

window.editorBench = {
  run: async (rounds) => {
    const small = benchNote(10 * 1024);
    const large = benchNote(1024 * 1024);
    const strokes = Math.max(20, rounds * 5);
    const [typeSmall, typeLarge] = await typing(small, large, strokes);
    const product: number[] = [];
    const bare: number[] = [];
    // A first opening of each warms the code paths up; it is not counted.
    await openProduct(large);
    await openBare(large);
    for (let r = 0; r < rounds; r++) {
      if (r % 2 === 0) {
        product.push(await openProduct(large));
        bare.push(await openBare(large));
      } else {
        bare.push(await openBare(large));
        product.push(await openProduct(large));
      }
    }
    return {
      rounds,
      typeSmall,
      typeLarge,
      openProduct: median(product),
      openBare: median(bare),
      smallChars: small.length,
      largeChars: large.length,
    };
  },
};

const status = document.getElementById('status');
if (status !== null) status.textContent = 'ready';
