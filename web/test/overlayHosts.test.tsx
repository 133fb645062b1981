// @vitest-environment jsdom
// The menu, picker and sheet hosts: keyboard, filtering, layers and focus.

import type { Calendar } from '../src/ui/calendar.ts';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, test, vi } from 'vitest';
import type { DateHelpers } from '../src/ui/DatePicker.tsx';
import { LayerStack } from '../src/ui/layers.ts';
import { MenuHost } from '../src/ui/MenuHost.tsx';
import type { MenuItem } from '../src/ui/menuModel.ts';
import { MenuStore } from '../src/ui/menuStore.ts';
import { PickerHost } from '../src/ui/PickerHost.tsx';
import { PickerStore } from '../src/ui/pickerStore.ts';
import type { OptionsRequest } from '../src/ui/OptionsPicker.tsx';
import { SheetFrame, SheetHost, useSheetDraft, type SheetLoader } from '../src/ui/SheetHost.tsx';
import { ToastStore } from '../src/ui/toastStore.ts';
import { TooltipHost } from '../src/ui/TooltipHost.tsx';

/** A calendar that never moves, for pickers whose grid these tests do not look at. */
const stillCalendar: Calendar = {
  addDays: (day) => day,
  addMonths: (day) => day,
  weekStart: (day) => day,
  monthGrid: () => [],
};

afterEach(cleanup);

const fold = (text: string) => text.toLowerCase().normalize('NFD').replace(/\p{M}/gu, '');

function menuSetup(items: MenuItem[], options = {}) {
  const store = new MenuStore();
  const layers = new LayerStack();
  render(
    <>
      <button type="button">Anchor</button>
      <MenuHost store={store} layers={layers} fold={fold} />
    </>,
  );
  const anchor = screen.getByRole('button', { name: 'Anchor' });
  anchor.focus();
  act(() => {
    store.openMenu(anchor, items, options);
  });
  return { store, layers, anchor };
}

const active = () => document.querySelector('.menu-item[data-active]')?.textContent;
const key = (k: string) => fireEvent.keyDown(document.activeElement ?? document.body, { key: k });

describe('menu', () => {
  const item = (id: string, extra: Partial<MenuItem> = {}): MenuItem => ({
    id,
    label: id,
    run: () => undefined,
    ...extra,
  });
  /** A fresh list for each test, so that no test sees another's changes. */
  const menuItems = (): MenuItem[] => [
    { id: 'g', label: 'Move', group: true },
    item('Rename'),
    item('Archive', { disabled: 'Already archived' }),
    item('Duplicate'),
    { id: 's', label: '', separator: true },
    item('Délete', { danger: true }),
    item('Export as PDF', { searchOnly: true }),
  ];

  test('opens focused on the menu, first enabled entry highlighted; arrows cycle over enabled entries', () => {
    menuSetup(menuItems());
    expect(document.activeElement?.getAttribute('role')).toBe('menu');
    expect(screen.getByRole('menu').getAttribute('aria-label')).toBe('Actions');
    expect(active()).toBe('Rename');
    key('ArrowDown');
    expect(active()).toBe('Duplicate');
    key('ArrowDown');
    key('ArrowDown');
    expect(active()).toBe('Rename');
    key('ArrowUp');
    expect(active()).toBe('Délete');
    key('Home');
    expect(active()).toBe('Rename');
    expect(screen.queryByText('Export as PDF')).toBeNull();
    const archive = screen.getByRole('menuitem', { name: 'Archive' });
    expect([archive.getAttribute('aria-disabled'), archive.dataset.tooltip]).toEqual(['true', 'Already archived']);
  });

  test('Enter runs after closing and gives focus back to the anchor', () => {
    const items = menuItems();
    const { anchor, layers } = menuSetup(items);
    key('ArrowDown');
    const order: string[] = [];
    const duplicate = items[3];
    if (duplicate) duplicate.run = () => order.push(document.activeElement === anchor ? 'anchor' : 'elsewhere');
    key('Enter');
    expect(order).toEqual(['anchor']);
    expect(screen.queryByRole('menu')).toBeNull();
    expect(layers.size).toBe(0);
  });

  test('the filter keeps folded matches under their heading, search-only ones from 2 characters, else “No match.”', () => {
    const back = vi.fn();
    menuSetup(menuItems(), { search: 'Filter actions…', back });
    const filter = screen.getByRole('textbox', { name: 'Filter actions…' });
    expect(document.activeElement).toBe(filter);
    fireEvent.keyDown(filter, { key: 'Backspace' });
    expect(back).toHaveBeenCalledOnce();
    fireEvent.change(filter, { target: { value: 'E' } });
    expect(Array.from(document.querySelectorAll('.menu-item, .menu-group')).map((e) => e.textContent)).toEqual([
      'Move',
      'Rename',
      'Archive',
      'Duplicate',
      'Délete',
    ]);
    fireEvent.change(filter, { target: { value: 'ex' } });
    expect(screen.getByRole('menuitem', { name: 'Export as PDF' })).toBeTruthy();
    fireEvent.change(filter, { target: { value: 'DELE' } });
    expect(active()).toBe('Délete');
    fireEvent.change(filter, { target: { value: 'archi' } });
    expect(screen.getByText('No match.')).toBeTruthy();
  });

  test('a keep entry toggles its check and stays open; Escape over a sheet closes only the menu', () => {
    const store = new MenuStore();
    const layers = new LayerStack();
    const sheetClosed = vi.fn();
    layers.register('sheet', sheetClosed);
    render(<MenuHost store={store} layers={layers} fold={fold} />);
    act(() => {
      store.openMenu({ x: 10, y: 10 }, [item('Pinned', { keep: true, checked: false })]);
    });
    const pinned = screen.getByRole('menuitemcheckbox', { name: 'Pinned' });
    key('Enter');
    expect(pinned.getAttribute('aria-checked')).toBe('true');
    act(() => {
      layers.closeTop();
    });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(sheetClosed).not.toHaveBeenCalled();
    expect(layers.top()).toBe('sheet');
  });

  test('a menu opened at a point gives focus back to where it was', () => {
    const store = new MenuStore();
    render(
      <>
        <textarea aria-label="Note" />
        <MenuHost store={store} layers={new LayerStack()} fold={fold} />
      </>,
    );
    const note = screen.getByRole('textbox', { name: 'Note' });
    note.focus();
    act(() => {
      store.openMenu({ x: 40, y: 40 }, [item('Cut'), item('Copy')]);
    });
    expect(document.activeElement?.getAttribute('role')).toBe('menu');
    key('Escape');
    expect(document.activeElement).toBe(note);
  });

  test('Tab closes; a press outside closes; a press on the anchor does not', () => {
    const items = menuItems();
    const { store, anchor } = menuSetup(items);
    fireEvent.pointerDown(anchor);
    expect(screen.getByRole('menu')).toBeTruthy();
    fireEvent.pointerDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
    act(() => {
      store.openMenu(anchor, items);
    });
    key('Tab');
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

test('typing right after opening a picker lands in its field', () => {
  const store = new PickerStore();
  const layers = new LayerStack();
  const dates: DateHelpers = {
    dateParseDay: () => ({ ok: true, value: null }),
    dateParseMonth: () => ({ ok: true, value: null }),
    dateBatch: (calls) => ({ ok: true, value: calls.map(() => '') }),
  };
  store.openPicker({ kind: 'date', label: 'Snooze until', onpick: () => undefined });
  for (const k of ['f', 'x', 'Backspace', 'r', 'i']) fireEvent.keyDown(document.body, { key: k });
  fireEvent.keyDown(document.body, { key: 'k', ctrlKey: true });
  render(
    <PickerHost
      store={store}
      layers={layers}
      dates={dates}
      calendar={stillCalendar}
      today={() => '2026-03-05'}
      fold={fold}
    />,
  );
  const field = screen.getByRole<HTMLInputElement>('textbox', { name: 'Snooze until' });
  expect(field.value).toBe('fri');
  expect(layers.top()).toBe('picker');
  fireEvent.keyDown(field, { key: 'Escape' });
  expect(screen.queryByRole('dialog')).toBeNull();
  expect(layers.size).toBe(0);
});

describe('sheet host', () => {
  function sheet(
    lookup: (key: string) => SheetLoader | undefined,
    extra: Partial<Parameters<typeof SheetHost>[0]> = {},
  ) {
    const layers = new LayerStack();
    const onClose = vi.fn();
    const onReload = vi.fn();
    const onLoadFailure = vi.fn();
    const view = render(
      <SheetHost
        kind="import-review"
        args={{}}
        lookup={lookup}
        layers={layers}
        onClose={onClose}
        onReload={onReload}
        onLoadFailure={onLoadFailure}
        {...extra}
      />,
    );
    return { layers, onClose, onReload, onLoadFailure, view };
  }

  test('a kind nobody registered shows the placeholder, a dialog named by its title; the sheet layer closes it', () => {
    const { layers, onClose } = sheet(() => undefined);
    const dialog = screen.getByRole('dialog', { name: 'Import review' });
    expect(dialog.textContent).toContain('This sheet arrives with its unit.');
    act(() => {
      layers.closeTop();
    });
    expect(onClose).toHaveBeenCalledOnce();
  });

  test('a failed load offers Reload and starts the recovery', async () => {
    const failure = new Error('chunk');
    const { onReload, onLoadFailure } = sheet(() => () => Promise.reject(failure));
    const reload = await screen.findByRole('button', { name: 'Reload' });
    expect(reload.closest('[role="alert"]')?.textContent).toBe("Orvo couldn't load this part · Reload");
    fireEvent.click(reload);
    expect(onReload).toHaveBeenCalledOnce();
    expect(onLoadFailure).toHaveBeenCalledWith(failure);
  });

  test('record kinds go to the record sheet; focus moves to its first field and back to the opener', async () => {
    const opener = document.createElement('button');
    document.body.append(opener);
    opener.focus();
    const keys: string[] = [];
    const Record = ({ args, close }: { args: Readonly<Record<string, string>>; close: () => void }) => (
      <SheetFrame title={`Todo ${args.id ?? ''}`} onClose={close}>
        <input aria-label="Title" />
      </SheetFrame>
    );
    const { view, onClose } = sheet(
      (k) => {
        keys.push(k);
        return k === 'record' ? () => Promise.resolve({ default: Record }) : undefined;
      },
      { kind: 'todo', args: { id: 't1' } },
    );
    await screen.findByRole('dialog', { name: 'Todo t1' });
    await waitFor(() => {
      expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'Title' }));
    });
    expect(keys).toContain('record');
    fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledOnce();
    view.unmount();
    expect(document.activeElement).toBe(opener);
    opener.remove();
  });
});

describe('tooltips', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  test('shown 500 ms after the pointer enters, at once within 300 ms of another closing; pressing closes', () => {
    vi.useFakeTimers();
    render(
      <>
        <button type="button" data-tooltip="Lock" data-tooltip-kbd="Ctrl Shift L">
          L
        </button>
        <button type="button" data-tooltip="Settings">
          S
        </button>
        <TooltipHost />
      </>,
    );
    const [lock, settings] = screen.getAllByRole('button');
    if (lock === undefined || settings === undefined) throw new Error('buttons missing');
    fireEvent.pointerOver(lock);
    act(() => {
      vi.advanceTimersByTime(499);
    });
    expect(screen.queryByRole('tooltip')).toBeNull();
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(screen.getByRole('tooltip').textContent).toBe('LockCtrl Shift L');
    fireEvent.pointerOut(lock, { relatedTarget: settings });
    expect(screen.queryByRole('tooltip')).toBeNull();
    act(() => {
      vi.advanceTimersByTime(299);
    });
    fireEvent.pointerOver(settings);
    expect(screen.getByRole('tooltip').textContent).toBe('Settings');
    fireEvent.pointerDown(settings);
    expect(screen.queryByRole('tooltip')).toBeNull();
    act(() => {
      vi.advanceTimersByTime(301);
    });
    fireEvent.focusIn(lock);
    expect(screen.queryByRole('tooltip')).toBeNull();
    act(() => {
      vi.advanceTimersByTime(500);
    });
    expect(screen.getByRole('tooltip').textContent).toBe('LockCtrl Shift L');
    fireEvent.focusOut(lock);
    expect(screen.queryByRole('tooltip')).toBeNull();
  });
});

describe('sheet frame', () => {
  const noop = () => undefined;

  test('Ctrl/⌘ Enter runs an enabled primary; a busy one or one needing the offline connection does not', () => {
    const run = vi.fn();
    const { rerender } = render(
      <SheetFrame title="New bill" onClose={noop} primary={{ label: 'Create bill', run, online: true }}>
        <input aria-label="Amount" />
      </SheetFrame>,
    );
    const amount = screen.getByRole('textbox', { name: 'Amount' });
    fireEvent.keyDown(amount, { key: 'Enter', metaKey: true });
    fireEvent.keyDown(amount, { key: 'Enter' });
    expect(run).toHaveBeenCalledOnce();
    rerender(
      <SheetFrame title="New bill" onClose={noop} offline primary={{ label: 'Create bill', run, online: true }}>
        <input aria-label="Amount" />
      </SheetFrame>,
    );
    const button = screen.getByRole('button', { name: /^Needs connection/ });
    expect(button.hasAttribute('disabled')).toBe(true);
    fireEvent.keyDown(amount, { key: 'Enter', ctrlKey: true });
    rerender(
      <SheetFrame title="New bill" onClose={noop} primary={{ label: 'Create bill', run, busy: true }}>
        <input aria-label="Amount" />
      </SheetFrame>,
    );
    fireEvent.keyDown(amount, { key: 'Enter', ctrlKey: true });
    expect(run).toHaveBeenCalledOnce();
  });

  test('a Ctrl Enter pressed while the sheet is still loading is replayed once its frame has rendered', async () => {
    const run = vi.fn();
    let resolve: (module: { default: (props: { close: () => void }) => React.ReactNode }) => void = noop;
    const loaded = new Promise<{ default: (props: { close: () => void }) => React.ReactNode }>((r) => {
      resolve = r;
    });
    render(
      <SheetHost
        kind="bill"
        args={{ new: '1' }}
        lookup={() => () => loaded}
        layers={new LayerStack()}
        onClose={noop}
        onReload={noop}
      />,
    );
    fireEvent.keyDown(document.body, { key: 'Enter', ctrlKey: true });
    expect(run).not.toHaveBeenCalled();
    await act(async () => {
      resolve({
        default: ({ close }) => (
          <SheetFrame title="New bill" onClose={close} primary={{ label: 'Create bill', run }}>
            <input aria-label="Amount" />
          </SheetFrame>
        ),
      });
      await loaded;
    });
    await waitFor(() => {
      expect(run).toHaveBeenCalledOnce();
    });
    expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'Amount' }));
  });
});

test('closing a sheet with a draft offers “Draft discarded” with Undo, which reopens it with the draft', async () => {
  const toasts = new ToastStore();
  const onReopen = vi.fn();
  const onClose = vi.fn();
  const Editor = ({ close }: { close: () => void }) => {
    const report = useSheetDraft();
    return (
      <SheetFrame title="Note" onClose={close}>
        <input
          aria-label="Text"
          onChange={(e) => {
            const text = e.target.value;
            report({ dirty: true, snapshot: () => text });
          }}
        />
      </SheetFrame>
    );
  };
  render(
    <SheetHost
      kind="note"
      args={{ id: 'n1' }}
      lookup={() => () => Promise.resolve({ default: Editor })}
      layers={new LayerStack()}
      onClose={onClose}
      onReload={() => undefined}
      toasts={toasts}
      onReopen={onReopen}
    />,
  );
  fireEvent.change(await screen.findByRole('textbox', { name: 'Text' }), { target: { value: 'half a thought' } });
  fireEvent.click(screen.getByRole('button', { name: 'Close' }));
  expect(onClose).toHaveBeenCalledOnce();
  const [toast] = toasts.list();
  expect(toast?.text).toBe('Draft discarded');
  expect(toast?.action?.label).toBe('Undo');
  toast?.action?.run();
  expect(onReopen).toHaveBeenCalledWith('note', { id: 'n1' }, 'half a thought');
});

describe('options picker', () => {
  function openOptions(request: Partial<OptionsRequest>, typed = '') {
    const store = new PickerStore();
    const onpick = vi.fn();
    const dates: DateHelpers = {
      dateParseDay: () => ({ ok: true, value: null }),
      dateParseMonth: () => ({ ok: true, value: null }),
      dateBatch: () => ({ ok: true, value: [] }),
    };
    store.openPicker({ kind: 'options', label: 'Category', options: [], onpick, ...request });
    for (const k of typed) fireEvent.keyDown(document.body, { key: k });
    render(
      <PickerHost
        store={store}
        layers={new LayerStack()}
        dates={dates}
        calendar={stillCalendar}
        today={() => '2026-03-05'}
        fold={fold}
      />,
    );
    return { onpick, store };
  }
  const shown = () => screen.queryAllByRole('option').map((o) => o.textContent);

  test('up to 6 options and no creation: no filter, the list has focus, the current value checked', () => {
    const { onpick, store } = openOptions({
      options: ['low', 'high'],
      value: 'high',
      labels: { low: 'Low', high: 'High' },
    });
    expect(screen.queryByRole('textbox')).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('listbox', { name: 'Category' }));
    expect(shown()).toEqual(['Low', 'High']);
    expect(screen.getByRole('option', { name: 'High' }).querySelector('[data-icon="check"]')).not.toBeNull();
    key('ArrowUp');
    key('Enter');
    expect(onpick).toHaveBeenCalledWith('high');
    expect(store.current()).toBeNull();
  });

  test('with creation: a filter field taking early typing, “Create ‘…’” unless an option matches, “Clear” for a value', () => {
    const oncreate = vi.fn();
    const { onpick } = openOptions({ options: ['Fuel', 'Food'], value: 'Fuel', allowClear: true, oncreate }, 'fo');
    const field = screen.getByRole<HTMLInputElement>('textbox', { name: 'Category' });
    expect([field.value, field.placeholder]).toEqual(['fo', 'Category…']);
    expect(shown()).toEqual(['Food', 'Create ‘fo’', 'Clear']);
    fireEvent.change(field, { target: { value: 'FOOD' } });
    expect(shown()).toEqual(['Food', 'Clear']);
    fireEvent.change(field, { target: { value: 'Rent ' } });
    key('ArrowDown');
    key('ArrowDown');
    expect(shown()).toEqual(['Create ‘Rent’', 'Clear']);
    key('Enter');
    expect(oncreate).toHaveBeenCalledWith('Rent');
    expect(onpick).not.toHaveBeenCalled();
  });
});
