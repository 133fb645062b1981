// A page built only for the browser tests: it renders the markdown given in
// its address's fragment with the product's renderer and core, under the
// product's content security policy.

import { createRoot } from 'react-dom/client';
import { loadCore } from '../../src/core/browser.ts';
import { Markdown } from '../../src/documents/Markdown.tsx';

const root = document.getElementById('root');
if (root === null) throw new Error('the page has no #root element');

const text = decodeURIComponent(location.hash.slice(1));
const client = await loadCore();
const answer = client.mdBlocks(text);
if (!answer.ok) throw new Error(answer.error.message);
createRoot(root).render(
  <div data-testid="rendered">
    <Markdown blocks={answer.value} />
  </div>,
);
