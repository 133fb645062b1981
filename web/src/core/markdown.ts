// The wire shapes of the markdown reader's answers: block and inline nodes,
// headings, sections and references. Offsets and limits count UTF-16 units.

export type InlineNode =
  | { type: 'text'; v: string }
  | { type: 'br' }
  | { type: 'code'; v: string }
  | { type: 'strong' | 'em' | 'del'; c: InlineNode[] }
  | { type: 'link'; href: string; external: boolean; c: InlineNode[] }
  | { type: 'wikilink'; target: string; label?: string; key: string }
  | { type: 'mention'; handle: string; key: string }
  | { type: 'tag'; tag: string; key: string }
  | { type: 'invoice'; no: number; year: number; raw: string; key: string };

/** A table cell: its inline nodes. */
export type Cell = InlineNode[];

export type Align = 'left' | 'right' | 'center' | null;

export interface ListItem {
  /** null for an item without a task box. */
  checked: boolean | null;
  c: InlineNode[];
  children: BlockNode[];
  /** The index of the item's line in the source text. */
  line: number;
}

export type BlockNode =
  | { type: 'p'; c: InlineNode[] }
  | { type: 'heading'; level: 1 | 2 | 3 | 4 | 5 | 6; c: InlineNode[]; id: string }
  | { type: 'hr' }
  | { type: 'code'; lang: string; v: string }
  | { type: 'quote'; c: BlockNode[] }
  | { type: 'callout'; kind: string; title: InlineNode[]; c: BlockNode[] }
  | { type: 'list'; ordered: boolean; start: number; items: ListItem[] }
  | { type: 'table'; align: Align[]; head: Cell[]; rows: Cell[][] };

export interface MdHeading {
  id: string;
  level: number;
  title: string;
}

export interface MdSection extends MdHeading {
  /** At most 180 characters of the text under the heading. */
  preview: string;
}

/** A reference in text with the record it resolves to, or null. */
export interface MdRef {
  kind: 'wikilink' | 'mention' | 'tag' | 'invoice';
  raw: string;
  key: string;
  target: string | null;
  label?: string;
  start: number;
  end: number;
}

/** One entry of the completion list; `create` asks for a page to be made before inserting. */
export interface CompletionEntry {
  readonly label: string;
  /** The type label, "Note", or empty for a creation entry. */
  readonly detail: string;
  /** The record's kind, or "create". */
  readonly icon: string;
  /** The text that replaces the context; empty for a page still to be created. */
  readonly insert: string;
  readonly score: number;
  readonly id?: string;
  readonly create?: { readonly type: 'person' | 'project' | 'place'; readonly title: string };
}

/** A link, mention or tag being written, with its candidates best first. */
export interface Completion {
  readonly kind: 'link' | 'mention' | 'tag';
  readonly query: string;
  /** UTF-16 units before the caret that an entry replaces (from "[[", "@" or "#"). */
  readonly from: number;
  /** UTF-16 units after the caret that it replaces too (a link's closing "]]"). */
  readonly to: number;
  readonly entries: readonly CompletionEntry[];
}
