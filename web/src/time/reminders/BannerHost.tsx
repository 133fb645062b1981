// The reminder banners: a region at the top right under the top bar (the
// whole width on a phone), newest last. A banner for a record offers Done,
// Snooze… and Open (Alt+D and Alt+H act on the newest one); hovering or
// focusing a banner holds its timer; while banners show they are the lowest
// overlay layer, so Escape dismisses the newest when nothing above is open;
// and a banner goes as soon as its record or reminder changes anywhere.

import { useEffect, useSyncExternalStore } from 'react';
import { createRoot } from 'react-dom/client';
import { pauseWhileHeld } from '../../ui/dismissTimers.ts';
import { Icon } from '../../ui/Icon.tsx';
import type { BannerContext } from './bannerContext.ts';
import { banners as defaultStore, type Banner, type BannerStore } from './banners.ts';
import './banners.css';

interface Props {
  ctx: BannerContext;
  store?: BannerStore;
}

/** The newest banner that belongs to a record. */
function newestOfRecord(list: readonly Banner[]): Banner | undefined {
  return [...list].reverse().find((b) => b.todo !== undefined);
}

/** Done: dismisses the banner, then completes the todo, or marks the reminder handled. */
function done(ctx: BannerContext, store: BannerStore, banner: Banner): void {
  store.dismiss(banner.id);
  if (banner.todo === undefined || banner.key === undefined) return;
  const now = ctx.now();
  const answer = ctx.core.reminderAnnouncement(banner.todo, banner.key, now);
  const task = answer.ok && answer.value?.task === true;
  void ctx.dispatch(
    task ? 'todo.toggle' : 'reminder.handle',
    task ? { id: banner.todo, at: now } : { id: banner.todo, key: banner.key, at: now },
  );
}

/** Snooze…: holds the banner and opens the snooze choices at `anchor`. */
function openSnooze(ctx: BannerContext, store: BannerStore, banner: Banner, anchor: HTMLElement): void {
  const { todo: id, key } = banner;
  if (id === undefined || key === undefined) return;
  store.pause(banner.id);
  const choices = ctx.core.snoozeChoices();
  if (!choices.ok) return;
  ctx.menus.openMenu(
    anchor,
    choices.value.map((choice) => ({
      id: choice.key,
      label: choice.label,
      icon: 'clock' as const,
      run: () => {
        store.dismiss(banner.id);
        const until = ctx.core.snoozeUntil(choice.key, ctx.now());
        if (until.ok) void ctx.dispatch('reminder.snooze', { id, key, until: until.value });
      },
    })),
    { label: 'Snooze' },
  );
}

function open(ctx: BannerContext, store: BannerStore, banner: Banner): void {
  store.dismiss(banner.id);
  if (banner.todo === undefined || banner.key === undefined) return;
  const answer = ctx.core.reminderAnnouncement(banner.todo, banner.key, ctx.now());
  if (answer.ok && answer.value !== null) ctx.go(answer.value.route);
}

/** Alt+D and Alt+H by physical key, without Ctrl, Meta or Shift. */
function shortcutOf(event: KeyboardEvent): 'done' | 'snooze' | null {
  if (!event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return null;
  if (event.code === 'KeyD') return 'done';
  if (event.code === 'KeyH') return 'snooze';
  return null;
}

export function BannerHost({ ctx, store = defaultStore }: Props) {
  const list = useSyncExternalStore(store.subscribe, store.list);

  // The lowest overlay layer while any banner shows: Escape dismisses the newest.
  useEffect(() => {
    const newest = list.at(-1);
    if (newest === undefined) return undefined;
    return ctx.layers.register('banner', () => {
      store.dismiss(newest.id);
    });
  }, [ctx, store, list]);

  // Alt+D and Alt+H, caught before every other key handler.
  useEffect(() => {
    const win = ctx.doc.defaultView;
    if (win === null) return undefined;
    const onKey = (event: KeyboardEvent) => {
      const action = shortcutOf(event);
      if (action === null) return;
      const target = newestOfRecord(store.list());
      if (target === undefined) return;
      event.preventDefault();
      event.stopPropagation();
      if (action === 'done') {
        done(ctx, store, target);
        return;
      }
      const button = ctx.doc.querySelector<HTMLElement>(`[data-banner="${String(target.id)}"] .banner-snooze`);
      if (button !== null) openSnooze(ctx, store, target, button);
    };
    win.addEventListener('keydown', onKey, true);
    return () => {
      win.removeEventListener('keydown', onKey, true);
    };
  }, [ctx, store]);

  // A banner goes when its record, its todo, its start or its reminder changes.
  useEffect(() => {
    const signatures = new Map<number, string>();
    const watch = () => {
      const now = ctx.now();
      for (const banner of store.list()) {
        if (banner.todo === undefined || banner.key === undefined) continue;
        const answer = ctx.core.reminderAnnouncement(banner.todo, banner.key, now);
        if (!answer.ok) continue;
        const signature = answer.value?.signature;
        const first = signatures.get(banner.id);
        if (signature === undefined || (first !== undefined && first !== signature)) store.dismiss(banner.id);
        else if (first === undefined) signatures.set(banner.id, signature);
      }
    };
    watch();
    const stopStore = store.subscribe(watch);
    const stopVault = ctx.onVaultChange(watch);
    return () => {
      stopStore();
      stopVault();
    };
  }, [ctx, store]);

  return (
    <div className="banner-region" role="region" aria-label="Reminders">
      {list.map((banner) => {
        return (
          <div
            key={banner.id}
            className="banner"
            role="alert"
            data-banner={banner.id}
            {...pauseWhileHeld(store, banner.id)}
          >
            <span className="banner-icon">
              <Icon name="bell" />
            </span>
            <div className="banner-body">
              <span className="banner-title">{banner.title}</span>
              <span className="banner-meta">{banner.meta}</span>
              {banner.todo === undefined ? null : (
                <div className="banner-actions">
                  <button
                    type="button"
                    aria-keyshortcuts="Alt+D"
                    onClick={() => {
                      done(ctx, store, banner);
                    }}
                  >
                    Done
                  </button>
                  <button
                    type="button"
                    className="banner-snooze"
                    aria-haspopup="menu"
                    aria-keyshortcuts="Alt+H"
                    onClick={(event) => {
                      openSnooze(ctx, store, banner, event.currentTarget);
                    }}
                  >
                    Snooze…
                  </button>
                  <button
                    type="button"
                    onClick={() => {
                      open(ctx, store, banner);
                    }}
                  >
                    Open
                  </button>
                </div>
              )}
            </div>
            <button
              type="button"
              className="banner-dismiss"
              aria-label="Dismiss"
              onClick={() => {
                store.dismiss(banner.id);
              }}
            >
              <Icon name="close" />
            </button>
          </div>
        );
      })}
    </div>
  );
}

/** Mounts the host in a container of its own at the end of the page's body. */
export function mountBannerHost(ctx: BannerContext): void {
  const container = ctx.doc.createElement('div');
  container.className = 'banner-host';
  ctx.doc.body.append(container);
  createRoot(container).render(<BannerHost ctx={ctx} />);
}
