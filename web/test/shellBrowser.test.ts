// @vitest-environment jsdom
// The router bound to a real page's history and location.

import { afterEach, expect, test } from 'vitest';
import { browserHistoryHost, editableFocused } from '../src/shell/browser.ts';
import { Router } from '../src/shell/router.ts';

/** Resolves once the page has reported `count` more history events. */
function events(count: number): Promise<void> {
  return new Promise((resolve) => {
    let left = count;
    const heard = () => {
      left -= 1;
      if (left > 0) return;
      window.removeEventListener('popstate', heard);
      window.removeEventListener('hashchange', heard);
      resolve();
    };
    window.addEventListener('popstate', heard);
    window.addEventListener('hashchange', heard);
  });
}

let stop: () => void = () => undefined;
afterEach(() => {
  stop();
  document.body.replaceChildren();
});

test('entries carry the index, and Back arrives through the page’s history events', async () => {
  window.history.replaceState(null, '', '#/notes');
  const router = new Router({ host: browserHistoryHost(window), today: '2025-02-13', phone: false });
  stop = router.start();
  expect(window.history.state).toStrictEqual({ orvo: 0 });

  router.go('#/todos/all');
  expect(window.location.hash).toBe('#/todos');
  expect(window.history.state).toStrictEqual({ orvo: 1 });
  router.go('#/notes/čaj');
  expect(window.location.hash).toBe(router.state.hash);

  const popped = events(2);
  router.back();
  await popped;
  expect(router.state).toMatchObject({ hash: '#/todos', canBack: true, canForward: true });

  const followed = events(1);
  window.location.hash = '#/money';
  await followed;
  expect(router.state).toMatchObject({ hash: '#/money', canBack: true, canForward: false });
  expect(window.history.state).toStrictEqual({ orvo: 2 });
});

test('focus in a field that takes text vetoes a reload; a button or a read-only field does not', () => {
  const cases: [string, boolean][] = [
    ['<input type="text">', true],
    ['<input type="search">', true],
    ['<textarea></textarea>', true],
    ['<textarea readonly></textarea>', false],
    ['<input type="checkbox">', false],
    ['<button>Go</button>', false],
  ];
  for (const [html, editable] of cases) {
    document.body.innerHTML = html;
    const el = document.body.firstElementChild;
    if (!(el instanceof HTMLElement)) throw new Error(html);
    el.focus();
    expect(editableFocused(document), html).toBe(editable);
  }
});
