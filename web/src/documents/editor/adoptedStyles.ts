// The editor's own style rules reach the page through one constructed style
// sheet adopted by the document. The page's content security policy admits no
// inline <style> element, which is where they would otherwise be written, so
// without this the editor would run unstyled (its text not even keeping
// blanks at the end of a line). Imported for its effect, before any editor.

import { StyleModule } from 'style-mod';

/** Makes the document's rule set a constructed sheet, once. */
export function adoptEditorStyles(doc: Document): void {
  if (typeof doc.defaultView?.CSSStyleSheet !== 'function') return;
  const slots = doc as unknown as Record<symbol, unknown>;
  // A root without a head is given a constructed sheet; that set of rules is
  // then made the document's own, under the same private key.
  const detached = { ownerDocument: doc, adoptedStyleSheets: [] as CSSStyleSheet[] };
  StyleModule.mount(detached as unknown as ShadowRoot, []);
  for (const key of Object.getOwnPropertySymbols(detached)) {
    if (slots[key] === undefined) slots[key] = (detached as unknown as Record<symbol, unknown>)[key];
  }
}

adoptEditorStyles(document);
