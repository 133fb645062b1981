// The route grammar: hashes read into locations, the calendar rule with its
// canonical hashes, and the helpers that build hashes.

import { describe, expect, test } from 'vitest';
import {
  calendarHash,
  folderHash,
  hashOf,
  isDay,
  noteHash,
  parseLocation,
  todosHash,
  weekStart,
  type LocationContext,
  type Route,
} from '../src/shell/location.ts';
import { loadTestClient } from './coreModule.ts';

// A Thursday; its week starts on Monday 2025-02-10.
const TODAY = '2025-02-13';
const DESKTOP: LocationContext = { today: TODAY, phone: false };
const PHONE: LocationContext = { today: TODAY, phone: true };

const page = (name: string, params: Record<string, string> = {}): Route => ({ kind: 'page', page: name, params });
const object = (base: string, params: Record<string, string>): Route => ({ kind: 'object', base, params }) as Route;
const to = (hash: string): Route => ({ kind: 'redirect', to: hash });
const NOTFOUND: Route = { kind: 'notfound' };

describe('the route grammar', () => {
  const cases: [string, Route][] = [
    // No segment
    ['', to('#/inbox')],
    ['#', to('#/inbox')],
    ['#/', to('#/inbox')],
    ['#//?x=1', to('#/inbox')],
    // Pages that take nothing after their name
    ['#/inbox', page('inbox')],
    ['#/inbox/x', NOTFOUND],
    ['#/money', page('money')],
    ['#/money/x', NOTFOUND],
    ['#/time', page('time')],
    ['#/time/2025', NOTFOUND],
    ['#/design-system', page('design-system')],
    ['#/passwords', page('passwords')],
    ['#/codes', page('codes')],
    ['#/codes/x', NOTFOUND],
    ['#/settings', { kind: 'settings' }],
    ['#/settings/x', NOTFOUND],
    ['#/dev', { kind: 'dev' }],
    ['#/dev/any/thing', { kind: 'dev' }],
    // Optional second segments
    ['#/mail', page('mail')],
    ['#/mail/t-1', page('mail', { thread: 't-1' })],
    ['#/mail/t-1/x', NOTFOUND],
    ['#/investments', page('investments')],
    ['#/investments/fund', page('investments', { slug: 'fund' })],
    ['#/investments/fund/x', NOTFOUND],
    // Plan is the calendar's old name
    ['#/plan', to('#/calendar')],
    ['#/plan/x?d=1', to('#/calendar?d=1')],
    // Todos
    ['#/todos', page('todos', { view: 'all' })],
    ['#/todos?x=1', page('todos', { view: 'all' })],
    ['#/todos/', to('#/todos')],
    ['#/todos/?x=1', to('#/todos?x=1')],
    ['#todos', to('#/todos')],
    ['#/todos/all', to('#/todos')],
    ['#/todos/all?x=1', to('#/todos?x=1')],
    ['#/todos/today', page('todos', { view: 'today' })],
    ['#/todos/upcoming/', page('todos', { view: 'upcoming' })],
    ['#/todos/anytime', page('todos', { view: 'anytime' })],
    ['#/todos/done', page('todos', { view: 'done' })],
    ['#/todos/today/x', to('#/todos/today')],
    ['#/todos/done/x/y?q=a', to('#/todos/done?q=a')],
    ['#/todos/p/garden', page('todos', { view: 'project', slug: 'garden' })],
    ['#/todos/at/home', page('todos', { view: 'place', slug: 'home' })],
    ['#/todos/p', to('#/todos')],
    ['#/todos/at?x=1', to('#/todos?x=1')],
    ['#/todos/p/a%20b/c?x=1', to('#/todos/p/a%20b?x=1')],
    ['#/todos/at/home/x', to('#/todos/at/home')],
    ['#/todos/todo%3Aab', page('todos', { view: 'all', todo: 'todo:ab' })],
    ['#/todos/todo%3Aab/x?y', to('#/todos/todo%3Aab?y')],
    // Notes and wiki
    ['#/notes', page('notes')],
    ['#/notes?library=all', page('notes')],
    ['#/notes/a-note', page('notes', { slug: 'a-note' })],
    ['#/notes/f', page('notes', { slug: 'f' })],
    ['#/notes/f/inbox', page('notes', { folder: 'inbox' })],
    ['#/notes/f/a/b', NOTFOUND],
    ['#/notes/a/b', NOTFOUND],
    ['#/notes/f/wiki-projects', page('notes', { folder: 'wiki-projects' })],
    ['#/wiki', page('wiki')],
    ['#/wiki/home', page('wiki', { slug: 'home' })],
    ['#/wiki/f/guides', page('wiki', { folder: 'guides' })],
    ['#/wiki/f/wiki-projects', to('#/todos')],
    ['#/wiki/f/wiki-projects/x?y=1', to('#/todos')],
    // Percent-decoding per segment; a segment that does not decode stays as written
    ['#/notes/caf%C3%A9', page('notes', { slug: 'café' })],
    ['#/notes/a%2Fb', page('notes', { slug: 'a/b' })],
    ['#/notes/100%', page('notes', { slug: '100%' })],
    ['#/notes/%E0%A4%A/', page('notes', { slug: '%E0%A4%A' })],
    ['#/%6Eotes/x', page('notes', { slug: 'x' })],
    // Objects
    ['#/projects', to('#/todos')],
    ['#/projects/garden', object('projects', { slug: 'garden' })],
    ['#/projects/garden/x', NOTFOUND],
    ['#/people', page('people')],
    ['#/people/ana', object('people', { slug: 'ana' })],
    ['#/people/ana/x', NOTFOUND],
    ['#/places', NOTFOUND],
    ['#/places/home', object('places', { slug: 'home' })],
    ['#/places/home/x', NOTFOUND],
    // Invoices
    ['#/invoices', page('invoices')],
    ['#/invoices/draft/d1', object('invoices', { draft: 'd1' })],
    ['#/invoices/draft', NOTFOUND],
    ['#/invoices/draft/d1/x', NOTFOUND],
    ['#/invoices/2025/7', object('invoices', { year: '2025', no: '7' })],
    ['#/invoices/2025/0042', object('invoices', { year: '2025', no: '0042' })],
    ['#/invoices/2025/12345', NOTFOUND],
    ['#/invoices/25/7', NOTFOUND],
    ['#/invoices/2025', NOTFOUND],
    ['#/invoices/2025/7/x', NOTFOUND],
    ['#/invoices/2025/x7', NOTFOUND],
    ['#/invoices/２０２５/7', NOTFOUND],
    // Terminal and drive
    ['#/terminal', page('terminal')],
    ['#/terminal/t1', page('terminal', { id: 't1' })],
    ['#/terminal/t1/log', page('terminal', { id: 't1', log: '1' })],
    ['#/terminal/t1/x', NOTFOUND],
    ['#/terminal/t1/log/x', NOTFOUND],
    ['#/drive', page('drive')],
    ['#/drive/conflicts', page('drive', { view: 'conflicts' })],
    ['#/drive/conflicts/a', page('drive', { root: 'conflicts', path: 'a' })],
    ['#/drive/home', page('drive', { root: 'home' })],
    ['#/drive/home/a//b%2Fc/d', page('drive', { root: 'home', path: 'a/b/c/d' })],
    // Anything else
    ['#/nope', NOTFOUND],
    ['#/Inbox', NOTFOUND],
  ];

  test.each(cases)('%s', (hash, route) => {
    expect(parseLocation(hash, DESKTOP).route).toStrictEqual(route);
  });

  test('business is its own view on a phone-sized window and the money page elsewhere', () => {
    expect(parseLocation('#/business', PHONE).route).toStrictEqual({ kind: 'business' });
    expect(parseLocation('#/business', DESKTOP).route).toStrictEqual(to('#/money'));
  });
});

describe('the location record', () => {
  test.each([
    ['#/notes/x?find=a%20b&library=all', '#/notes/x?find=a%20b&library=all', '/notes/x', 'find=a+b&library=all'],
    ['/notes/x?find=a', '#/notes/x?find=a', '/notes/x', 'find=a'],
    ['#?a=1?b', '#?a=1?b', '/', 'a=1%3Fb'],
    ['', '#', '/', ''],
    ['#/todos/', '#/todos/', '/todos/', ''],
  ])('%s', (input, hash, path, sortedQuery) => {
    const loc = parseLocation(input, DESKTOP);
    expect(loc.hash).toBe(hash);
    expect(loc.path).toBe(path);
    const query = new URLSearchParams(loc.query.toString());
    query.sort();
    expect(query.toString()).toBe(sortedQuery);
  });

  test('query values are decoded', () => {
    expect(parseLocation('#/notes/x?find=a%20b+c', DESKTOP).query.get('find')).toBe('a b c');
  });
});

describe('the calendar rule', () => {
  const cases: [string, LocationContext, Route][] = [
    // Without a usable view: the stored view, else day on a phone and week elsewhere, for today
    ['#/calendar', DESKTOP, to('#/calendar/week/2025-02-10')],
    ['#/calendar', PHONE, to('#/calendar/day/2025-02-13')],
    ['#/calendar?x=1', PHONE, to('#/calendar/day/2025-02-13?x=1')],
    ['#/calendar', { ...DESKTOP, calendarView: 'month' }, to('#/calendar/month/2025-02')],
    ['#/calendar', { ...PHONE, calendarView: 'week' }, to('#/calendar/week/2025-02-10')],
    ['#/calendar', { ...DESKTOP, calendarView: 'year' }, to('#/calendar/week/2025-02-10')],
    ['#/calendar', { ...PHONE, calendarView: { view: 'month' } }, to('#/calendar/day/2025-02-13')],
    ['#/calendar/agenda/2025-01-01?x', { ...DESKTOP, calendarView: 'day' }, to('#/calendar/day/2025-02-13?x')],
    // Without a usable date: the view for today
    ['#/calendar/week', DESKTOP, to('#/calendar/week/2025-02-10')],
    ['#/calendar/month/2025-13', DESKTOP, to('#/calendar/month/2025-02')],
    ['#/calendar/month/2025-00', DESKTOP, to('#/calendar/month/2025-02')],
    ['#/calendar/day/2025-02-30?x=1', DESKTOP, to('#/calendar/day/2025-02-13?x=1')],
    ['#/calendar/day/2023-02-29', DESKTOP, to('#/calendar/day/2025-02-13')],
    ['#/calendar/day/2025-2-01', DESKTOP, to('#/calendar/day/2025-02-13')],
    ['#/calendar/day/tomorrow', DESKTOP, to('#/calendar/day/2025-02-13')],
    // A usable date that is not the canonical key
    ['#/calendar/month/2025-02-14', DESKTOP, to('#/calendar/month/2025-02')],
    ['#/calendar/week/2025-02-12', DESKTOP, to('#/calendar/week/2025-02-10')],
    ['#/calendar/week/2025-03', DESKTOP, to('#/calendar/week/2025-02-24')],
    ['#/calendar/week/2025-01-01', DESKTOP, to('#/calendar/week/2024-12-30')],
    ['#/calendar/day/2025-03?x', DESKTOP, to('#/calendar/day/2025-03-01?x')],
    ['#/calendar/week/2025-02-10/', DESKTOP, to('#/calendar/week/2025-02-10')],
    ['#/calendar/week/2025-02-10/extra?x=1', DESKTOP, to('#/calendar/week/2025-02-10?x=1')],
    ['#/calendar/%77eek/2025-02-10', DESKTOP, to('#/calendar/week/2025-02-10')],
    ['#calendar/day/2025-02-01', DESKTOP, to('#/calendar/day/2025-02-01')],
    // Canonical: the plan page, whatever today is
    ['#/calendar/week/2025-02-10', DESKTOP, page('plan', { view: 'week', date: '2025-02-10' })],
    ['#/calendar/week/2025-02-10?x=1', PHONE, page('plan', { view: 'week', date: '2025-02-10' })],
    ['#/calendar/day/2024-02-29', DESKTOP, page('plan', { view: 'day', date: '2024-02-29' })],
    ['#/calendar/month/1999-12', { ...DESKTOP, calendarView: 'day' }, page('plan', { view: 'month', date: '1999-12' })],
  ];

  test.each(cases)('%s', (hash, context, route) => {
    expect(parseLocation(hash, context).route).toStrictEqual(route);
  });

  test('every canonical hash reads back as the plan page', () => {
    for (const view of ['day', 'week', 'month'] as const) {
      for (const day of ['2025-02-13', '2024-02-29', '2025-12-31', '2026-01-04']) {
        const hash = calendarHash(view, day) ?? '';
        const { route } = parseLocation(hash, DESKTOP);
        expect(route.kind, hash).toBe('page');
        expect(parseLocation(hash, DESKTOP).hash).toBe(hash);
      }
    }
    expect(calendarHash('week', '2025-02-30')).toBeNull();
  });
});

describe('hash builders', () => {
  test.each([
    [noteHash('a b/c'), '#/notes/a%20b%2Fc', page('notes', { slug: 'a b/c' })],
    [noteHash('čaj'), '#/notes/%C4%8Daj', page('notes', { slug: 'čaj' })],
    [folderHash('folder:in box'), '#/notes/f/in%20box', page('notes', { folder: 'in box' })],
    [todosHash(), '#/todos', page('todos', { view: 'all' })],
    [todosHash('upcoming'), '#/todos/upcoming', page('todos', { view: 'upcoming' })],
    [todosHash({ project: 'a/b' }), '#/todos/p/a%2Fb', page('todos', { view: 'project', slug: 'a/b' })],
    [todosHash({ place: 'home' }), '#/todos/at/home', page('todos', { view: 'place', slug: 'home' })],
    [hashOf('/notes', 'library=all'), '#/notes?library=all', page('notes')],
  ])('%s', (hash, expected, route) => {
    expect(hash).toBe(expected);
    expect(parseLocation(hash, DESKTOP).route).toStrictEqual(route);
  });

  test('hashOf leaves out an empty query', () => {
    expect(hashOf('/todos', new URLSearchParams())).toBe('#/todos');
  });
});

test('day checks and week starts agree with the core', async () => {
  const core = await loadTestClient();
  const texts = [
    '2024-02-29',
    '2023-02-29',
    '2025-04-31',
    '2025-13-01',
    '2025-00-10',
    '2025-01-00',
    '2025-1-01',
    '20250101',
    ' 2025-01-01',
    '2025-01-01 ',
    '+2025-01-01',
    '２０２５-01-01',
    '0000-01-03',
    '9999-12-31',
    '2025-01-01T00:00',
  ];
  for (let i = 0; i < 800; i++) {
    const d = new Date(Date.UTC(2023, 11, 1 + i));
    texts.push(d.toISOString().slice(0, 10));
  }
  const answer = core.dateBatch(texts.flatMap((text) => [{ fn: 'isDay', args: [text] }]));
  if (!answer.ok) throw new Error(answer.error.message);
  expect(texts.map(isDay)).toStrictEqual(answer.value);
  const days = texts.filter(isDay);
  const starts = core.dateBatch(days.map((day) => ({ fn: 'weekStart', args: [day] })));
  if (!starts.ok) throw new Error(starts.error.message);
  expect(days.map(weekStart)).toStrictEqual(starts.value);
});
