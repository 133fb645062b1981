// The reminder scheduler over the real core with a controlled clock: what it
// fires and announces, once; clock jumps both ways; back-off after a failed
// firing; nothing while locked; banners held while the page is hidden; and a
// second window that announces the first one's firings.

import { readFileSync } from 'node:fs';
import path from 'node:path';
import { beforeEach, describe, expect, test } from 'vitest';
import type { CoreClient } from '../src/core/client.ts';
import type { Announcement } from '../src/core/reminders.ts';
import { BACKOFF_MS, ReminderScheduler, type SchedulerPage } from '../src/time/reminders/scheduler.ts';
import { loadTestClient, repoRoot } from './coreModule.ts';

/** The vault of the shared reminder cases: todos, an event and a person with reminders. */
const vault = (
  JSON.parse(readFileSync(path.join(repoRoot, 'core/tests/cases/reminders.json'), 'utf8')) as {
    cases: { request: { doc?: object } }[];
  }
).cases[0]?.request.doc;

/** A page whose clock, visibility and events the test drives. */
class FakePage implements SchedulerPage {
  shown = true;
  ticks = 0;
  private readonly listeners = new Set<() => void>();
  visible = () => this.shown;
  listen(listener: () => void) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
  every() {
    this.ticks++;
    return () => undefined;
  }
  /** The page becomes visible again and tells its listeners. */
  show() {
    this.shown = true;
    for (const l of this.listeners) l();
  }
}

interface Window {
  scheduler: ReminderScheduler;
  page: FakePage;
  fired: string[];
  notified: Announcement[];
  banners: Announcement[];
}

let core: CoreClient;
let clock: string;
let realMs: number;
let locked: boolean;
let failing: Set<string>;
let opId: number;

beforeEach(async () => {
  core = await loadTestClient();
  const loaded = core.call({ cmd: 'doc.load', doc: vault });
  expect(loaded.ok).toBe(true);
  clock = '2026-03-05T08:00:00';
  realMs = 1_000_000;
  locked = false;
  failing = new Set();
  opId = 0;
});

function runOp(op: string, args: object, who = 'tamsel') {
  const answer = core.call({ cmd: 'op', call: { opId: `s${String(++opId)}`, op, args, at: clock, actor: { who } } });
  expect(answer.ok).toBe(true);
}

/** A window's scheduler on the shared vault. */
function openWindow(): Window {
  const page = new FakePage();
  const w: Window = { page, fired: [], notified: [], banners: [], scheduler: undefined as never };
  w.scheduler = new ReminderScheduler({
    core,
    clock: () => clock,
    realNow: () => realMs,
    page,
    fire: (id, key, at) => {
      w.fired.push(`${id}#${key}`);
      if (failing.has(`${id}#${key}`)) return Promise.resolve(false);
      const answer = core.call({
        cmd: 'op',
        call: { opId: `f${String(++opId)}`, op: 'reminder.fire', args: { id, key, at }, at, actor: { who: 'rule' } },
      });
      return Promise.resolve(answer.ok);
    },
    locked: () => locked,
    notify: (a) => w.notified.push(a),
    banner: (a) => w.banners.push(a),
  });
  return w;
}

const pairs = (list: readonly Announcement[]) => list.map((a) => `${a.id}#${a.key}`);

describe('firing and announcing', () => {
  test('a due reminder fires once at its moment and is announced with a notification and a banner', async () => {
    const w = openWindow();
    w.scheduler.start();
    await w.scheduler.check();
    // The firing made before the window opened is known, not announced again.
    expect(w.notified).toEqual([]);
    expect(w.page.ticks).toBe(1);

    clock = '2026-03-05T08:30:00';
    await w.scheduler.check();
    expect(w.fired).toEqual(['person:ana#bday']);
    expect(pairs(w.notified)).toEqual(['person:ana#bday']);
    expect(w.banners.map((a) => [a.title, a.meta, a.notification])).toEqual([
      ['Ana’s birthday #family gift', 'Reminder · 08:30', 'Reminder · 08:30'],
    ]);

    clock = '2026-03-05T08:30:01';
    await w.scheduler.check();
    expect(w.fired).toEqual(['person:ana#bday']);
    expect(w.notified).toHaveLength(1);
  });

  test('a clock jump forward fires each missed reminder once and marks the late ones; a jump back fires nothing', async () => {
    const w = openWindow();
    w.scheduler.start();
    await w.scheduler.check();
    clock = '2026-03-06T08:01:00';
    // The page shows again after the machine slept.
    w.page.show();
    await w.scheduler.check();
    expect(w.fired).toEqual(['person:ana#bday', 'item:pay#eve', 'item:standup#r1', 'item:pay#r1']);
    // Announced in the vault's order of records and entries.
    expect(w.banners.map((a) => `${a.id}#${a.key} ${a.meta}`)).toEqual([
      'person:ana#bday Reminder · 08:30 (late)',
      'item:standup#r1 Reminder · 08:00',
      'item:pay#r1 Reminder · 08:00',
      'item:pay#eve Reminder · 23:00 (late)',
    ]);

    clock = '2026-03-05T09:00:00';
    await w.scheduler.check();
    clock = '2026-03-06T08:02:00';
    await w.scheduler.check();
    expect(w.fired).toHaveLength(4);
    expect(w.banners).toHaveLength(4);
  });

  test('a failed firing is tried again only after five minutes, without holding up the others', async () => {
    failing.add('item:pay#eve');
    const w = openWindow();
    w.scheduler.start();
    clock = '2026-03-05T23:30:00';
    await w.scheduler.check();
    expect(w.fired).toEqual(['person:ana#bday', 'item:pay#eve']);
    expect(pairs(w.notified)).toEqual(['person:ana#bday']);

    realMs += BACKOFF_MS - 1;
    await w.scheduler.check();
    expect(w.fired).toHaveLength(2);

    failing.clear();
    realMs += 1;
    await w.scheduler.check();
    expect(w.fired).toEqual(['person:ana#bday', 'item:pay#eve', 'item:pay#eve']);
    expect(pairs(w.notified)).toEqual(['person:ana#bday', 'item:pay#eve']);
  });

  test('a locked vault fires nothing; once open again the reminder fires', async () => {
    const w = openWindow();
    locked = true;
    w.scheduler.start();
    clock = '2026-03-05T08:30:00';
    await w.scheduler.check();
    expect(w.fired).toEqual([]);
    locked = false;
    await w.scheduler.check();
    expect(w.fired).toEqual(['person:ana#bday']);
  });

  test('a closed scheduler checks no more', async () => {
    const w = openWindow();
    w.scheduler.start();
    await w.scheduler.check();
    w.scheduler.close();
    clock = '2026-03-05T08:30:00';
    await w.scheduler.check();
    expect(w.fired).toEqual([]);
  });
});

describe('a hidden page', () => {
  test('notifies at once and shows the banner when the page is shown again', async () => {
    const w = openWindow();
    w.scheduler.start();
    await w.scheduler.check();
    w.page.shown = false;
    clock = '2026-03-05T08:30:00';
    await w.scheduler.check();
    expect(pairs(w.notified)).toEqual(['person:ana#bday']);
    expect(w.banners).toEqual([]);
    w.page.show();
    await w.scheduler.check();
    expect(pairs(w.banners)).toEqual(['person:ana#bday']);
  });

  test('shows no banner for a reminder dealt with while the page was hidden', async () => {
    const w = openWindow();
    w.scheduler.start();
    await w.scheduler.check();
    w.page.shown = false;
    clock = '2026-03-05T08:30:00';
    await w.scheduler.check();
    expect(w.notified).toHaveLength(1);
    runOp('reminder.handle', { id: 'person:ana', key: 'bday' });
    w.page.show();
    await w.scheduler.check();
    expect(w.banners).toEqual([]);
  });
});

describe('two windows of one vault', () => {
  test('the second window announces the first one’s firing once and does not fire it again', async () => {
    const a = openWindow();
    const b = openWindow();
    a.scheduler.start();
    b.scheduler.start();
    clock = '2026-03-05T08:30:00';
    await a.scheduler.check();
    await b.scheduler.check();
    await b.scheduler.check();
    expect(a.fired).toEqual(['person:ana#bday']);
    expect(b.fired).toEqual([]);
    expect(pairs(b.notified)).toEqual(['person:ana#bday']);
  });

  test('a firing made more than ten minutes ago is not announced; one made nine minutes ago is', async () => {
    const a = openWindow();
    const b = openWindow();
    a.scheduler.start();
    b.scheduler.start();
    clock = '2026-03-05T08:30:00';
    await a.scheduler.check();
    clock = '2026-03-05T08:41:00';
    await b.scheduler.check();
    expect(b.notified).toEqual([]);

    clock = '2026-03-05T23:00:00';
    await a.scheduler.check();
    clock = '2026-03-05T23:09:00';
    await b.scheduler.check();
    expect(pairs(b.notified)).toEqual(['item:pay#eve']);
  });
});
