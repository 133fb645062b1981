// Reminders: the scheduler that fires due reminders while the vault is open,
// announcing each with a system notification and a banner. No page of its own.

import type { Feature, ServiceHost } from '../../shell/registry.ts';
import type { Announcement } from '../../core/reminders.ts';
import { pushBanner } from './banners.ts';
import { bindBanners, mountBanners, notify } from './notify.ts';
import { browserSchedulerPage, ReminderScheduler } from './scheduler.ts';

/** Shows an announcement's banner once the banner host is mounted. */
function showBanner(a: Announcement): void {
  void mountBanners().then(() => pushBanner({ todo: a.id, key: a.key, title: a.title, meta: a.meta }));
}

/** Starts the window's scheduler; answers its stop. */
export function startReminders(host: ServiceHost): () => void {
  bindBanners({
    core: host.core,
    dispatch: (op, args) => host.dispatch(op, args),
    menus: host.menus,
    layers: host.layers,
    doc: host.win.document,
    go: (hash) => {
      host.go(hash);
    },
    now: () => host.now(),
    onVaultChange: (listener) => host.onVaultChange(listener),
  });
  const scheduler = new ReminderScheduler({
    core: host.core,
    clock: () => host.now(),
    realNow: () => Date.now(),
    page: browserSchedulerPage(host.win),
    fire: async (id, key, at) => {
      const outcome = { failed: false };
      const result = await host.dispatch(
        'reminder.fire',
        { id, key, at },
        {
          rule: true,
          quiet: true,
          onError: () => {
            outcome.failed = true;
          },
        },
      );
      return !outcome.failed && result !== undefined;
    },
    locked: () => host.locked(),
    notify: (a) => {
      notify(a.notification, {
        tag: `${a.id}#${a.key}`,
        onClick: () => {
          host.go(a.route);
        },
      });
    },
    banner: showBanner,
  });
  scheduler.start();
  return () => {
    scheduler.close();
    bindBanners(null);
  };
}

export const remindersFeature: Feature = {
  id: 'reminders',
  name: 'Reminders',
  icon: 'bell',
  register(registry) {
    registry.service('reminders', startReminders);
  },
};
