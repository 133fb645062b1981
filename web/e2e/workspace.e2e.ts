// The workspace frame in Chromium against the built page: a first run lands
// on the Notes page with the rail and the folder sidebar, Back and Forward
// follow the history, an unknown address shows the not-found state without
// breaking anything, and the settings page opens from the rail and closes with
// Escape. Screenshots of both themes go to a temporary folder.

import path from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { builtPageSuite } from './browser.ts';

const suite = builtPageSuite('workspace');
const { shots } = suite;

const { openWorkspace } = suite;

const hashOf = (page: Page) => page.evaluate(() => location.hash);
const firstPane = (page: Page) => page.getByRole('region', { name: 'First document pane' });

describe('start-up', () => {
  test('a first run lands on the Notes page with the rail and the folder sidebar, in the light theme', async () => {
    const { page, errors } = await openWorkspace();
    expect(await hashOf(page)).toBe('#/notes');
    expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe('light');

    const rail = page.getByRole('navigation', { name: 'Application tools' });
    await rail.waitFor();
    for (const name of ['Hide sidebar', 'Switch colour theme', 'Settings', 'Lock']) {
      expect(await rail.getByRole('button', { name, exact: true }).count()).toBe(1);
    }
    expect(await rail.getByRole('link', { name: 'Notes' }).getAttribute('aria-current')).toBe('page');
    expect(await rail.getByRole('button', { name: 'Switch colour theme' }).getAttribute('data-tooltip')).toBe(
      'Use dark theme',
    );

    const sidebar = page.getByRole('navigation', { name: 'Folian navigation' });
    await sidebar.waitFor();
    expect(await page.getByTestId('vault-count').getAttribute('data-bodies')).toBe('0');
    // The foot speaks of documents only; the store's records and pages stay out of sight.
    expect(await page.getByTestId('vault-count').textContent()).toBe('0 documents');
    expect(await firstPane(page).getByRole('heading', { name: 'All documents' }).count()).toBe(1);
    expect(await firstPane(page).getByText('A safe place for your originals').count()).toBe(1);
    // The new vault's Notes tree has its root folder; the wiki's folders stay out of it.
    await sidebar.getByRole('button', { name: 'Folders' }).click();
    expect(await sidebar.getByRole('link', { name: /^Vault/ }).getAttribute('href')).toBe('#/notes/f/notes-inbox');
    expect(await sidebar.getByRole('link', { name: /^People/ }).count()).toBe(0);

    // The sidebar hides and comes back from the rail.
    await rail.getByRole('button', { name: 'Hide sidebar' }).click();
    await expect.poll(() => sidebar.count()).toBe(0);
    await rail.getByRole('button', { name: 'Show sidebar' }).click();
    await sidebar.waitFor();
    expect(errors).toEqual([]);
    await page.close();
  });

  test('#/ and #/inbox lead to the Notes page, replacing their entry', async () => {
    for (const start of ['#/', '#/inbox']) {
      const { page } = await openWorkspace(start);
      expect(await hashOf(page)).toBe('#/notes');
      // Replaced, not pushed: the entry is still the first of this window's history.
      expect(await page.evaluate(() => (history.state as { orvo?: number } | null)?.orvo)).toBe(0);
      await page.close();
    }
  });
});

describe('the rail', () => {
  test('each rail control’s tooltip opens beside the rail and covers no neighbouring control', async () => {
    const { page, errors } = await openWorkspace();
    const rail = page.getByRole('navigation', { name: 'Application tools' });
    const controls = rail.locator('.tool');
    const boxes = await controls.evaluateAll((elements) =>
      elements.map((element) => {
        const box = element.getBoundingClientRect();
        return { left: box.left, right: box.right, top: box.top, bottom: box.bottom };
      }),
    );
    expect(boxes.length).toBeGreaterThanOrEqual(5);
    const tooltip = page.getByRole('tooltip');
    for (let i = 0; i < boxes.length; i++) {
      const control = controls.nth(i);
      await control.hover();
      const text = await control.getAttribute('data-tooltip');
      await expect.poll(() => tooltip.textContent().catch(() => null)).toContain(text);
      const tip = await tooltip.boundingBox();
      if (tip === null) throw new Error('the tooltip has no box');
      const own = boxes[i];
      if (own === undefined) throw new Error('no box');
      // Beside its control: to its right, overlapping its height.
      expect(tip.x).toBeGreaterThanOrEqual(own.right);
      expect(tip.y).toBeLessThan(own.bottom);
      expect(tip.y + tip.height).toBeGreaterThan(own.top);
      const covered = boxes.filter(
        (box, j) =>
          j !== i &&
          tip.x < box.right &&
          tip.x + tip.width > box.left &&
          tip.y < box.bottom &&
          tip.y + tip.height > box.top,
      );
      expect(covered, `the tooltip of ${String(text)}`).toEqual([]);
      if (i === 0) await page.screenshot({ path: path.join(shots, 'rail-tooltip-light.png') });
    }
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe('a phone-sized window', () => {
  test('starts without the folder sidebar and opens it over the pane from the rail', async () => {
    const { page, errors } = await openWorkspace('', { width: 760, height: 720 });
    const sidebar = page.getByRole('navigation', { name: 'Folian navigation' });
    const toggle = page.getByRole('navigation', { name: 'Application tools' }).getByRole('button', {
      name: /^(Show|Hide) sidebar$/,
    });
    await expect.poll(() => sidebar.count()).toBe(0);
    expect(await toggle.getAttribute('aria-label')).toBe('Show sidebar');
    await toggle.click();
    await sidebar.waitFor();
    expect(await sidebar.evaluate((element) => getComputedStyle(element).position)).toBe('absolute');
    await page.screenshot({ path: path.join(shots, 'phone-sidebar.png') });
    // A press beside it closes it.
    await page.mouse.click(700, 400);
    await expect.poll(() => sidebar.count()).toBe(0);
    expect(errors).toEqual([]);
    await page.close();
  });

  test('picking a folder in the sidebar closes it over the result', async () => {
    const { page, errors } = await openWorkspace('', { width: 390, height: 720 });
    const sidebar = page.getByRole('navigation', { name: 'Folian navigation' });
    await page
      .getByRole('navigation', { name: 'Application tools' })
      .getByRole('button', { name: 'Show sidebar' })
      .click();
    await sidebar.getByRole('button', { name: 'Folders' }).click();
    await sidebar.getByRole('link', { name: /^Vault/ }).click();
    await expect.poll(() => hashOf(page)).toBe('#/notes/f/notes-inbox');
    await expect.poll(() => sidebar.count()).toBe(0);
    expect(await firstPane(page).getByRole('heading', { level: 1 }).textContent()).toBe('Vault');

    // The same through the folder's menu: "Open" leaves the library for the folder.
    await page.evaluate(() => {
      location.hash = '#/notes?library=all';
    });
    await expect.poll(() => firstPane(page).getByRole('heading', { level: 1 }).textContent()).toBe('All documents');
    await page
      .getByRole('navigation', { name: 'Application tools' })
      .getByRole('button', { name: 'Show sidebar' })
      .click();
    await sidebar.getByRole('button', { name: 'Folders' }).click();
    await sidebar.getByRole('button', { name: 'Actions for folder Vault' }).click();
    await page.getByRole('menuitem', { name: 'Open' }).click();
    await expect.poll(() => hashOf(page)).toBe('#/notes/f/notes-inbox');
    await expect.poll(() => sidebar.count()).toBe(0);
    for (const theme of ['light', 'dark']) {
      await page.evaluate((name) => {
        document.documentElement.dataset.theme = name;
      }, theme);
      await page.screenshot({ path: path.join(shots, `phone-folder-${theme}.png`) });
    }
    expect(errors).toEqual([]);
    await page.close();
  });

  test('a window narrowed to phone size keeps a shown sidebar open, over the pane', async () => {
    const { page } = await openWorkspace();
    const sidebar = page.getByRole('navigation', { name: 'Folian navigation' });
    await sidebar.waitFor();
    expect(await sidebar.evaluate((element) => element.getBoundingClientRect().width)).toBe(280);
    await page.setViewportSize({ width: 760, height: 720 });
    await expect.poll(() => sidebar.evaluate((element) => getComputedStyle(element).position)).toBe('absolute');
    await page.setViewportSize({ width: 1200, height: 760 });
    await expect.poll(() => sidebar.evaluate((element) => getComputedStyle(element).position)).toBe('static');
    expect(await sidebar.evaluate((element) => element.getBoundingClientRect().width)).toBe(280);
    await page.close();
  });
});

describe('routes', () => {
  test('Back and Forward follow the history across two routes', async () => {
    const { page, errors } = await openWorkspace();
    const sidebar = page.getByRole('navigation', { name: 'Folian navigation' });
    await sidebar.getByRole('button', { name: 'Folders' }).click();
    await sidebar.getByRole('link', { name: /^Vault/ }).click();
    await expect.poll(() => hashOf(page)).toBe('#/notes/f/notes-inbox');
    await firstPane(page).getByRole('heading', { name: 'Vault' }).waitFor();

    await page.evaluate(() => {
      location.hash = '#/money';
    });
    await firstPane(page).getByRole('heading', { name: 'Money' }).waitFor();
    expect(await firstPane(page).getByText('Nothing here yet').count()).toBe(1);
    expect(await page.locator('.pane-scroll').getAttribute('data-view')).toBe('money');
    // The folder sidebar belongs to the Notes page.
    expect(await page.getByRole('navigation', { name: 'Folian navigation' }).count()).toBe(0);

    await page.goBack();
    await expect.poll(() => hashOf(page)).toBe('#/notes/f/notes-inbox');
    await firstPane(page).getByRole('heading', { name: 'Vault' }).waitFor();
    await page.goBack();
    await expect.poll(() => hashOf(page)).toBe('#/notes');
    await firstPane(page).getByRole('heading', { name: 'All documents' }).waitFor();
    await page.goForward();
    await expect.poll(() => hashOf(page)).toBe('#/notes/f/notes-inbox');
    await page.goForward();
    await expect.poll(() => hashOf(page)).toBe('#/money');
    await firstPane(page).getByRole('heading', { name: 'Money' }).waitFor();
    expect(errors).toEqual([]);
    await page.close();
  });

  test('an unknown address shows the not-found state and the workspace stays usable', async () => {
    const { page, errors } = await openWorkspace('#/nowhere/at/all');
    await firstPane(page).getByRole('heading', { name: 'Page not found' }).waitFor();
    expect(await page.locator('.pane-scroll').getAttribute('data-view')).toBe('notfound');

    await firstPane(page).getByRole('link', { name: 'Go to Notes' }).click();
    await expect.poll(() => hashOf(page)).toBe('#/notes');
    await firstPane(page).getByRole('heading', { name: 'All documents' }).waitFor();

    // A redirecting address is replaced by its target rather than shown.
    await page.evaluate(() => {
      location.hash = '#/plan';
    });
    await expect.poll(() => hashOf(page)).toMatch(/^#\/calendar\/week\/\d{4}-\d{2}-\d{2}$/);
    await firstPane(page).getByRole('heading', { name: 'Calendar' }).waitFor();
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe('addresses', () => {
  test.each([
    ['#/notes/f/nope', 'Page not found'],
    ['#/notes/f/notes-inbox', 'Vault'],
  ])('%s shows “%s”', async (hash, heading) => {
    const { page, errors } = await openWorkspace(hash);
    await firstPane(page).getByRole('heading', { level: 1, name: heading }).waitFor();
    expect(await firstPane(page).getByRole('heading', { level: 1 }).count()).toBe(1);
    expect(errors).toEqual([]);
    await page.close();
  });

  test('#/settings opens Settings with its rail entry current; Back returns to where the owner was, no further', async () => {
    const { page, errors } = await openWorkspace();
    const settings = page.getByRole('region', { name: 'Settings' });
    // Followed as a link, and loaded as the window's first address.
    await page.evaluate(() => {
      location.hash = '#/settings';
    });
    await settings.waitFor();
    await page.reload();
    await settings.waitFor();
    const rail = page.getByRole('navigation', { name: 'Application tools' });
    expect(await rail.getByRole('button', { name: 'Settings' }).getAttribute('aria-current')).toBe('page');
    expect(await rail.getByRole('link', { name: 'Notes' }).getAttribute('aria-current')).toBeNull();
    // Leaving Settings opened at their own address leads to the Notes page.
    await settings.getByRole('button', { name: 'Back to Folian' }).click();
    await expect.poll(() => hashOf(page)).toBe('#/notes');
    await expect.poll(() => settings.count()).toBe(0);
    expect(await rail.getByRole('link', { name: 'Notes' }).getAttribute('aria-current')).toBe('page');

    // From a folder: the webview's Back and the page's own button both land on the folder.
    await page.getByRole('navigation', { name: 'Folian navigation' }).getByRole('button', { name: 'Folders' }).click();
    await page.getByRole('link', { name: /^Vault/ }).click();
    await expect.poll(() => hashOf(page)).toBe('#/notes/f/notes-inbox');
    for (const leave of ['webview', 'page'] as const) {
      await rail.getByRole('button', { name: 'Settings' }).click();
      await settings.waitFor();
      expect(await hashOf(page)).toBe('#/settings');
      if (leave === 'webview') await page.goBack();
      else await settings.getByRole('button', { name: 'Back to Folian' }).click();
      await expect.poll(() => hashOf(page)).toBe('#/notes/f/notes-inbox');
      await expect.poll(() => settings.count()).toBe(0);
      await firstPane(page).getByRole('heading', { level: 1, name: 'Vault' }).waitFor();
    }
    expect(errors).toEqual([]);
    await page.close();
  });
});

describe('settings', () => {
  test('the settings page opens from the rail, hides the work area, and Escape closes it with focus back', async () => {
    const { page } = await openWorkspace();
    const settingsButton = page
      .getByRole('navigation', { name: 'Application tools' })
      .getByRole('button', { name: 'Settings' });
    await settingsButton.focus();
    await page.keyboard.press('Enter');
    const settings = page.getByRole('region', { name: 'Settings' });
    await settings.waitFor();
    expect(await page.getByRole('main', { name: 'Your space' }).count()).toBe(0);
    expect(await page.locator('.settings-drag-bar').count()).toBe(1);
    // Focus moves into the page.
    expect(await page.evaluate(() => document.activeElement?.textContent)).toContain('Back to Folian');

    await page.keyboard.press('Escape');
    await expect.poll(() => settings.count()).toBe(0);
    await page.getByRole('main', { name: 'Your space' }).waitFor();
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Settings');

    // Its back button closes it too, and a route change closes it.
    await settingsButton.click();
    await settings.waitFor();
    await page.getByRole('button', { name: 'Back to Folian' }).click();
    await expect.poll(() => settings.count()).toBe(0);
    await settingsButton.click();
    await settings.waitFor();
    await page.evaluate(() => {
      location.hash = '#/notes?library=all';
    });
    await expect.poll(() => settings.count()).toBe(0);
    await page.close();
  });

  test('the theme switches from the rail, is kept in the vault, and both themes are photographed', async () => {
    const { page } = await openWorkspace();
    await page.screenshot({ path: path.join(shots, 'workspace-light.png') });
    await page.getByRole('button', { name: 'Switch colour theme' }).click();
    await expect.poll(() => page.evaluate(() => document.documentElement.dataset.theme)).toBe('dark');
    // Away from the rail, so no tooltip covers it.
    await page.mouse.move(700, 400);
    await expect.poll(() => page.getByRole('tooltip').count()).toBe(0);
    await page.screenshot({ path: path.join(shots, 'workspace-dark.png') });
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.getByRole('region', { name: 'Settings' }).waitFor();
    await page.mouse.move(700, 400);
    await expect.poll(() => page.getByRole('tooltip').count()).toBe(0);
    await page.screenshot({ path: path.join(shots, 'settings-dark.png') });

    // The stored theme comes back with the vault after a reload, on the settings page it was on.
    await page.reload();
    await page.getByRole('region', { name: 'Settings' }).waitFor();
    await expect.poll(() => page.evaluate(() => document.documentElement.dataset.theme)).toBe('dark');
    await page.close();
  });
});

describe('keys', () => {
  test('F6 and Shift+F6 walk the regions with a visible focus ring; Ctrl+\\ and Ctrl+, reach the sidebar and settings', async () => {
    const { page, errors } = await openWorkspace();
    const region = () =>
      page.evaluate(() => document.activeElement?.closest('[data-region]')?.getAttribute('data-region'));
    await page.keyboard.press('F6');
    expect(await region()).toBe('rail');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe('Hide sidebar');
    expect(
      await page.evaluate(() => {
        const focused = document.activeElement;
        return focused === null ? 'none' : getComputedStyle(focused).outlineStyle;
      }),
    ).not.toBe('none');
    await page.keyboard.press('F6');
    expect(await region()).toBe('folders');
    await page.keyboard.press('F6');
    expect(await region()).toBe('pane-1');
    await page.keyboard.press('F6');
    expect(await region()).toBe('rail');
    await page.keyboard.press('Shift+F6');
    expect(await region()).toBe('pane-1');

    // The left sidebar toggles, and a hidden region is skipped.
    const sidebar = page.getByRole('navigation', { name: 'Folian navigation' });
    await page.keyboard.press('Control+Backslash');
    await expect.poll(() => sidebar.count()).toBe(0);
    await page.keyboard.press('Shift+F6');
    expect(await region()).toBe('rail');
    await page.keyboard.press('Control+Backslash');
    await sidebar.waitFor();

    // Settings open with Ctrl+, and Escape gives the focus back where it was.
    await page.keyboard.press('Control+Comma');
    await page.getByRole('region', { name: 'Settings' }).waitFor();
    await page.keyboard.press('F6');
    expect(await region()).toBe('rail');
    await page.keyboard.press('Shift+F6');
    expect(await region()).toBe('settings');
    await page.keyboard.press('Escape');
    await expect.poll(() => page.getByRole('region', { name: 'Settings' }).count()).toBe(0);

    // Ctrl+Alt+A opens all documents and puts the focus in the first pane.
    await page.evaluate(() => {
      location.hash = '#/money';
    });
    await firstPane(page).getByRole('heading', { name: 'Money' }).waitFor();
    await page.keyboard.press('Control+Alt+A');
    await expect.poll(() => hashOf(page)).toBe('#/notes?library=all');
    await expect.poll(region).toBe('pane-1');
    expect(errors).toEqual([]);
    await page.close();
  });
});
