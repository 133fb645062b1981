// System notifications through the platform's Notifications API, and the way
// into the banners. The reminder flow never asks for permission: it only uses
// a permission already granted (the desktop host grants it to the app).

import { pushBanner } from './banners.ts';
import type { BannerContext } from './bannerContext.ts';

export type Permission = NotificationPermission | 'unsupported';

export interface NotifyOptions {
  body?: string;
  tag?: string;
  onClick?: () => void;
}

function api(): typeof Notification | undefined {
  return typeof Notification === 'function' ? Notification : undefined;
}

/**
 * Shows a system notification; answers false, without an error, when the API
 * is missing, permission is not granted, or showing fails. A click focuses
 * the window, runs `onClick` and closes the notification.
 */
export function notify(title: string, options: NotifyOptions = {}): boolean {
  const platform = api();
  if (platform?.permission !== 'granted') return false;
  try {
    const shown = new platform(title, {
      ...(options.body === undefined ? {} : { body: options.body }),
      ...(options.tag === undefined ? {} : { tag: options.tag }),
    });
    shown.onclick = () => {
      try {
        window.focus();
      } finally {
        options.onClick?.();
        shown.close();
      }
    };
    return true;
  } catch {
    return false;
  }
}

export function notificationPermission(): Permission {
  return api()?.permission ?? 'unsupported';
}

export async function requestNotificationPermission(): Promise<Permission> {
  const platform = api();
  if (platform === undefined) return 'unsupported';
  try {
    return await platform.requestPermission();
  } catch {
    return 'unsupported';
  }
}

/** The todo page's address of a record: `#/todos/` and the id without its kind. */
export function todoRoute(id: string): string {
  return `#/todos/${id.slice(id.indexOf(':') + 1)}`;
}

let context: BannerContext | null = null;
let mounting: Promise<void> | null = null;

/** What the banner host acts through; the reminders' start sets it once the vault is open. */
export function bindBanners(next: BannerContext | null): void {
  context = next;
}

/** Navigates to the todo's page. */
export function openTodo(id: string): void {
  context?.go(todoRoute(id));
}

/** Mounts the banner host once; later calls wait for the same mounting. A failed load is tried again next time. */
export function mountBanners(): Promise<void> {
  const ctx = context;
  if (ctx === null) return Promise.resolve();
  mounting ??= import('./BannerHost.tsx')
    .then((module) => {
      module.mountBannerHost(ctx);
    })
    .catch(() => {
      mounting = null;
    });
  return mounting;
}

/** Pushes a reminder's banner, loading the banner host first. */
export async function showReminderBanner(todo: string, key: string, title: string, meta: string): Promise<void> {
  await mountBanners();
  pushBanner({ todo, key, title, meta });
}

/** Pushes the test banner: "Test reminder", the label, and what the test shows. */
export async function showTestBanner(label: string, both: boolean): Promise<void> {
  await mountBanners();
  pushBanner({
    title: 'Test reminder',
    meta: `${label} · ${both ? 'banner and notification' : 'in-page banner'}`,
    test: true,
  });
}
