// @vitest-environment jsdom
// The renderer over block nodes read by the real core module.

import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import type { CoreClient } from '../src/core/client.ts';
import type { BlockNode, Cell } from '../src/core/markdown.ts';
import { Markdown, type MarkdownOptions, type ResolvedRecord } from '../src/documents/Markdown.tsx';
import { isNumericCell } from '../src/documents/plainText.ts';
import { loadTestClient } from './coreModule.ts';

let client: CoreClient;

// The same core module as every other test: the newest one `make wasm` built.
beforeAll(async () => {
  client = await loadTestClient();
});

afterEach(cleanup);

function blocks(text: string, foreign = false): BlockNode[] {
  const answer = client.mdBlocks(text, foreign);
  if (!answer.ok) throw new Error(answer.error.message);
  return answer.value;
}

function show(text: string, options: MarkdownOptions = {}) {
  return render(<Markdown blocks={blocks(text)} {...options} />).container;
}

const RECORDS: Record<string, ResolvedRecord> = {
  'page:plan': { id: 'note:01', href: '#/notes/plan', title: 'The Plan', shortName: 'The Plan' },
  'person:ana': { id: 'person:02', href: '#/people/ana', title: 'Ana Novak', shortName: 'Ana' },
  'tag:garden': { id: 'project:03', href: '#/wiki/garden', title: 'Garden Project', shortName: 'Garden Project' },
  'invoice:3/2026': { id: 'invoice:04', href: '#/invoices/04', title: 'Invoice 3/2026', shortName: '' },
};
const resolveRef = (key: string) => RECORDS[key] ?? null;

describe('blocks', () => {
  test('headings keep their level up to four and carry their id', () => {
    const page = show('# One\n## Two\n### Three\n#### Four\n##### Five\n###### Six');
    expect([...page.querySelectorAll('h1,h2,h3,h4,h5,h6')].map((h) => `${h.tagName} ${h.id}`)).toEqual([
      'H1 h-one',
      'H2 h-two',
      'H3 h-three',
      'H4 h-four',
      'H4 h-five',
      'H4 h-six',
    ]);
  });

  test.each([
    ['note', 'Note', false],
    ['WARNING', 'Warning', true],
    ['tip', 'Tip', false],
    ['important', 'Important', false],
    ['caution', 'Caution', true],
    ['contradiction', 'Contradiction', true],
    ['question', 'QUESTION', false],
  ])('a %s callout is labelled %s', (kind, label, warning) => {
    const page = show(`> [!${kind}] Careful\n> body`);
    const box = page.querySelector('aside');
    expect(box?.querySelector('.md-callout-label')?.textContent).toBe(label);
    expect(box?.classList.contains('md-callout-warning')).toBe(warning);
    expect([...(box?.querySelectorAll('p') ?? [])].map((p) => p.textContent)).toEqual(['Careful', 'body']);
  });

  test('code blocks and quotes', () => {
    const page = show('```js\n<b>x</b>\n```\n\n> quoted');
    expect(page.querySelector('pre code')?.textContent).toBe('<b>x</b>');
    expect(page.querySelector('b')).toBeNull();
    expect(page.querySelector('blockquote p')?.textContent).toBe('quoted');
  });

  test('ordered lists start at their number and draw no task boxes', () => {
    const page = show('4. [x] four\n5. five');
    expect(page.querySelector('ol')?.getAttribute('start')).toBe('4');
    expect(page.querySelector('[role="checkbox"]')).toBeNull();
  });

  test('tables scroll, align their columns and set numbers in tabular figures', () => {
    const page = show('| Item | Amount | Note |\n|:--|--:|:-:|\n| Bees | 12,50 € | ok |');
    expect(page.querySelector('.md-table-wrap > table')).not.toBeNull();
    const cells = [...page.querySelectorAll('td')].map((td) => td.className);
    expect(cells).toEqual(['', 'md-align-right md-num', 'md-align-center']);
    expect(page.querySelector('th')?.textContent).toBe('Item');
  });

  test('compact uses the compact style', () => {
    expect(show('x', { compact: true }).firstElementChild?.className).toBe('md md-compact');
    expect(show('x').firstElementChild?.className).toBe('md');
  });
});

describe('task boxes', () => {
  const text = 'intro\n\n- [ ] open\n- [x] done\n- plain';

  test('pressing a box hands its source line to the handler', () => {
    const onToggleTask = vi.fn();
    show(text, { onToggleTask });
    const boxes = screen.getAllByRole('checkbox', { name: 'Toggle' });
    expect(boxes.map((b) => b.getAttribute('aria-checked'))).toEqual(['false', 'true']);
    fireEvent.click(screen.getByRole('checkbox', { name: 'Toggle', checked: true }));
    expect(onToggleTask).toHaveBeenCalledWith(3);
    expect(screen.getByText('done').className).toBe('md-task-text md-task-done');
    expect(screen.getByText('open').className).toBe('md-task-text');
  });

  test.each([
    ['without a handler', {}],
    ['when read-only', { readonly: true, onToggleTask: () => undefined }],
  ])('boxes are disabled %s', (_name, options: MarkdownOptions) => {
    show(text, options);
    for (const box of screen.getAllByRole('checkbox')) expect(box).toHaveProperty('disabled', true);
  });
});

describe('links', () => {
  test('external links open a new window without opener or referrer', () => {
    const page = show('[site](https://x.example/a) and https://y.example/b.');
    const links = [...page.querySelectorAll('a')];
    expect(links.map((a) => [a.getAttribute('href'), a.target, a.rel, a.getAttribute('referrerpolicy')])).toEqual([
      ['https://x.example/a', '_blank', 'noopener noreferrer', 'no-referrer'],
      ['https://y.example/b', '_blank', 'noopener noreferrer', 'no-referrer'],
    ]);
  });

  test('internal links go through the navigation handler', () => {
    const onNavigate = vi.fn();
    show('[notes](#/notes/a)', { onNavigate });
    const link = screen.getByRole('link', { name: 'notes' });
    expect(fireEvent.click(link)).toBe(false);
    expect(onNavigate).toHaveBeenCalledWith('#/notes/a');
    expect(link.getAttribute('target')).toBeNull();
  });

  test('refused addresses and forged nodes show only their text', () => {
    const page = show('[x](javascript:alert(1)) [y](data:text/html,z)');
    expect(page.querySelector('a')).toBeNull();
    const forged: BlockNode[] = [
      {
        type: 'p',
        c: [{ type: 'link', href: 'javascript:alert(1)', external: true, c: [{ type: 'text', v: 'bad' }] }],
      },
    ];
    const second = render(<Markdown blocks={forged} />).container;
    expect(second.querySelector('a')).toBeNull();
    expect(second.textContent).toBe('bad');
  });

  test('references inside a link text do not nest links', () => {
    const page = show('[ask @ana about #garden and https://y.example](https://x.example)', { resolveRef });
    expect([...page.querySelectorAll('a')].map((a) => [a.getAttribute('href'), a.textContent])).toEqual([
      ['https://x.example', 'ask @ana about #garden and https://y.example'],
    ]);
  });

  test('markup in a note is shown as text', () => {
    const page = show('<img src=x onerror=alert(1)> <script>alert(2)</script>');
    expect(page.querySelector('img, script')).toBeNull();
    expect(page.textContent).toBe('<img src=x onerror=alert(1)> <script>alert(2)</script>');
  });
});

describe('references', () => {
  test('resolved references link to their record and carry its id', () => {
    const onNavigate = vi.fn();
    const page = show('[[Plan]] [[Plan|our plan]] @ana #garden 3/26', { resolveRef, onNavigate });
    const links = [...page.querySelectorAll('a')];
    expect(links.map((a) => [a.textContent, a.getAttribute('href'), a.dataset.recordId])).toEqual([
      ['The Plan', '#/notes/plan', 'note:01'],
      ['our plan', '#/notes/plan', 'note:01'],
      ['@Ana', '#/people/ana', 'person:02'],
      ['Garden Project', '#/wiki/garden', 'project:03'],
      ['3/26', '#/invoices/04', 'invoice:04'],
    ]);
    fireEvent.click(screen.getByRole('link', { name: '@Ana' }));
    expect(onNavigate).toHaveBeenCalledWith('#/people/ana');
  });

  test('an unresolved invoice reference is plain text', () => {
    expect(show('see 7/26').querySelector('a')).toBeNull();
  });

  test.each([
    ['[[Road Map|map]]', 'map', '#/notes', ["Create note 'Road Map'"]],
    ['@bor-', '@bor', '#/people', ["Create person 'Bor'"]],
    ['#beehive', '#beehive', '#/wiki', ["Create project 'Beehive'", "Create place 'Beehive'"]],
  ])('%s is a broken link whose menu offers to create the record', (text, shown, href, offers) => {
    show(text);
    const link = screen.getByRole('link', { name: shown });
    expect(link.getAttribute('href')).toBe(href);
    fireEvent.click(link);
    const menu = screen.getByRole('menu');
    expect(
      within(menu)
        .getAllByRole('menuitem')
        .map((item) => item.textContent),
    ).toEqual(offers);
  });

  test('menu entries call their creation handlers and close the menu', () => {
    const onCreateNote = vi.fn();
    const onCreatePlace = vi.fn();
    show('[[Road Map]] #beehive', { onCreateNote, onCreatePlace });
    fireEvent.click(screen.getByRole('link', { name: 'Road Map' }));
    fireEvent.click(screen.getByRole('menuitem', { name: "Create note 'Road Map'" }));
    expect(onCreateNote).toHaveBeenCalledWith('Road Map');
    expect(screen.queryByRole('menu')).toBeNull();

    fireEvent.click(screen.getByRole('link', { name: '#beehive' }));
    expect(screen.getByRole('menuitem', { name: "Create project 'Beehive'" })).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByRole('menuitem', { name: "Create place 'Beehive'" }));
    expect(onCreatePlace).toHaveBeenCalledWith('Beehive');
  });

  test('Escape and a press outside close the menu', () => {
    show('[[Road Map]]');
    const link = screen.getByRole('link', { name: 'Road Map' });
    fireEvent.click(link);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    fireEvent.click(link);
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });

  test('read-only text shows unresolved references as plain text', () => {
    const page = show('[[Road Map|map]] @bor #beehive', { readonly: true });
    expect(page.querySelector('a')).toBeNull();
    expect(page.textContent).toBe('map @bor #beehive');
  });

  test('foreign text shows no references at all', () => {
    const page = render(
      <Markdown blocks={blocks('[[Plan]] @ana #garden [in](#/notes)', true)} resolveRef={resolveRef} />,
    ).container;
    expect(page.querySelector('a')).toBeNull();
  });
});

describe('long and hostile notes', () => {
  test('a 2 MB note renders its first 1,048,576 characters and says it was cut', () => {
    const page = show('w'.repeat(2_000_000));
    expect([...page.querySelectorAll('p')].map((p) => p.textContent)).toEqual([
      'w'.repeat(1_048_576),
      '… (page cut at 1 MB)',
    ]);
  });

  test.each([
    ['a 10,000-level quote', '>'.repeat(10_000) + ' x'],
    ['a 10,000-level list line', '- '.repeat(10_000) + 'x'],
    ['100,000 backticks', '`'.repeat(100_000)],
    ['100,000 asterisks', 'x ' + '*'.repeat(100_000)],
    ['100,000 brackets', '['.repeat(100_000)],
    ['lone surrogates', '\ud800 [[\udc00]] @a\ud83d'],
  ])('%s is read through the module', (_name, text) => {
    expect(client.mdBlocks(text).ok).toBe(true);
    expect(client.mdInline(text).ok).toBe(true);
  });
});

test.each<[string, Cell]>([
  ['short with a digit', [{ type: 'text', v: ' 1.234,56 € ' }]],
  ['no digit', [{ type: 'strong', c: [{ type: 'text', v: 'total' }] }]],
  ['33 characters', [{ type: 'text', v: `1${'x'.repeat(32)}` }]],
  ['an invoice', [{ type: 'invoice', no: 3, year: 2026, raw: '3/26', key: 'invoice:3/2026' }]],
  ['a wiki link label', [{ type: 'wikilink', target: 'x', label: 'Q3', key: 'page:x' }]],
  ['a break between digits', [{ type: 'text', v: '1' }, { type: 'br' }, { type: 'code', v: '2' }]],
])('numeric cell agrees with the core: %s', (_name, cell) => {
  expect(client.mdNumericCell(cell)).toEqual({ ok: true, value: isNumericCell(cell) });
});
