// @vitest-environment jsdom
// The When picker over the real core: what a typed text gives (a table of
// cases), the result button, the time chip, the Day group and calendar, the
// Reminder group with its disabled relative choices, the consequence line of
// a re-plan, and applying a When to a todo.

import { cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import { CoreClient } from '../src/core/client.ts';
import type { When } from '../src/core/dateTypes.ts';
import { coreCalendar } from '../src/time/calendar.ts';
import { applyWhen } from '../src/time/when/applyWhen.ts';
import { WhenPicker, type WhenEnv } from '../src/time/when/WhenPicker.tsx';
import { readTyped, todoView, type WhenMode } from '../src/time/when/whenModel.ts';

let core: CoreClient;

// The DOM environment replaces the URL class, so the module is read by path.
beforeAll(async () => {
  const file = path.join(import.meta.dirname, '../src/core/generated/folian_core.wasm');
  core = await CoreClient.load(new Uint8Array(readFileSync(file)));
  // The vault of the core's reminder view cases: todos with a relative, a
  // fixed, an elsewhere and no reminder, planned around Thu 2026-03-05.
  const cases = JSON.parse(
    readFileSync(path.join(import.meta.dirname, '../../core/tests/cases/reminder_views.json'), 'utf8'),
  ) as { cases: { request: object }[] };
  const loaded = core.call(cases.cases[0]?.request ?? {});
  if (!loaded.ok) throw new Error(loaded.error.message);
});

afterEach(cleanup);

function envAt(now: string): WhenEnv {
  const snapshot = { now, today: now.slice(0, 10) };
  return {
    core,
    calendar: coreCalendar(core),
    clock: { getSnapshot: () => snapshot, subscribe: () => () => undefined },
  };
}

interface ReadCase {
  name: string;
  today: string;
  when: When;
  mode: WhenMode;
  text: string;
  expect: { when: When; label: string } | null;
}

const readCases = (
  JSON.parse(readFileSync(path.join(import.meta.dirname, 'cases/when.json'), 'utf8')) as { cases: ReadCase[] }
).cases;

describe('reading a typed When', () => {
  test.each(readCases.map((c) => [c.name, c] as const))('%s', (_name, c) => {
    expect(readTyped(core, c.text, c.when, c.mode, c.today)).toEqual(c.expect);
  });
});

function open(props: Partial<Parameters<typeof WhenPicker>[0]> = {}, now = '2026-03-05T10:00:00') {
  const onChange = vi.fn<(when: When) => void>();
  const onDone = vi.fn();
  render(<WhenPicker when={{}} onChange={onChange} onDone={onDone} env={envAt(now)} {...props} />);
  return { onChange, onDone };
}

const field = () => screen.getByRole('textbox');

describe('the text field', () => {
  test('Enter applies a typed When and is done; the button shows what it reads', () => {
    const { onChange, onDone } = open();
    fireEvent.change(field(), { target: { value: 'jutri 9:00' } });
    expect(screen.getByRole('button', { name: 'Fri 6. 3. · 09:00' })).toBeTruthy();
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(onChange).toHaveBeenCalledWith({ day: '2026-03-06', time: '09:00', duration: 30 });
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  test('a text that does not count shows “Not a date” and Enter does nothing', () => {
    const { onChange } = open();
    fireEvent.change(field(), { target: { value: 'Lunch tomorrow' } });
    const result = screen.getByRole('button', { name: 'Not a date' });
    expect((result as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(onChange).not.toHaveBeenCalled();
  });

  test('in reminder mode Enter sets a fixed reminder and the picker stays open', () => {
    const { onChange, onDone } = open({ when: { day: '2026-03-02' }, mode: 'reminder' }, '2026-03-02T08:00:00');
    expect(field().getAttribute('aria-label')).toBe('Remind at');
    expect(field().getAttribute('placeholder')).toBe('Remind at: fri 9:00, jutri 18:00');
    fireEvent.change(field(), { target: { value: 'fri' } });
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(onChange).toHaveBeenCalledWith({ day: '2026-03-02', reminder: { at: '2026-03-06T09:00:00' } });
    expect(onDone).not.toHaveBeenCalled();
  });

  test('Escape clears the text and leaves the reminder mode entered with “Custom…”', () => {
    open({ when: { day: '2026-03-09' } });
    fireEvent.click(screen.getByRole('button', { name: 'Custom…' }));
    expect(field().getAttribute('aria-label')).toBe('Remind at');
    expect(screen.queryByRole('group', { name: 'Day' })).toBeNull();
    fireEvent.change(field(), { target: { value: 'fri' } });
    fireEvent.keyDown(field(), { key: 'Escape' });
    expect((field() as HTMLInputElement).value).toBe('');
    expect(field().getAttribute('aria-label')).toBe('When');
    expect(screen.getByRole('group', { name: 'Day' })).toBeTruthy();
  });

  test('the time chip shows time and duration; “Remove the time” drops both', () => {
    const { onChange } = open({ when: { day: '2026-03-09', time: '10:00', duration: 90, repeat: 'daily' } });
    expect(screen.getByText('10:00 · 1,5 h')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Remove the time' }));
    expect(onChange).toHaveBeenCalledWith({ day: '2026-03-09', repeat: 'daily' });
  });
});

describe('the Day group and the calendar', () => {
  test('the shortcuts with their days; the When’s day is pressed; “No date” drops day and time', () => {
    const { onChange, onDone } = open({ when: { day: '2026-03-06', time: '09:00', duration: 30 } });
    const group = screen.getByRole('group', { name: 'Day' });
    const buttons = within(group).getAllByRole('button');
    expect(buttons.map((b) => b.textContent)).toEqual([
      'Today5. 3.',
      'Tomorrow6. 3.',
      'This weekend7. 3.',
      'Next week9. 3.',
      'No date',
    ]);
    expect(buttons.map((b) => b.getAttribute('aria-pressed'))).toEqual(['false', 'true', 'false', 'false', 'false']);
    fireEvent.click(within(group).getByRole('button', { name: /No date/ }));
    expect(onChange).toHaveBeenCalledWith({});
    expect(onDone).toHaveBeenCalledTimes(1);
  });

  test('42 days from the Monday of the first week, named by weekdayDate, marked', () => {
    const { onChange } = open({ when: { day: '2026-03-06', time: '09:00', duration: 45 } });
    const cells = within(screen.getByRole('grid', { name: 'March 2026' })).getAllByRole('gridcell');
    expect(cells).toHaveLength(42);
    expect(cells[0]?.getAttribute('aria-label')).toBe('Mon 23. 2.');
    const today = cells.find((c) => c.hasAttribute('data-today'));
    expect(today?.getAttribute('aria-label')).toBe('Thu 5. 3.');
    expect(cells.filter((c) => c.getAttribute('aria-selected') === 'true').map((c) => c.textContent)).toEqual(['6']);
    expect(cells.filter((c) => c.hasAttribute('data-weekend'))).toHaveLength(12);
    expect(cells.filter((c) => c.hasAttribute('data-outside'))).toHaveLength(11);
    fireEvent.click(screen.getByRole('gridcell', { name: 'Tue 17. 3.' }));
    expect(onChange).toHaveBeenCalledWith({ day: '2026-03-17', time: '09:00', duration: 45 });
  });

  test('next month shows April', () => {
    open();
    fireEvent.click(screen.getByRole('button', { name: 'Next month' }));
    expect(screen.getByRole('heading', { name: 'April 2026' })).toBeTruthy();
    expect(screen.getByRole('gridcell', { name: 'Wed 1. 4.' })).toBeTruthy();
  });
});

describe('the Reminder group', () => {
  test('without a day the relative choices are disabled with “Needs a day”, the evening one too', () => {
    const { onChange } = open({ when: {} });
    const group = screen.getByRole('group', { name: /Reminder/ });
    const disabled = within(group)
      .getAllByRole('button')
      .filter((b) => b.getAttribute('aria-disabled') === 'true');
    expect(disabled.map((b) => b.getAttribute('data-tooltip'))).toEqual([
      'Needs a day',
      'Needs a day',
      'Needs a day',
      'Needs a day',
    ]);
    expect(disabled.map((b) => b.firstChild?.textContent)).toEqual([
      'At start',
      '15 min before',
      '1 h before',
      'Evening before 18:00',
    ]);
    fireEvent.click(within(group).getByRole('button', { name: /Evening before/ }));
    expect(onChange).not.toHaveBeenCalled();
    fireEvent.click(within(group).getByRole('button', { name: /Tomorrow 09:00/ }));
    expect(onChange).toHaveBeenCalledWith({ reminder: { at: '2026-03-06T09:00:00' } });
    expect(within(group).queryByRole('button', { name: 'No reminder' })).toBeNull();
  });

  test('with a day: the heading shows the moment, the current choice is pressed, “No reminder” removes it', () => {
    const { onChange } = open({ when: { day: '2026-03-09', time: '10:00', duration: 30, reminder: { offset: -60 } } });
    const group = screen.getByRole('group', { name: /Reminder/ });
    expect(within(group).getByRole('heading').textContent).toBe('ReminderMon 9. 3. 09:00');
    const pressed = within(group)
      .getAllByRole('button')
      .filter((b) => b.getAttribute('aria-pressed') === 'true');
    expect(pressed.map((b) => b.textContent)).toEqual(['1 h before']);
    fireEvent.click(within(group).getByRole('button', { name: /Evening before/ }));
    expect(onChange).toHaveBeenLastCalledWith({
      day: '2026-03-09',
      time: '10:00',
      duration: 30,
      reminder: { at: '2026-03-08T18:00:00' },
    });
    fireEvent.click(within(group).getByRole('button', { name: 'No reminder' }));
    expect(onChange).toHaveBeenLastCalledWith({ day: '2026-03-09', time: '10:00', duration: 30 });
  });

  test('a compact picker shows the group only with a day', () => {
    open({ when: {}, compact: true });
    expect(screen.queryByRole('group', { name: /Reminder/ })).toBeNull();
    cleanup();
    open({ when: { day: '2026-03-09' }, compact: true });
    expect(screen.getByRole('group', { name: /Reminder/ })).toBeTruthy();
  });
});

describe('the consequence line', () => {
  const standup = { day: '2026-03-05', time: '10:00', duration: 30, reminder: { offset: -60 } };

  test('typing a new day and time says where the reminder moves', () => {
    open({ when: standup, todo: { id: 'item:relative' } });
    const line = document.querySelector('[aria-live="polite"]');
    expect(line?.textContent).toBe('');
    fireEvent.change(field(), { target: { value: 'jutri 15:00' } });
    expect(line?.textContent).toBe('Reminder moves to tomorrow 14:00');
  });

  test('hovering or focusing a day previews it; leaving clears it', () => {
    open({ when: standup, todo: { id: 'item:relative' } });
    const line = document.querySelector('[aria-live="polite"]');
    const noDate = screen.getByRole('button', { name: /No date/ });
    fireEvent.focus(noDate);
    expect(line?.textContent).toBe('Reminder will be removed');
    fireEvent.blur(noDate);
    expect(line?.textContent).toBe('');
  });

  test('a fixed reminder on another day stays, and says so', () => {
    open({ when: { day: '2026-03-05', reminder: { at: '2026-03-07T18:00:00' } }, todo: { id: 'item:elsewhere' } });
    fireEvent.change(field(), { target: { value: 'mon' } });
    expect(document.querySelector('[aria-live="polite"]')?.textContent).toBe('Reminder stays Sat 7. 3. 18:00');
  });

  test('the same day and time say nothing', () => {
    open({ when: standup, todo: { id: 'item:relative' } }, '2026-03-05T07:00:00');
    fireEvent.change(field(), { target: { value: '10:00' } });
    expect(screen.getByRole('button', { name: 'Thu 5. 3. · 10:00' })).toBeTruthy();
    expect(document.querySelector('[aria-live="polite"]')?.textContent).toBe('');
  });
});

describe('applying a When', () => {
  const view = () => {
    const v = todoView(core, 'item:relative', '2026-03-05');
    if (v === null) throw new Error('no todo');
    return v;
  };
  const run = async (next: When) => {
    const calls: [string, Record<string, unknown>, { quiet?: boolean } | undefined][] = [];
    await applyWhen(view(), next, {
      core,
      dispatch: (op, args, options) => {
        calls.push([op, args, options]);
        return Promise.resolve({});
      },
    });
    return calls;
  };

  test('a new day plans with planArgs; a new reminder follows quietly', async () => {
    expect(await run({ day: '2026-03-06', time: '15:00', duration: 30, reminder: { offset: -15 } })).toEqual([
      ['todo.plan', { id: 'item:relative', day: '2026-03-06', time: '15:00' }, undefined],
      ['todo.remind', { id: 'item:relative', reminder: { offset: -15 } }, { quiet: true }],
    ]);
  });

  test('no day unplans; a repeat rule goes through task.set', async () => {
    expect(await run({ reminder: { offset: -60 }, repeat: 'weekly' })).toEqual([
      ['todo.unplan', { id: 'item:relative' }, undefined],
      ['task.set', { id: 'item:relative', repeat: 'weekly' }, { quiet: true }],
    ]);
  });

  test('a reminder alone is set without a toast of its own to hide; an unchanged When runs nothing', async () => {
    expect(await run({ day: '2026-03-05', time: '10:00', duration: 30 })).toEqual([
      ['todo.remind', { id: 'item:relative', reminder: null }, { quiet: false }],
    ]);
    expect(await run({ day: '2026-03-05', time: '10:00', duration: 30, reminder: { offset: -60 } })).toEqual([]);
  });

  test('a refused step ends the change', async () => {
    const ops: string[] = [];
    const ok = await applyWhen(
      view(),
      { day: '2026-03-06', reminder: { offset: -15 } },
      {
        core,
        dispatch: (op) => {
          ops.push(op);
          return Promise.resolve(undefined);
        },
      },
    );
    expect(ok).toBe(false);
    expect(ops).toEqual(['todo.plan']);
  });
});
