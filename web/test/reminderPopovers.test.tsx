// @vitest-environment jsdom
// The "Add reminder" popover and the "Reminders" section over the real core,
// inside a stand-in workspace whose write layer records what it is asked:
// presets by the hour, wrapping selection, refusals that stay, the rows'
// states and order, and the section's one-action-at-a-time guard.

import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import type { ReactNode } from 'react';
import { afterEach, beforeAll, describe, expect, test, vi } from 'vitest';
import { CoreClient } from '../src/core/client.ts';
import type { CoreError } from '../src/core/types.ts';
import { WorkspaceContext } from '../src/shell/workspaceContext.ts';
import type { WorkspaceSpace } from '../src/shell/workspaceSpace.ts';
import ReminderPopover from '../src/time/when/ReminderPopover.tsx';
import RemindersSection from '../src/time/when/RemindersSection.tsx';
import WhenPopover from '../src/time/when/WhenPopover.tsx';
import { coreCalendar } from '../src/time/calendar.ts';
import { MenuStore } from '../src/ui/menuStore.ts';

let core: CoreClient;

beforeAll(async () => {
  const file = path.join(import.meta.dirname, '../src/core/generated/folian_core.wasm');
  core = await CoreClient.load(new Uint8Array(readFileSync(file)));
  const cases = JSON.parse(
    readFileSync(path.join(import.meta.dirname, '../../core/tests/cases/reminder_views.json'), 'utf8'),
  ) as { cases: { request: object }[] };
  const loaded = core.call(cases.cases[0]?.request ?? {});
  if (!loaded.ok) throw new Error(loaded.error.message);
});

afterEach(cleanup);

type Dispatch = (
  op: string,
  args: Record<string, unknown>,
  options?: { onError?: (error: CoreError) => void },
) => Promise<unknown>;

function workspace(now: string, dispatch: Dispatch, menus = new MenuStore()) {
  const snapshot = { now, today: now.slice(0, 10) };
  const space = {
    coreClient: core,
    subscribe: () => () => undefined,
    getSnapshot: () => null,
    now: { subscribe: () => () => undefined, getSnapshot: () => snapshot },
    write: { dispatch },
    overlays: { menus },
    calendar: coreCalendar(core),
  } as unknown as WorkspaceSpace;
  return (children: ReactNode) => <WorkspaceContext.Provider value={space}>{children}</WorkspaceContext.Provider>;
}

function nth(list: HTMLElement[], index: number): HTMLElement {
  const element = list[index];
  if (element === undefined) throw new Error(`no element ${String(index)}`);
  return element;
}

const options = () => screen.getAllByRole('option');
const selected = () => options().find((o) => o.getAttribute('aria-selected') === 'true')?.firstChild?.textContent;

describe('the Add reminder popover', () => {
  test('at 17:45 there is no “Today 18:00”; “Tomorrow” is selected first', () => {
    const wrap = workspace('2026-03-05T17:45:00', () => Promise.resolve({}));
    render(wrap(<ReminderPopover id="person:ana" close={() => undefined} />));
    expect(options().map((o) => o.textContent)).toEqual([
      'Tomorrow 09:00Fri 6. 3.',
      'Next Monday 09:00Mon 9. 3.',
      'Custom…',
    ]);
    expect(selected()).toBe('Tomorrow 09:00');
  });

  test('Up and Down wrap through the presets and “Custom…”; Enter adds the selected moment with the label', async () => {
    const calls: [string, Record<string, unknown>][] = [];
    const close = vi.fn();
    const wrap = workspace('2026-03-05T10:00:00', (op, args) => {
      calls.push([op, args]);
      return Promise.resolve({});
    });
    render(wrap(<ReminderPopover id="person:ana" close={close} />));
    const label = screen.getByRole('textbox', { name: 'What about? (optional)' });
    expect(label.getAttribute('maxlength')).toBe('80');
    expect(selected()).toBe('Tomorrow 09:00');
    fireEvent.keyDown(label, { key: 'ArrowUp' });
    expect(selected()).toBe('Today 18:00');
    fireEvent.keyDown(label, { key: 'ArrowUp' });
    expect(selected()).toBe('Custom…');
    fireEvent.keyDown(label, { key: 'ArrowDown' });
    expect(selected()).toBe('Today 18:00');
    fireEvent.change(label, { target: { value: '  Send the card  ' } });
    await act(async () => {
      fireEvent.keyDown(label, { key: 'Enter' });
      await Promise.resolve();
    });
    expect(calls).toHaveLength(1);
    expect(calls[0]?.[0]).toBe('reminder.add');
    expect(calls[0]?.[1]).toMatchObject({
      id: 'person:ana',
      entry: { at: '2026-03-05T18:00:00', label: 'Send the card' },
    });
    expect(calls[0]?.[1].key).toMatch(/^[0-9a-z]{26}$/);
    expect(close).toHaveBeenCalledTimes(1);
  });

  test('a refusal stays in the popover with the typed label', async () => {
    const close = vi.fn();
    const wrap = workspace('2026-03-05T10:00:00', (_op, _args, opts) => {
      opts?.onError?.({ code: 'invalid', message: 'Pick when', field: 'entry' });
      return Promise.resolve(undefined);
    });
    render(wrap(<ReminderPopover id="person:ana" close={close} />));
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'Call' } });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Add reminder ↵' }));
      await Promise.resolve();
    });
    expect(screen.getByRole('alert').textContent).toBe('Pick when');
    expect(screen.getByRole<HTMLInputElement>('textbox').value).toBe('Call');
    expect(close).not.toHaveBeenCalled();
  });

  test('“Custom…” shows a When picker in reminder mode whose moment is added', async () => {
    const calls: Record<string, unknown>[] = [];
    const wrap = workspace('2026-03-05T10:00:00', (_op, args) => {
      calls.push(args);
      return Promise.resolve({});
    });
    render(wrap(<ReminderPopover id="person:ana" close={() => undefined} />));
    fireEvent.click(screen.getByRole('option', { name: /Custom/ }));
    const field = screen.getByRole('textbox', { name: 'Remind at' });
    fireEvent.change(field, { target: { value: 'fri 7:30' } });
    await act(async () => {
      fireEvent.keyDown(field, { key: 'Enter' });
      await Promise.resolve();
    });
    expect(calls[0]).toMatchObject({ id: 'person:ana', entry: { at: '2026-03-06T07:30:00' } });
  });
});

describe('the Reminders section', () => {
  test('rows by effective moment with their states; the count of unhandled reminders', () => {
    const wrap = workspace('2026-03-05T10:00:00', () => Promise.resolve({}));
    render(wrap(<RemindersSection record={{ id: 'person:ana' }} />));
    expect(screen.getByRole('heading', { name: /Reminders/ }).textContent).toBe('Reminders 6');
    const rows = screen.getAllByRole('listitem');
    expect(rows.map((r) => [r.getAttribute('data-state'), r.querySelector('.reminder-when')?.textContent])).toEqual([
      ['fired', 'Fired 07:46'],
      ['upcoming', 'Today 11:30'],
      ['upcoming', 'Tomorrow 09:00'],
      ['waiting', 'by claude · the reminder waits for you'],
      ['upcoming', 'Thu 12. 3. 09:00'],
      ['upcoming', ''],
    ]);
    expect(within(nth(rows, 3)).getByRole('button', { name: 'Accept reminder' })).toBeTruthy();
    expect(rows.filter((r) => within(r).queryByRole('button', { name: 'Accept reminder' }) !== null)).toHaveLength(1);
  });

  test('two quick clicks on Done handle the reminder once; another after 500 ms runs', async () => {
    const calls: Record<string, unknown>[] = [];
    let t = 1000;
    const wrap = workspace('2026-03-05T10:00:00', (_op, args) => {
      calls.push(args);
      return Promise.resolve({});
    });
    render(wrap(<RemindersSection record={{ id: 'person:ana' }} clock={() => t} />));
    const done = within(nth(screen.getAllByRole('listitem'), 0)).getByRole('button', { name: 'Done' });
    await act(async () => {
      fireEvent.click(done);
      fireEvent.click(done);
      await Promise.resolve();
    });
    await act(async () => {
      fireEvent.click(done);
      await Promise.resolve();
    });
    expect(calls).toEqual([
      { id: 'person:ana', key: 'call', at: expect.stringMatching(/^\d{4}-\d\d-\d\dT/) as string },
    ]);
    t += 501;
    await act(async () => {
      fireEvent.click(done);
      await Promise.resolve();
    });
    expect(calls).toHaveLength(2);
  });

  test('the row menu “Reminder” holds Snooze… and Remove; Snooze… offers the two choices and Pick…', () => {
    const menus = new MenuStore();
    const wrap = workspace('2026-03-05T10:00:00', () => Promise.resolve({}), menus);
    render(wrap(<RemindersSection record={{ id: 'person:ana' }} />));
    fireEvent.click(nth(screen.getAllByRole('button', { name: 'More for this reminder' }), 0));
    const menu = menus.current();
    expect(menu?.options.label).toBe('Reminder');
    expect(menu?.items.map((i) => i.label)).toEqual(['Snooze…', '', 'Remove']);
    act(() => {
      menu?.items[0]?.run?.();
    });
    expect(menus.current()?.options.label).toBe('Snooze');
    expect(menus.current()?.items.map((i) => i.label)).toEqual(['Tomorrow 09:00', 'Next week', 'Pick…']);
  });
});

describe('the When popover', () => {
  test('it closes at once for a todo that is gone, and on Mod+Enter', () => {
    const wrap = workspace('2026-03-05T10:00:00', () => Promise.resolve({}));
    const gone = vi.fn();
    render(wrap(<WhenPopover id="item:nobody" mode="when" initialQuery="" close={gone} />));
    expect(gone).toHaveBeenCalled();
    cleanup();
    const close = vi.fn();
    render(wrap(<WhenPopover id="item:quiet" mode="when" initialQuery="fri" close={close} />));
    const field = screen.getByRole('textbox', { name: 'When' });
    expect((field as HTMLInputElement).value).toBe('fri');
    expect(close).not.toHaveBeenCalled();
    fireEvent.keyDown(field, { key: 'Enter', ctrlKey: true });
    expect(close).toHaveBeenCalledTimes(1);
  });
});
