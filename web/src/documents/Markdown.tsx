// Renders the block nodes of the core's markdown reader. Every node becomes an
// element; no text from a note ever reaches the page as markup.

import { createContext, useContext, useEffect, useRef, useState, type MouseEvent, type ReactNode } from 'react';
import type { Align, BlockNode, Cell, InlineNode, ListItem } from '../core/markdown.ts';
import { capitalize, inlinePlainText, isNumericCell, isSafeHref } from './plainText.ts';
import './markdown.css';

/** A record a reference key resolves to, with what links to it show. */
export interface ResolvedRecord {
  id: string;
  /** The record's route, such as "#/people/…". */
  href: string;
  /** Shown by a wiki link without a label: the page title (a note's note title), else the display title. */
  title: string;
  /** Shown by a mention after "@". */
  shortName: string;
}

export interface MarkdownOptions {
  /** The compact style, for previews and cards. */
  compact?: boolean;
  /** Unresolved references become plain text and task boxes are disabled. */
  readonly?: boolean;
  /** Called with the source line of a task item whose box was pressed. */
  onToggleTask?: (line: number) => void;
  /** Resolves a reference key ("page:…", "person:…", "tag:…", "invoice:…"); null when nothing answers to it. */
  resolveRef?: (key: string) => ResolvedRecord | null;
  /** Moves the workspace to an internal route ("#/…"); without it the address is followed as a link. */
  onNavigate?: (href: string) => void;
  onCreateNote?: (title: string) => void;
  onCreatePerson?: (title: string) => void;
  onCreateProject?: (title: string) => void;
  onCreatePlace?: (title: string) => void;
}

export interface MarkdownProps extends MarkdownOptions {
  blocks: readonly BlockNode[];
}

const Options = createContext<MarkdownOptions>({});
/** True inside a link: nested links and references show as text, since links cannot nest. */
const InLink = createContext(false);

export function Markdown({ blocks, ...options }: MarkdownProps) {
  return (
    <Options.Provider value={options}>
      <div className={options.compact === true ? 'md md-compact' : 'md'}>
        <Blocks nodes={blocks} />
      </div>
    </Options.Provider>
  );
}

/** Inline nodes only (a todo's text, a card's title), in a span. */
export function InlineMarkdown({ nodes, ...options }: MarkdownOptions & { nodes: readonly InlineNode[] }) {
  return (
    <Options.Provider value={options}>
      <span className="md-inline">
        <Inlines nodes={nodes} />
      </span>
    </Options.Provider>
  );
}

function Blocks({ nodes }: { nodes: readonly BlockNode[] }) {
  return nodes.map((node, i) => <Block key={i} node={node} />);
}

const CALLOUT_LABELS: Readonly<Record<string, string>> = {
  NOTE: 'Note',
  WARNING: 'Warning',
  TIP: 'Tip',
  IMPORTANT: 'Important',
  CAUTION: 'Caution',
  CONTRADICTION: 'Contradiction',
};
const WARNING_CALLOUTS = new Set(['WARNING', 'CAUTION', 'CONTRADICTION']);

function Block({ node }: { node: BlockNode }) {
  switch (node.type) {
    case 'p':
      return (
        <p>
          <Inlines nodes={node.c} />
        </p>
      );
    case 'heading':
      return <Heading level={node.level} id={node.id} nodes={node.c} />;
    case 'hr':
      return <hr />;
    case 'code':
      return (
        <pre className="md-code">
          <code>{node.v}</code>
        </pre>
      );
    case 'quote':
      return (
        <blockquote className="md-quote">
          <Blocks nodes={node.c} />
        </blockquote>
      );
    case 'callout':
      return (
        <aside className={WARNING_CALLOUTS.has(node.kind) ? 'md-callout md-callout-warning' : 'md-callout'}>
          <div className="md-callout-label">{CALLOUT_LABELS[node.kind] ?? node.kind}</div>
          {node.title.length > 0 && (
            <p className="md-callout-title">
              <Inlines nodes={node.title} />
            </p>
          )}
          <Blocks nodes={node.c} />
        </aside>
      );
    case 'list':
      return node.ordered ? (
        <ol className="md-list" start={node.start}>
          {node.items.map((item, i) => (
            <li key={i}>
              <ItemBody item={item} />
            </li>
          ))}
        </ol>
      ) : (
        <ul className="md-list">
          {node.items.map((item, i) =>
            item.checked === null ? (
              <li key={i}>
                <ItemBody item={item} />
              </li>
            ) : (
              <TaskItem key={i} item={item} checked={item.checked} />
            ),
          )}
        </ul>
      );
    case 'table':
      return <Table align={node.align} head={node.head} rows={node.rows} />;
  }
}

function Heading({ level, id, nodes }: { level: number; id: string; nodes: InlineNode[] }) {
  const content = <Inlines nodes={nodes} />;
  switch (level) {
    case 1:
      return <h1 id={id}>{content}</h1>;
    case 2:
      return <h2 id={id}>{content}</h2>;
    case 3:
      return <h3 id={id}>{content}</h3>;
    default:
      return <h4 id={id}>{content}</h4>;
  }
}

function ItemBody({ item }: { item: ListItem }) {
  return (
    <>
      <Inlines nodes={item.c} />
      {item.children.length > 0 && <Blocks nodes={item.children} />}
    </>
  );
}

function TaskItem({ item, checked }: { item: ListItem; checked: boolean }) {
  const { onToggleTask, readonly } = useContext(Options);
  const toggle = readonly === true ? undefined : onToggleTask;
  return (
    <li className="md-task">
      <button
        type="button"
        role="checkbox"
        className="md-task-box"
        aria-label="Toggle"
        aria-checked={checked}
        disabled={toggle === undefined}
        onClick={() => toggle?.(item.line)}
      />
      <span className={checked ? 'md-task-text md-task-done' : 'md-task-text'}>
        <Inlines nodes={item.c} />
      </span>
      {item.children.length > 0 && <Blocks nodes={item.children} />}
    </li>
  );
}

function alignClass(align: Align | undefined, numeric: boolean): string | undefined {
  const classes = [];
  if (align === 'right') classes.push('md-align-right');
  if (align === 'center') classes.push('md-align-center');
  if (numeric) classes.push('md-num');
  return classes.length > 0 ? classes.join(' ') : undefined;
}

function Table({ align, head, rows }: { align: Align[]; head: Cell[]; rows: Cell[][] }) {
  return (
    <div className="md-table-wrap">
      <table className="md-table">
        <thead>
          <tr>
            {head.map((cell, i) => (
              <th key={i} className={alignClass(align[i], isNumericCell(cell))}>
                <Inlines nodes={cell} />
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row, r) => (
            <tr key={r}>
              {row.map((cell, i) => (
                <td key={i} className={alignClass(align[i], isNumericCell(cell))}>
                  <Inlines nodes={cell} />
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function Inlines({ nodes }: { nodes: readonly InlineNode[] }) {
  return nodes.map((node, i) => <Inline key={i} node={node} />);
}

function Inline({ node }: { node: InlineNode }) {
  const inLink = useContext(InLink);
  switch (node.type) {
    case 'text':
      return node.v;
    case 'br':
      return <br />;
    case 'code':
      return <code className="md-inline-code">{node.v}</code>;
    case 'strong':
      return (
        <strong>
          <Inlines nodes={node.c} />
        </strong>
      );
    case 'em':
      return (
        <em>
          <Inlines nodes={node.c} />
        </em>
      );
    case 'del':
      return (
        <del>
          <Inlines nodes={node.c} />
        </del>
      );
    case 'link':
      if (inLink || !isSafeHref(node.href)) return <Inlines nodes={node.c} />;
      return (
        <Link href={node.href} external={node.external}>
          <InLink.Provider value={true}>
            <Inlines nodes={node.c} />
          </InLink.Provider>
        </Link>
      );
    default:
      return inLink ? inlinePlainText([node]) : <Reference node={node} />;
  }
}

/** Follows internal routes through the workspace when it listens; external links open a new window. */
function Link({ href, external, children }: { href: string; external: boolean; children: ReactNode }) {
  const { onNavigate } = useContext(Options);
  if (external) {
    return (
      <a className="md-link" href={href} target="_blank" rel="noopener noreferrer" referrerPolicy="no-referrer">
        {children}
      </a>
    );
  }
  if (!href.startsWith('#/')) {
    return (
      <a className="md-link" href={href} rel="noopener noreferrer" referrerPolicy="no-referrer">
        {children}
      </a>
    );
  }
  return (
    <a className="md-link" href={href} onClick={navigateWith(onNavigate, href)}>
      {children}
    </a>
  );
}

function navigateWith(onNavigate: ((href: string) => void) | undefined, href: string) {
  if (onNavigate === undefined) return undefined;
  return (event: MouseEvent) => {
    event.preventDefault();
    onNavigate(href);
  };
}

type ReferenceNode = Extract<InlineNode, { type: 'wikilink' | 'mention' | 'tag' | 'invoice' }>;

interface MenuAction {
  label: string;
  run: (() => void) | undefined;
}

function Reference({ node }: { node: ReferenceNode }) {
  const options = useContext(Options);
  const record = options.resolveRef?.(node.key) ?? null;
  if (record !== null && isSafeHref(record.href)) {
    let text: string;
    switch (node.type) {
      case 'wikilink':
        text = node.label !== undefined && node.label !== '' ? node.label : record.title;
        break;
      case 'mention':
        text = `@${record.shortName}`;
        break;
      case 'tag':
        text = record.title;
        break;
      case 'invoice':
        text = node.raw;
        break;
    }
    return (
      <a
        className={`md-link md-ref md-ref-${node.type}`}
        href={record.href}
        data-record-id={record.id}
        onClick={navigateWith(options.onNavigate, record.href)}
      >
        {text}
      </a>
    );
  }
  const text = inlinePlainText([node]);
  if (node.type === 'invoice' || options.readonly === true) return text;
  const withTitle = (run: ((title: string) => void) | undefined, title: string) =>
    run === undefined
      ? undefined
      : () => {
          run(title);
        };
  switch (node.type) {
    case 'wikilink':
      return (
        <BrokenLink href="#/notes" text={text}>
          {[{ label: `Create note '${node.target}'`, run: withTitle(options.onCreateNote, node.target) }]}
        </BrokenLink>
      );
    case 'mention': {
      const name = capitalize(node.handle);
      return (
        <BrokenLink href="#/people" text={text}>
          {[{ label: `Create person '${name}'`, run: withTitle(options.onCreatePerson, name) }]}
        </BrokenLink>
      );
    }
    case 'tag': {
      const name = capitalize(node.tag);
      return (
        <BrokenLink href="#/wiki" text={text}>
          {[
            { label: `Create project '${name}'`, run: withTitle(options.onCreateProject, name) },
            { label: `Create place '${name}'`, run: withTitle(options.onCreatePlace, name) },
          ]}
        </BrokenLink>
      );
    }
  }
}

/** A link to a record that does not exist: pressing it offers to create one. */
function BrokenLink({ href, text, children }: { href: string; text: string; children: MenuAction[] }) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLSpanElement>(null);

  useEffect(() => {
    if (!open) return;
    const close = (event: Event) => {
      if (!(event.target instanceof Node) || root.current?.contains(event.target) !== true) setOpen(false);
    };
    const escape = (event: KeyboardEvent) => {
      if (event.key === 'Escape') setOpen(false);
    };
    document.addEventListener('mousedown', close);
    document.addEventListener('keydown', escape);
    return () => {
      document.removeEventListener('mousedown', close);
      document.removeEventListener('keydown', escape);
    };
  }, [open]);

  return (
    <span className="md-broken-wrap" ref={root}>
      <a
        className="md-link md-broken"
        href={href}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={(event) => {
          event.preventDefault();
          setOpen(!open);
        }}
      >
        {text}
      </a>
      {open && (
        <span className="md-menu" role="menu">
          {children.map((action) => (
            <button
              key={action.label}
              type="button"
              role="menuitem"
              className="md-menu-item"
              disabled={action.run === undefined}
              onClick={() => {
                setOpen(false);
                action.run?.();
              }}
            >
              {action.label}
            </button>
          ))}
        </span>
      )}
    </span>
  );
}
