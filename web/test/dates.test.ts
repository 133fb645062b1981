// The typed date and quick-entry methods of the client against the real module.

import { beforeAll, expect, test } from 'vitest';
import type { CoreClient } from '../src/core/client.ts';
import type { DateCall } from '../src/core/dateTypes.ts';
import { loadTestClient } from './coreModule.ts';

let client: CoreClient;
beforeAll(async () => {
  client = await loadTestClient();
});

const RECORDS = [
  { id: 'place:home', type: 'place', title: 'Home', tag: 'home', created: '2026-01-01T00:00:00' },
  { id: 'person:alex', type: 'person', title: 'Alex Novak', handle: 'alex', created: '2026-01-02T00:00:00' },
];

test('the field’s hint reads as the todo it describes, and accepting links the person', () => {
  const text = 'Call Alex #home fri 17:00 remind 1h';
  const parsed = client.quickParse(text, '2026-03-05', RECORDS);
  if (!parsed.ok) throw new Error(parsed.error.message);
  expect(parsed.value).toMatchObject({
    kind: 'todo',
    title: 'Call Alex',
    context: 'place:home',
    day: '2026-03-06',
    time: '17:00',
    duration: 30,
    reminder: { offset: -60 },
    suggestion: { id: 'person:alex', label: 'Link @Alex?' },
  });
  expect(parsed.value.chips.map((chip) => chip.kind)).toStrictEqual(['context', 'day', 'time', 'reminder']);
  // Offsets index the JavaScript string directly.
  for (const chip of parsed.value.chips) expect(text.slice(chip.start, chip.end)).toBe(chip.raw);

  const accepted = client.quickAccept(text, parsed.value);
  expect(accepted).toStrictEqual({ ok: true, value: 'Call @alex #home fri 17:00 remind 1h' });
});

test('chip offsets count UTF-16 code units around astral characters', () => {
  const text = '🌿🌿 Water 𝔸 tomorrow 9:00';
  const parsed = client.quickParse(text, '2026-03-05');
  if (!parsed.ok) throw new Error(parsed.error.message);
  expect(parsed.value.chips.map((chip) => text.slice(chip.start, chip.end))).toStrictEqual(['tomorrow', '9:00']);
  const unparsed = client.quickUnparse(text, parsed.value.chips[0] ?? { start: 0, end: 0 });
  expect(unparsed).toStrictEqual({ ok: true, value: '🌿🌿 Water 𝔸 "tomorrow" 9:00' });
});

test('a batch answers exactly what the same calls answer one by one', () => {
  const calls: DateCall[] = [];
  for (let i = 0; i < 60; i++) {
    const day = client.dateCall<string>('addDays', ['2026-12-20', i - 20]);
    if (!day.ok) throw new Error(day.error.message);
    calls.push({ fn: 'dayTimeLabel', args: [day.value, i % 2 ? '09:30' : null, '2026-12-31'] });
    calls.push({ fn: 'relativePast', args: [day.value, '2026-12-31'] });
  }
  const batch = client.dateBatch(calls);
  if (!batch.ok) throw new Error(batch.error.message);
  expect(batch.value).toStrictEqual(
    calls.map((call) => {
      const one = client.dateCall(call.fn, call.args);
      return one.ok ? one.value : one;
    }),
  );
});

test('typed readers', () => {
  expect(client.dateParseDay('četrtek', '2026-03-05')).toStrictEqual({ ok: true, value: '2026-03-12' });
  expect(client.dateParseDay('30. 12.', '2026-03-05', '2026-01-03')).toStrictEqual({ ok: true, value: '2025-12-30' });
  expect(client.dateParseMonth('may', '2026-03-05')).toStrictEqual({ ok: true, value: '2025-05' });
  expect(client.dateParseTime('24:00')).toStrictEqual({ ok: true, value: null });
  expect(client.hoursParse('2h review', '2026-03-05')).toStrictEqual({
    ok: true,
    value: { hours: 2, desc: 'review', date: '2026-03-05' },
  });
});
