// A page built only for the browser tests: the overlay hosts over the real
// core, with buttons that open each overlay, under the product's content
// security policy and style sheet. `?theme=dark` starts dark.

import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import { loadCore } from '../../src/core/browser.ts';
import { coreCalendar } from '../../src/time/calendar.ts';
import { UndoStack } from '../../src/records/undoStack.ts';
import { createOverlays } from '../../src/ui/overlays.ts';
import { OverlayHosts } from '../../src/ui/OverlayHosts.tsx';
import { SheetHost } from '../../src/ui/SheetHost.tsx';

const root = document.getElementById('root');
if (root === null) throw new Error('the page has no #root element');
if (new URLSearchParams(location.search).get('theme') === 'dark') document.documentElement.dataset.theme = 'dark';

const core = await loadCore();
const calendar = coreCalendar(core);
const overlays = createOverlays();
const stack = new UndoStack();

function fold(text: string): string {
  const answer = core.textNormalize(text);
  return answer.ok ? answer.value : text;
}

function Harness() {
  const [sheet, setSheet] = useState(false);
  const [answer, setAnswer] = useState('');
  const [picks, setPicks] = useState<string[]>([]);
  const picked = (value: string) => {
    setPicks((last) => [...last, value]);
  };
  return (
    <main className="harness">
      <button
        type="button"
        data-tooltip="Document actions"
        data-tooltip-kbd="Ctrl ."
        onClick={(e) => {
          overlays.menus.openMenu(
            e.currentTarget,
            [
              { id: 'g', label: 'Arrange', group: true },
              {
                id: 'rename',
                label: 'Rename',
                icon: 'cog',
                kbd: 'F2',
                run: () => {
                  picked('rename');
                },
              },
              { id: 'pin', label: 'Pinned', keep: true, checked: true },
              { id: 'label', label: 'Blue label', color: 'blue', hint: 'Label' },
              { id: 'arch', label: 'Archive', disabled: 'Already archived' },
              { id: 's', label: '', separator: true },
              {
                id: 'del',
                label: 'Delete',
                danger: true,
                kbd: 'Del',
                run: () => {
                  picked('delete');
                },
              },
            ],
            { search: 'Filter actions…' },
          );
        }}
      >
        Open menu
      </button>
      <button
        type="button"
        onClick={(e) => {
          overlays.pickers.openPicker(
            {
              kind: 'date',
              label: 'Due date',
              value: '2026-03-14',
              onpick: (v) => {
                picked(String(v));
              },
            },
            e.currentTarget,
          );
        }}
      >
        Pick a date
      </button>
      <button
        type="button"
        onClick={() => {
          void overlays.confirms
            .confirm({
              title: 'Rename folder',
              text: 'Documents keep their place.',
              confirm: 'Rename',
              input: { label: 'Name', value: 'Receipts', required: true },
              alt: { label: 'Keep both', value: 'both' },
            })
            .then((a) => {
              setAnswer(JSON.stringify(a));
            });
        }}
      >
        Ask
      </button>
      <button
        type="button"
        onClick={() => {
          stack.push(`tx-${String(stack.undoEntries.length + 1)}`);
          overlays.toasts.toast('Moved Receipts to Archive', { name: 'Receipts', undoTx: stack.top() ?? '' });
        }}
      >
        Toast
      </button>
      <button
        type="button"
        onClick={() => {
          setSheet(true);
        }}
      >
        Open sheet
      </button>
      <output data-testid="answer">{answer}</output>
      <output data-testid="picks">{picks.join(',')}</output>
      <div className="harness-bottom">
        <button
          type="button"
          onClick={(e) => {
            overlays.menus.openMenu(e.currentTarget, [
              { id: 'a', label: 'Bottom entry' },
              { id: 'b', label: 'Another' },
            ]);
          }}
        >
          Menu at the bottom
        </button>
      </div>
      {sheet ? (
        <SheetHost
          kind="import-review"
          args={{}}
          lookup={() => undefined}
          layers={overlays.layers}
          onClose={() => {
            setSheet(false);
          }}
          onReload={() => undefined}
        />
      ) : null}
      <OverlayHosts
        overlays={overlays}
        stack={stack}
        onUndo={(tx) => {
          stack.takeTo(tx);
        }}
        dates={core}
        calendar={calendar}
        fold={fold}
        today={() => '2026-03-05'}
      />
    </main>
  );
}

document.addEventListener('keydown', (event) => {
  if (event.key === 'Escape') overlays.layers.closeTop();
});

createRoot(root).render(<Harness />);
