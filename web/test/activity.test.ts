// The activity section's model: runs of agent lines, who and when, the header.

import { beforeAll, describe, expect, test } from 'vitest';
import type { CoreClient } from '../src/core/client.ts';
import type { ActivityEntry } from '../src/core/vault.ts';
import { activityView, actorIcon, actorName, groupActivity, lowerFirst, momentTexts } from '../src/records/activity.ts';
import { loadTestClient } from './coreModule.ts';

let n = 0;
function line(actor: string, at: string, text = 'Edited the note'): ActivityEntry {
  n += 1;
  return { verb: 'edited', subject: 'item:n', text, tx: `t${String(n)}`, at, actor };
}

let core: CoreClient;
beforeAll(async () => {
  core = await loadTestClient();
});

describe('runs of agent lines', () => {
  test.each([
    {
      name: 'one agent within 10 minutes of the newest line folds into it',
      actors: [
        ['agent/claude', '10:20:00'],
        ['agent/claude', '10:15:00'],
        ['agent/claude', '10:10:01'],
        ['agent/claude', '10:10:00'],
      ],
      shown: [
        ['agent/claude', 2],
        ['agent/claude', 0],
      ],
    },
    {
      name: 'another actor between ends the run',
      actors: [
        ['agent/claude', '10:20:00'],
        ['tamsel@mac', '10:19:00'],
        ['agent/claude', '10:18:00'],
      ],
      shown: [
        ['agent/claude', 0],
        ['tamsel@mac', 0],
        ['agent/claude', 0],
      ],
    },
    {
      name: 'two agents are two runs',
      actors: [
        ['agent/claude', '10:20:00'],
        ['agent/wiki', '10:19:00'],
        ['agent/wiki', '10:18:00'],
      ],
      shown: [
        ['agent/claude', 0],
        ['agent/wiki', 1],
      ],
    },
    {
      name: 'the owner and rules are never folded',
      actors: [
        ['tamsel@mac', '10:20:00'],
        ['tamsel@mac', '10:19:00'],
        ['rule', '10:18:00'],
        ['rule', '10:17:00'],
      ],
      shown: [
        ['tamsel@mac', 0],
        ['tamsel@mac', 0],
        ['rule', 0],
        ['rule', 0],
      ],
    },
  ])('$name', ({ actors, shown }) => {
    const lines = actors.map(([actor, time]) => line(actor ?? '', `2026-12-15T${time ?? ''}`));
    expect(groupActivity(lines).map((g) => [g.line.actor, g.more])).toEqual(shown);
  });

  test('a run counts from its newest line, across midnight', () => {
    const lines = [line('agent/claude', '2026-12-16T00:04:00'), line('agent/claude', '2026-12-15T23:58:00')];
    expect(groupActivity(lines).map((g) => g.more)).toEqual([1]);
  });
});

describe('who and how', () => {
  test.each([
    ['tamsel@mac', 'you', 'avatar'],
    ['tamsel/cli', 'you', 'avatar'],
    ['agent/claude', 'claude', 'terminal'],
    ['agent/wiki', 'wiki', 'terminal'],
    ['rule', 'rule', 'dot'],
    ['import', 'import', 'dot'],
    ['manual', 'manual', 'dot'],
  ])('%s is shown as %s with a %s', (label, name, icon) => {
    expect(actorName(label)).toBe(name);
    expect(actorIcon(label)).toBe(icon);
  });

  test.each([
    ['Renamed to Plans', 'renamed to Plans'],
    ['Édité', 'édité'],
    ['𝐀bc', '𝐀bc'],
    ['', ''],
  ])('%j reads %j after the actor', (text, shown) => {
    expect(lowerFirst(text)).toBe(shown);
  });
});

describe('moments', () => {
  test('today, yesterday, a weekday within the week, else the short date', () => {
    const now = '2026-12-15T18:00:00';
    const stamps = [
      '2026-12-15T09:05:00',
      '2026-12-14T23:59:00',
      '2026-12-13T07:00:00',
      '2026-12-09T12:30:00',
      '2026-12-08T12:30:00',
      '2025-12-08T12:30:00',
    ];
    expect(momentTexts(core, stamps, now)).toEqual([
      'today 09:05',
      'yesterday 23:59',
      'Sun 07:00',
      'Wed 12:30',
      '8. 12.',
      '8. 12. 2025',
    ]);
  });

  test('the view: rows with their counters and the collapsed header', () => {
    const lines = [
      line('agent/claude', '2026-12-15T10:20:00', 'Filed the minutes'),
      line('agent/claude', '2026-12-15T10:19:00'),
      line('tamsel@mac', '2026-12-14T08:00:00', 'Created Minutes'),
    ];
    const view = activityView(core, lines, '2026-12-15T18:00:00');
    expect(view.header).toBe('Activity · 3 · last by claude today 10:20');
    expect(view.rows.map(({ actor, icon, text, moment, more }) => ({ actor, icon, text, moment, more }))).toEqual([
      { actor: 'claude', icon: 'terminal', text: 'filed the minutes', moment: 'today 10:20', more: 1 },
      { actor: 'you', icon: 'avatar', text: 'created Minutes', moment: 'yesterday 08:00', more: 0 },
    ]);
    expect(activityView(core, [], '2026-12-15T18:00:00')).toEqual({ header: 'Activity · 0', rows: [] });
  });
});
