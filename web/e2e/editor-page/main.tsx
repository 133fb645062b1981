// A page built only for the browser tests and screenshots: the note editor
// alone in a document pane, under the product's content security policy,
// with the core reading lines for Clear formatting. The address's fragment
// holds the starting text; `?theme=dark` picks the dark theme and
// `?hide-heading` hides a leading heading. The page keeps every text the
// editor reported in `window.editorChanges` and its handle in
// `window.editorHandle`.

import { createRef, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { loadCore } from '../../src/core/browser.ts';
import { Editor, type EditorHandle } from '../../src/documents/editor/Editor.tsx';
import { FormatGuide } from '../../src/documents/editor/FormatGuide.tsx';
import { NoteCounts } from '../../src/documents/editor/NoteCounts.tsx';
import { inlinePlainText } from '../../src/documents/plainText.ts';
import './page.css';

declare global {
  interface Window {
    editorChanges: string[];
    editorHandle: EditorHandle | null;
  }
}

const root = document.getElementById('root');
if (root === null) throw new Error('the page has no #root element');

const params = new URLSearchParams(location.search);
document.documentElement.dataset.theme = params.get('theme') === 'dark' ? 'dark' : 'light';
const text = decodeURIComponent(location.hash.slice(1));
const core = await loadCore();
const plainLine = (line: string) => {
  const nodes = core.mdInline(line);
  return nodes.ok ? inlinePlainText(nodes.value) : line;
};

window.editorChanges = [];
const handle = createRef<EditorHandle>();

function Page() {
  const [current, setCurrent] = useState(text);
  return (
    <main className="editor-pane" data-pane="1" aria-label="Note">
      <h1 className="editor-page-title">Garden plans</h1>
      <div data-testid="editor">
        <Editor
          ref={(value) => {
            handle.current = value;
            window.editorHandle = value;
          }}
          text={text}
          onChange={(next) => {
            window.editorChanges.push(next);
            setCurrent(next);
          }}
          plainLine={plainLine}
          hideLeadingHeading={params.has('hide-heading')}
        />
      </div>
      <footer className="editor-page-footer">
        <NoteCounts text={current} />
        <FormatGuide
          run={(id) => {
            handle.current?.format(id);
          }}
        />
      </footer>
    </main>
  );
}

createRoot(root).render(<Page />);
