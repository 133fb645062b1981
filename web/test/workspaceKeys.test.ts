// @vitest-environment jsdom
// The workspace keyboard: key names, shortcuts, the document-level dispatcher
// and F6 between the app's regions.

import { afterEach, describe, expect, test, vi } from 'vitest';
import {
  actionForCombo,
  comboOfEvent,
  comboOfShortcut,
  createShortcutHandler,
  deepActiveElement,
  focusRegion,
  focusRegionByName,
  isTextInput,
  shortcutLabel,
  WORKSPACE_ACTIONS,
  type KeyPress,
  type ShortcutDeps,
  type WorkspaceActionId,
} from '../src/shell/workspaceKeys.ts';

// Listeners added by a test, removed after it even when it fails part-way.
let listeners = new AbortController();

afterEach(() => {
  listeners.abort();
  listeners = new AbortController();
  document.body.replaceChildren();
});

function keyPress(init: Partial<KeyPress>): KeyPress {
  return { key: '', code: '', ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...init };
}

describe('comboOfEvent', () => {
  test.each<[string, Partial<KeyPress>, boolean, string]>([
    ['Ctrl is Mod off a Mac', { key: 'k', code: 'KeyK', ctrlKey: true }, false, 'mod+k'],
    ['Ctrl is no modifier on a Mac', { key: 'k', code: 'KeyK', ctrlKey: true }, true, 'k'],
    ['Command is Mod on a Mac', { key: 'k', code: 'KeyK', metaKey: true }, true, 'mod+k'],
    ['Meta is no modifier off a Mac', { key: 'k', code: 'KeyK', metaKey: true }, false, 'k'],
    ['Shift with a letter', { key: 'Z', code: 'KeyZ', ctrlKey: true, shiftKey: true }, false, 'mod+shift+z'],
    [
      'all modifiers in order',
      { key: 'F', code: 'KeyF', ctrlKey: true, altKey: true, shiftKey: true },
      false,
      'mod+alt+shift+f',
    ],
    ['Shift+1 is the character alone', { key: '!', code: 'Digit1', shiftKey: true }, false, '!'],
    ['Shift with a digit', { key: '1', code: 'Digit1', shiftKey: true }, false, 'shift+1'],
    ['question mark without Shift', { key: '?', code: 'Slash', shiftKey: true }, false, '?'],
    ['Shift with a non-ASCII letter', { key: 'Ä', code: 'Quote', shiftKey: true }, false, 'shift+ä'],
    ['space', { key: ' ', code: 'Space' }, false, 'space'],
    ['named keys in lower case', { key: 'F6', code: 'F6', shiftKey: true }, false, 'shift+f6'],
    ['Tab keeps Shift', { key: 'Tab', code: 'Tab', ctrlKey: true, shiftKey: true }, false, 'mod+shift+tab'],
    ['Ctrl+Backslash by its physical key', { key: '\\', code: 'Backslash', ctrlKey: true }, false, 'mod+backslash'],
    [
      'Shift changes the character, not the name',
      { key: '|', code: 'Backslash', ctrlKey: true, shiftKey: true },
      false,
      'mod+shift+backslash',
    ],
    [
      'Option changes the character, not the name',
      { key: '«', code: 'Backslash', metaKey: true, altKey: true },
      true,
      'mod+alt+backslash',
    ],
    ['Alt+Comma', { key: '≤', code: 'Comma', altKey: true }, true, 'alt+comma'],
    ['Option with a letter on a Mac', { key: 'å', code: 'KeyA', metaKey: true, altKey: true }, true, 'mod+alt+a'],
    ['Alt with a letter elsewhere', { key: 'a', code: 'KeyA', ctrlKey: true, altKey: true }, false, 'mod+alt+a'],
    ['Mod+Slash with Shift', { key: '?', code: 'Slash', ctrlKey: true, shiftKey: true }, false, 'mod+shift+slash'],
    ['punctuation alone keeps its character', { key: ',', code: 'Comma' }, false, ','],
    ['a moved key is named by its character', { key: ',', code: 'KeyM', ctrlKey: true }, false, 'mod+,'],
  ])('%s', (_name, init, mac, combo) => {
    expect(comboOfEvent(keyPress(init), mac)).toBe(combo);
  });
});

describe('written shortcuts', () => {
  test.each([
    ['Mod-Shift-z', 'mod+shift+z'],
    ['shift-mod-Z', 'mod+shift+z'],
    ['Alt-Shift-Mod-f', 'mod+alt+shift+f'],
    ['Mod-\\', 'mod+backslash'],
    ['Mod-Alt-\\', 'mod+alt+backslash'],
    ['Mod-,', 'mod+comma'],
    ['Mod-.', 'mod+period'],
    ['Mod-`', 'mod+backquote'],
    ['Mod-Tab', 'mod+tab'],
    ['Shift-F6', 'shift+f6'],
    ['F1', 'f1'],
  ])('%s is the combo %s', (shortcut, combo) => {
    expect(comboOfShortcut(shortcut)).toBe(combo);
  });

  test('an unknown modifier is refused', () => {
    expect(() => comboOfShortcut('Ctrl-k')).toThrow(/Ctrl-k/);
  });

  test.each<[string | undefined, boolean, string]>([
    ['Mod-Shift-\\', false, 'Ctrl + Shift + \\'],
    ['Mod-Shift-\\', true, '⌘ + Shift + \\'],
    ['Mod-Alt-a', false, 'Ctrl + Alt + A'],
    ['Mod-Alt-a', true, '⌘ + ⌥ + A'],
    ['Mod-,', false, 'Ctrl + ,'],
    ['Shift-F6', true, 'Shift + F6'],
    ['F1', false, 'F1'],
    [undefined, true, '—'],
  ])('%s shows as %s (Mac %s)', (shortcut, mac, label) => {
    expect(shortcutLabel(shortcut, mac)).toBe(label);
  });
});

describe('actionForCombo', () => {
  test('every shortcut and alias in the table leads back to its own action', () => {
    const ids = WORKSPACE_ACTIONS.map((action) => action.id);
    expect(new Set(ids).size).toBe(ids.length);
    for (const action of WORKSPACE_ACTIONS) {
      for (const shortcut of [action.key, ...(action.aliases ?? [])]) {
        if (shortcut !== undefined) expect(actionForCombo(comboOfShortcut(shortcut))).toBe(action);
      }
    }
  });

  test.each<[string, Partial<KeyPress>, boolean, WorkspaceActionId | undefined]>([
    ['Ctrl+,', { key: ',', code: 'Comma', ctrlKey: true }, false, 'settings'],
    ['⌘+,', { key: ',', code: 'Comma', metaKey: true }, true, 'settings'],
    ['Ctrl+Shift+\\', { key: '|', code: 'Backslash', ctrlKey: true, shiftKey: true }, false, 'split'],
    ['⌘+⌥+\\', { key: '«', code: 'Backslash', metaKey: true, altKey: true }, true, 'details'],
    ['Ctrl+Shift+N', { key: 'N', code: 'KeyN', ctrlKey: true, shiftKey: true }, false, 'new-note'],
    ['Ctrl+Y', { key: 'y', code: 'KeyY', ctrlKey: true }, false, 'redo'],
    ['Ctrl+Shift+Tab', { key: 'Tab', code: 'Tab', ctrlKey: true, shiftKey: true }, false, 'previous-tab'],
    ['Ctrl+2', { key: '2', code: 'Digit2', ctrlKey: true }, false, 'pane-2'],
    ['Shift+F6', { key: 'F6', code: 'F6', shiftKey: true }, false, 'region-previous'],
    ['F1', { key: 'F1', code: 'F1' }, true, 'help'],
    ['Ctrl+Z on a Mac', { key: 'z', code: 'KeyZ', ctrlKey: true }, true, undefined],
    ['Z', { key: 'z', code: 'KeyZ' }, false, undefined],
  ])('%s runs %s', (_name, init, mac, id) => {
    expect(actionForCombo(comboOfEvent(keyPress(init), mac))?.id).toBe(id);
  });
});

describe('isTextInput', () => {
  test.each([
    ['<input>', true],
    ['<input type="search">', true],
    ['<input type="number">', true],
    ['<input type="password">', true],
    ['<textarea></textarea>', true],
    ['<select><option>a</option></select>', true],
    ['<div contenteditable="true"></div>', true],
    ['<input type="checkbox">', false],
    ['<input type="radio">', false],
    ['<input type="button">', false],
    ['<input type="submit">', false],
    ['<input type="range">', false],
    ['<input type="color">', false],
    ['<button>Go</button>', false],
    ['<div tabindex="0"></div>', false],
    ['<div contenteditable="false"></div>', false],
  ])('%s → %s', (html, expected) => {
    document.body.innerHTML = html;
    expect(isTextInput(document.body.firstElementChild)).toBe(expected);
  });

  test('text inside editable content counts; content turned off inside it does not', () => {
    document.body.innerHTML = '<div contenteditable><p id="on">a</p><p id="off" contenteditable="false">b</p></div>';
    expect(isTextInput(document.getElementById('on'))).toBe(true);
    expect(isTextInput(document.getElementById('off'))).toBe(false);
  });

  test('follows the focus into an open shadow root', () => {
    const host = document.createElement('x-field');
    document.body.append(host);
    const field = document.createElement('input');
    host.attachShadow({ mode: 'open' }).append(field);
    field.focus();
    expect(document.activeElement).toBe(host);
    expect(deepActiveElement(document)).toBe(field);
    expect(isTextInput(document.activeElement)).toBe(true);
    expect(isTextInput(null)).toBe(false);
  });
});

describe('createShortcutHandler', () => {
  interface State {
    inert?: boolean;
    overlay?: boolean;
    palette?: boolean;
    result?: boolean | Promise<boolean> | undefined;
  }

  function setup(state: State = {}) {
    document.body.innerHTML = `
      <section data-pane="1"><textarea id="text"></textarea><button id="button">Go</button></section>
      <div id="rich" contenteditable="true"></div>`;
    const run = vi.fn<ShortcutDeps['run']>(() => state.result);
    const closePalette = vi.fn();
    const handler = createShortcutHandler({
      inert: () => state.inert ?? false,
      overlayOpen: () => state.overlay ?? false,
      paletteOpen: () => state.palette ?? false,
      closePalette,
      run,
      doc: document,
      mac: false,
    });
    document.addEventListener('keydown', handler, { capture: true, signal: listeners.signal });
    const reached = vi.fn();
    document.body.addEventListener('keydown', reached, { signal: listeners.signal });

    /** Presses a key on the focused element; true when the handler took it. */
    function press(init: KeyboardEventInit, before?: (event: KeyboardEvent) => void): boolean {
      const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
      if (before) window.addEventListener('keydown', before, { capture: true, once: true, signal: listeners.signal });
      reached.mockClear();
      (document.activeElement ?? document.body).dispatchEvent(event);
      const consumed = event.defaultPrevented && reached.mock.calls.length === 0;
      // A key press is taken whole or left whole: never prevented but still passed on.
      if (!consumed && !before) expect([event.defaultPrevented, reached.mock.calls.length]).toEqual([false, 1]);
      return consumed;
    }

    const focus = (id: string) => {
      document.getElementById(id)?.focus();
    };
    return { run, closePalette, press, focus };
  }

  const modK = { key: 'k', code: 'KeyK', ctrlKey: true };

  test('runs the action of the combo and takes the key press', () => {
    const { run, press } = setup();
    expect(press(modK)).toBe(true);
    expect(run).toHaveBeenCalledOnce();
    expect(run.mock.calls[0]?.[0]).toBe('search');
    expect(run.mock.calls[0]?.[1]).toBeInstanceOf(KeyboardEvent);
    expect(press({ key: 'j', code: 'KeyJ', ctrlKey: true })).toBe(false);
    expect(run).toHaveBeenCalledOnce();
  });

  test.each<[string, KeyboardEventInit, State, ((event: KeyboardEvent) => void)?]>([
    ['the workspace is inert', modK, { inert: true }],
    ['a composition is under way', { ...modK, isComposing: true }, {}],
    // eslint-disable-next-line @typescript-eslint/no-deprecated -- the legacy signal under test
    ['the engine reports composition by key code', { ...modK, keyCode: 229 }, {}],
    ['a dead key is pressed', { key: 'Dead', code: 'Backslash', ctrlKey: true }, {}],
    ['AltGr is held', { ...modK, modifierAltGraph: true }, {}],
    [
      'someone already handled it',
      modK,
      {},
      (event) => {
        event.preventDefault();
      },
    ],
  ])('leaves the key press alone when %s', (_name, init, state, before) => {
    const { run, press } = setup(state);
    expect(press(init, before)).toBe(false);
    expect(run).not.toHaveBeenCalled();
  });

  test('an open overlay keeps actions from running but still takes their keys', () => {
    const { run, press } = setup({ overlay: true });
    expect(press({ key: 'n', code: 'KeyN', ctrlKey: true })).toBe(true);
    expect(press({ key: 'F1', code: 'F1' })).toBe(true);
    expect(run).not.toHaveBeenCalled();
  });

  test.each<[string, boolean | Promise<boolean> | undefined, boolean]>([
    ['acted', true, true],
    ['returned nothing', undefined, true],
    ['did nothing', false, false],
    ['acts later', Promise.resolve(false), true],
  ])('an action that %s', (_name, result, taken) => {
    const { run, press } = setup({ result });
    expect(press({ key: 'F6', code: 'F6' })).toBe(taken);
    expect(run).toHaveBeenCalledOnce();
  });

  test.each<[string, string, KeyboardEventInit, boolean]>([
    ['undo in a text field', 'text', { key: 'z', code: 'KeyZ', ctrlKey: true }, false],
    ['redo in editable content', 'rich', { key: 'Z', code: 'KeyZ', ctrlKey: true, shiftKey: true }, false],
    ['redo by its alias in a text field', 'text', { key: 'y', code: 'KeyY', ctrlKey: true }, false],
    ['undo on a button', 'button', { key: 'z', code: 'KeyZ', ctrlKey: true }, true],
    ['another shortcut in a text field', 'text', { key: 'w', code: 'KeyW', ctrlKey: true }, true],
  ])('%s', (_name, focused, init, runs) => {
    const { run, press, focus } = setup();
    focus(focused);
    expect(press(init)).toBe(runs);
    expect(run.mock.calls.length).toBe(runs ? 1 : 0);
  });

  test('search closes an open palette instead of running', () => {
    const { run, closePalette, press } = setup({ palette: true });
    expect(press(modK)).toBe(true);
    expect(closePalette).toHaveBeenCalledOnce();
    expect(run).not.toHaveBeenCalled();
  });

  test('help waits for the palette to close; other actions do not', () => {
    const { run, press } = setup({ palette: true });
    expect(press({ key: 'F1', code: 'F1' })).toBe(true);
    expect(run).not.toHaveBeenCalled();
    expect(press({ key: 'n', code: 'KeyN', ctrlKey: true })).toBe(true);
    expect(run.mock.calls.map((call) => call[0])).toEqual(['new-note']);
  });
});

describe('region navigation', () => {
  // Regions listed out of their visiting order; several cannot take the focus.
  const fixture = `
    <aside data-region="details"><button id="details-button">Info</button><input id="details-search" type="search"></aside>
    <nav data-region="rail">
      <button id="rail-off" disabled>Off</button>
      <button id="rail-skipped" tabindex="-1">Skipped</button>
      <a id="rail-link" href="#/notes">Notes</a>
    </nav>
    <nav data-region="folders" id="folders" hidden><button>Folder</button></nav>
    <div data-region="tabs-1">
      <button id="tab-a" role="tab" aria-selected="false">A</button>
      <button id="tab-b" role="tab" aria-selected="true">B</button>
    </div>
    <section data-region="pane-1" data-pane="1" tabindex="-1">
      <button id="pane-1-button">Edit</button><textarea id="editor" data-editor-input></textarea>
    </section>
    <div data-region="tabs-2"><span>No controls</span></div>
    <div inert><section data-region="pane-2" data-pane="2" tabindex="-1"><button>Inert</button></section></div>
    <div data-region="tabs-3" style="display: none"><button>Not displayed</button></div>
    <section data-region="pane-3" id="pane-3" data-pane="3" tabindex="-1"></section>
    <div data-region="settings" data-no-box><button id="settings-button">Settings</button></div>
    <div data-region="unlisted"><button id="unlisted">Elsewhere</button></div>`;

  const visible = (el: Element) => el.closest('[data-no-box]') === null;
  const focusedId = () => deepActiveElement(document)?.id;

  function walk(direction: 1 | -1, steps: number): (string | undefined)[] {
    return Array.from({ length: steps }, () => {
      expect(focusRegion(document, direction, visible)).toBe(true);
      return focusedId();
    });
  }

  test('F6 visits the regions that can take focus in order and wraps around', () => {
    document.body.innerHTML = fixture;
    expect(walk(1, 6)).toEqual(['rail-link', 'tab-b', 'editor', 'pane-3', 'details-search', 'rail-link']);
  });

  test('Shift+F6 from outside every region starts at the last one', () => {
    document.body.innerHTML = fixture;
    document.querySelector('[data-no-box]')?.removeAttribute('data-no-box');
    document.getElementById('unlisted')?.focus();
    expect(walk(-1, 7)).toEqual([
      'settings-button',
      'details-search',
      'pane-3',
      'editor',
      'tab-b',
      'rail-link',
      'settings-button',
    ]);
  });

  test.each<[string, 1 | -1, string]>([
    ['tab-a', 1, 'editor'],
    ['tab-a', -1, 'rail-link'],
    ['pane-1-button', 1, 'pane-3'],
    ['details-button', 1, 'rail-link'],
  ])('from %s, direction %s goes to %s', (start, direction, expected) => {
    document.body.innerHTML = fixture;
    document.getElementById(start)?.focus();
    expect(focusRegion(document, direction, visible)).toBe(true);
    expect(focusedId()).toBe(expected);
  });

  test('a region revealed again takes part', () => {
    document.body.innerHTML = fixture;
    document.getElementById('folders')?.removeAttribute('hidden');
    document.getElementById('rail-link')?.focus();
    expect(focusRegion(document, 1, visible)).toBe(true);
    expect(deepActiveElement(document)?.textContent).toBe('Folder');
  });

  test('regions nested in a region keep their own content', () => {
    document.body.innerHTML = `
      <section data-region="pane-1" tabindex="-1">
        <div data-region="tabs-1"><button id="tab" role="tab" aria-selected="true">A</button></div>
      </section>`;
    expect(focusRegionByName(document, 'pane-1', visible)).toBe(true);
    expect(document.activeElement?.getAttribute('data-region')).toBe('pane-1');
  });

  test('returns false when no other region can take the focus', () => {
    document.body.innerHTML = '<section data-region="pane-1" tabindex="-1"></section><div data-region="rail"></div>';
    expect(focusRegion(document, 1, visible)).toBe(true);
    expect(focusRegion(document, 1, visible)).toBe(false);
    expect(focusRegion(document, -1, visible)).toBe(false);
    document.body.replaceChildren();
    expect(focusRegion(document, 1, visible)).toBe(false);
  });

  test.each<[Parameters<typeof focusRegionByName>[1], string | undefined]>([
    ['pane-1', 'editor'],
    ['pane-3', 'pane-3'],
    ['pane-2', undefined],
    ['settings', undefined],
  ])('focusRegionByName(%s) focuses %s', (name, expected) => {
    document.body.innerHTML = fixture;
    expect(focusRegionByName(document, name, visible)).toBe(expected !== undefined);
    if (expected !== undefined) expect(focusedId()).toBe(expected);
    else expect(document.activeElement).toBe(document.body);
  });
});
