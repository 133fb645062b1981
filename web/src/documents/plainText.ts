// Plain-text readings of inline nodes, as the core computes them.

import type { Cell, InlineNode } from '../core/markdown.ts';

/** Text of inline nodes as a reader sees it: labels or targets, "@handle", "#tag", a blank for a line break. */
export function inlinePlainText(nodes: readonly InlineNode[]): string {
  let out = '';
  for (const node of nodes) {
    switch (node.type) {
      case 'text':
      case 'code':
        out += node.v;
        break;
      case 'br':
        out += ' ';
        break;
      case 'wikilink':
        out += node.label !== undefined && node.label !== '' ? node.label : node.target;
        break;
      case 'mention':
        out += `@${node.handle}`;
        break;
      case 'tag':
        out += `#${node.tag}`;
        break;
      case 'invoice':
        out += node.raw;
        break;
      default:
        out += inlinePlainText(node.c);
    }
  }
  return out;
}

/** A table cell shown with tabular figures: trimmed text of at most 32 characters holding a digit. */
export function isNumericCell(cell: Cell): boolean {
  const text = inlinePlainText(cell).trim();
  return text.length <= 32 && /[0-9]/.test(text);
}

/** The text with its first letter in upper case, by Slovenian rules. */
export function capitalize(text: string): string {
  const first = text.codePointAt(0);
  if (first === undefined) return text;
  const head = String.fromCodePoint(first);
  return head.toLocaleUpperCase('sl') + text.slice(head.length);
}

/** Whether an address may be given to a link: workspace routes, web and mail addresses only. */
export function isSafeHref(href: string): boolean {
  return href.startsWith('#/') || /^(?:https?|mailto):/i.test(href);
}
