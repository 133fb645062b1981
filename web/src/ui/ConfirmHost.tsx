// The confirm dialog: title, texts, an optional input, the alternative,
// "Cancel" and the confirm button. Escape, Cancel, a press on the backdrop and
// the dialog layer answer not confirmed; focus returns where it was.

import { useRef, useState, useSyncExternalStore, type KeyboardEvent } from 'react';
import type { ConfirmRequest, ConfirmStore } from './confirmStore.ts';
import type { LayerStack } from './layers.ts';
import { modHeld } from './keys.ts';
import { useModal } from './useModal.ts';

interface Props {
  store: ConfirmStore;
  layers: LayerStack;
}

export function ConfirmHost({ store, layers }: Props) {
  const request = useSyncExternalStore(store.subscribe, store.current);
  if (request === null) return null;
  return <ConfirmDialog key={request.id} request={request} store={store} layers={layers} />;
}

function ConfirmDialog({
  request,
  store,
  layers,
}: {
  request: ConfirmRequest;
  store: ConfirmStore;
  layers: LayerStack;
}) {
  const { options } = request;
  const [value, setValue] = useState(options.input?.value ?? '');
  const ref = useRef<HTMLDivElement>(null);
  const blocked = options.input?.required === true && value.trim() === '';
  const cancel = () => {
    store.answer({ ok: false });
  };
  const confirm = () => {
    if (blocked) return;
    store.answer(options.input === undefined ? { ok: true } : { ok: true, value });
  };
  useModal(ref, cancel, {
    layers,
    holdFocus: true,
    initialFocus: (root) => {
      const input = root.querySelector<HTMLInputElement>('input');
      if (input !== null) {
        input.select();
        return input;
      }
      return root.querySelector<HTMLElement>('[data-cancel]');
    },
  });

  const onKey = (event: KeyboardEvent) => {
    if (event.key !== 'Enter') return;
    const inInput = event.target instanceof HTMLInputElement;
    if (!inInput && !modHeld(event)) return;
    event.preventDefault();
    confirm();
  };

  return (
    <div className="backdrop confirm-backdrop">
      <div
        ref={ref}
        className="dialog confirm"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="confirm-title"
        aria-describedby={options.text === undefined ? undefined : 'confirm-text'}
        tabIndex={-1}
        onKeyDown={onKey}
      >
        <h2 id="confirm-title">{options.title}</h2>
        {options.text === undefined ? null : (
          <p id="confirm-text" className="confirm-text">
            {options.text}
          </p>
        )}
        {options.text2 === undefined ? null : <p className="confirm-text">{options.text2}</p>}
        {options.input === undefined ? null : (
          <label className="field">
            <span>{options.input.label}</span>
            <input
              type="text"
              value={value}
              placeholder={options.input.placeholder}
              required={options.input.required}
              onChange={(e) => {
                setValue(e.target.value);
              }}
            />
          </label>
        )}
        <div className="actions">
          {options.alt === undefined ? null : (
            <button
              type="button"
              className="confirm-alt"
              onClick={() => {
                store.answer({ ok: false, alt: options.alt?.value ?? '' });
              }}
            >
              {options.alt.label}
            </button>
          )}
          <button type="button" data-cancel="" onClick={cancel}>
            Cancel
          </button>
          <button type="button" className={options.danger ? 'danger' : 'primary'} disabled={blocked} onClick={confirm}>
            {options.confirm ?? 'Confirm'}
          </button>
        </div>
      </div>
    </div>
  );
}
