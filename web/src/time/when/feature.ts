// The When picker and the reminder popovers: no page of their own. The
// service binds the open workspace so that rows, cards, menus and the
// palette can open the popovers by a record's id; the feature adds "Add
// reminder…" to the pages of people, organisations, places, projects and
// invoices, the palette command for them, and their "Reminders" section.

import type { CoreClient } from '../../core/client.ts';
import type { Feature, RegistryRecord } from '../../shell/registry.ts';
import { iso } from '../appClock.ts';
import { bindWhen } from './binding.ts';
import { addReminder } from './reminderPopover.ts';
import { reminderRows } from './reminderModel.ts';

/** The record kinds whose pages offer "Add reminder…" and list their reminders. */
export const REMINDER_PAGE_TYPES = ['person', 'org', 'place', 'project', 'invoice'] as const;

function offersReminders(record: RegistryRecord | null | undefined): record is RegistryRecord {
  return record != null && (REMINDER_PAGE_TYPES as readonly string[]).includes(record.type);
}

/** What the palette knows of where the owner is: the record of the current page, if any. */
interface PaletteContext {
  record?: RegistryRecord | null;
}

function hasUnhandled(core: CoreClient | undefined, record: RegistryRecord): boolean {
  return core !== undefined && reminderRows(core, record.id, iso()).length > 0;
}

export const whenFeature: Feature = {
  id: 'when',
  name: 'When',
  icon: 'calendar',
  register(registry, host) {
    registry.service('when', (service) => {
      bindWhen({
        core: service.core,
        dispatch: (op, args, options) => service.dispatch(op, args, options),
        pickers: service.pickers,
        now: () => service.now(),
      });
      return () => {
        bindWhen(null);
      };
    });
    registry.command({
      id: 'reminder.add',
      label: 'Add reminder…',
      group: 'Commands',
      icon: 'bell',
      keywords: ['remind', 'reminder', 'later'],
      when: (context) => offersReminders((context as PaletteContext | undefined)?.record),
      run: (context) => {
        const record = (context as PaletteContext | undefined)?.record;
        if (offersReminders(record)) addReminder(record.id);
      },
    });
    for (const type of REMINDER_PAGE_TYPES) {
      registry.actions(type, (record) => [
        {
          id: 'add-reminder',
          label: 'Add reminder…',
          icon: 'bell',
          run: () => {
            addReminder(record.id);
          },
        },
      ]);
      registry.section(type, {
        key: 'reminders',
        order: 5,
        label: 'Reminders',
        load: () => import('./RemindersSection.tsx'),
        when: (record) => hasUnhandled(host?.core, record),
      });
    }
  },
};
