// The "Reminders" section of a record's page: the unhandled reminders by
// effective moment, each with its state, "Done" and a menu "Reminder"
// (Snooze…, Remove); on phones each row is one button that opens the menu.
// The section runs one action at a time and ignores clicks for 500 ms after
// each; after Done or Remove the focus moves on to the next row's Done, else
// to "Add reminder", else to the page title.

import { useId, useLayoutEffect, useRef, useSyncExternalStore } from 'react';
import { iso } from '../appClock.ts';
import { useWorkspace } from '../../shell/workspaceContext.ts';
import { Icon } from '../../ui/Icon.tsx';
import type { MenuItem } from '../../ui/menuModel.ts';
import { usePhone } from '../../ui/useFloating.ts';
import { addReminder } from './reminderPopover.ts';
import { reminderRows, snoozeChoices, snoozeMoment, snoozeOnDay, type ReminderRowView } from './reminderModel.ts';
import './when.css';

/** Clicks within this many milliseconds of an action are ignored. */
export const GUARD_MS = 500;

interface Props {
  record: { id: string };
  /** Milliseconds of a steady clock; the page's own when absent. */
  clock?: () => number;
}

export default function RemindersSection({ record, clock = () => performance.now() }: Props) {
  const space = useWorkspace();
  const core = space.coreClient;
  useSyncExternalStore(space.subscribe, space.getSnapshot);
  const { now } = useSyncExternalStore(space.now.subscribe, space.now.getSnapshot);
  const phone = usePhone();
  const rows = reminderRows(core, record.id, now);
  const sectionRef = useRef<HTMLElement>(null);
  const addRef = useRef<HTMLButtonElement>(null);
  const headingId = useId();
  const busy = useRef(false);
  const quietUntil = useRef(-Infinity);
  // The row whose Done or Remove just ran: focus moves on once it is gone.
  const leaving = useRef<{ key: string; index: number } | null>(null);

  useLayoutEffect(() => {
    const gone = leaving.current;
    if (gone === null || rows.some((row) => row.key === gone.key)) return;
    leaving.current = null;
    const next = sectionRef.current?.querySelectorAll<HTMLElement>('[data-row-focus]')[gone.index];
    const title = document.querySelector<HTMLElement>('[data-page-title], h1');
    (next ?? addRef.current ?? title)?.focus();
  });

  /** Runs one action at a time, not within GUARD_MS of the last one. */
  const act = async (run: () => Promise<unknown>, leavingRow?: { key: string; index: number }) => {
    const t = clock();
    if (busy.current || t < quietUntil.current) return;
    busy.current = true;
    quietUntil.current = t + GUARD_MS;
    // Set before the change lands: the section redraws as soon as it does.
    if (leavingRow !== undefined) leaving.current = leavingRow;
    try {
      const done = await run();
      if (done === undefined) leaving.current = null;
    } finally {
      busy.current = false;
      quietUntil.current = clock() + GUARD_MS;
    }
  };

  const dispatch = (op: string, args: Record<string, unknown>) => space.write.dispatch(op, args);
  const handle = (row: ReminderRowView, index: number) =>
    act(() => dispatch('reminder.handle', { id: record.id, key: row.key, at: iso() }), { key: row.key, index });
  const remove = (row: ReminderRowView, index: number) =>
    act(() => dispatch('reminder.remove', { id: record.id, key: row.key }), { key: row.key, index });
  const accept = () => act(() => dispatch('reminder.accept', { id: record.id }));
  const snooze = (row: ReminderRowView, until: string | null) => {
    if (until !== null) void act(() => dispatch('reminder.snooze', { id: record.id, key: row.key, until }));
  };

  const openSnooze = (row: ReminderRowView, anchor: HTMLElement) => {
    const items: MenuItem[] = [
      ...snoozeChoices(core).map((choice) => ({
        id: choice.key,
        label: choice.label,
        icon: 'clock' as const,
        run: () => {
          snooze(row, snoozeMoment(core, choice.key, iso()));
        },
      })),
      {
        id: 'pick',
        label: 'Pick…',
        icon: 'calendar' as const,
        run: () => {
          space.overlays.pickers.openPicker(
            {
              kind: 'date',
              label: 'Snooze until',
              allowClear: false,
              onpick: (day) => {
                if (day !== null) snooze(row, snoozeOnDay(core, day, iso()));
              },
            },
            anchor.isConnected ? anchor : null,
          );
        },
      },
    ];
    space.overlays.menus.openMenu(anchor, items, { label: 'Snooze' });
  };

  const openMenu = (row: ReminderRowView, index: number, anchor: HTMLElement) => {
    const items: MenuItem[] = [];
    if (phone && row.state === 'waiting')
      items.push({ id: 'accept', label: 'Accept reminder', run: () => void accept() });
    if (phone) items.push({ id: 'done', label: 'Done', icon: 'check', run: () => void handle(row, index) });
    items.push(
      {
        id: 'snooze',
        label: 'Snooze…',
        icon: 'clock',
        run: () => {
          openSnooze(row, anchor);
        },
      },
      { id: 'sep', label: '', separator: true },
      { id: 'remove', label: 'Remove', danger: true, run: () => void remove(row, index) },
    );
    space.overlays.menus.openMenu(anchor, items, { label: 'Reminder' });
  };

  return (
    <section ref={sectionRef} className="reminders-section" aria-labelledby={headingId}>
      <header className="reminders-head">
        <h2 id={headingId} className="when-heading">
          Reminders <span className="picker-hint">{rows.length}</span>
        </h2>
        <button
          ref={addRef}
          type="button"
          className="reminders-add"
          onClick={(event) => {
            addReminder(record.id, event.currentTarget);
          }}
        >
          <Icon name="bell" />
          Add reminder
        </button>
      </header>
      <ul className="reminder-rows">
        {rows.map((row, index) =>
          phone ? (
            <li key={row.key} className="reminder-row" data-state={row.state}>
              <button
                type="button"
                className="reminder-phone"
                data-row-focus=""
                aria-label={`${row.title} · ${row.text}. Actions`}
                onClick={(event) => {
                  openMenu(row, index, event.currentTarget);
                }}
              >
                <span className="reminder-bell" data-fired={row.state === 'fired' ? '' : undefined}>
                  <Icon name="bell" />
                </span>
                <span className="reminder-title">{row.title}</span>
                <span className="reminder-when">{row.text}</span>
              </button>
            </li>
          ) : (
            <li key={row.key} className="reminder-row" data-state={row.state}>
              <span className="reminder-bell" data-fired={row.state === 'fired' ? '' : undefined}>
                <Icon name="bell" />
              </span>
              <span className="reminder-title">{row.title}</span>
              <span className="reminder-when">{row.text}</span>
              {row.state === 'waiting' ? (
                <button type="button" className="tool" onClick={() => void accept()}>
                  Accept reminder
                </button>
              ) : null}
              <button type="button" className="tool" data-row-focus="" onClick={() => void handle(row, index)}>
                Done
              </button>
              <button
                type="button"
                className="tool"
                aria-label="More for this reminder"
                data-tooltip="More for this reminder"
                onClick={(event) => {
                  openMenu(row, index, event.currentTarget);
                }}
              >
                <Icon name="more" />
              </button>
            </li>
          ),
        )}
      </ul>
    </section>
  );
}
