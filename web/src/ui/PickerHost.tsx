// The picker host: the open picker beside its anchor (or at the window's upper
// middle; a bottom sheet over a backdrop on phones) on the picker layer. The
// date and choice pickers are built in; folders and relations come from
// their features.

import { useEffect, useRef, useState, useSyncExternalStore, type CSSProperties, type ReactNode } from 'react';
import type { Day } from '../core/dateTypes.ts';
import type { Calendar } from './calendar.ts';
import { DatePicker, type DateHelpers } from './DatePicker.tsx';
import type { LayerStack } from './layers.ts';
import { OptionsPicker } from './OptionsPicker.tsx';
import { pickerPoint } from './placement.ts';
import type { OpenPicker, OtherPickerRequest, PickerStore } from './pickerStore.ts';
import { standsBack } from './standBack.ts';
import { useFloating, usePhone } from './useFloating.ts';

export interface PickerContentProps {
  request: OtherPickerRequest;
  initialQuery: string;
  close: () => void;
}

interface Props {
  store: PickerStore;
  layers: LayerStack;
  dates: DateHelpers;
  calendar: Calendar;
  today: () => Day;
  /** Text folding for filters (the core's normalizeText). */
  fold: (text: string) => string;
  /** The pickers of other kinds, by kind. */
  kinds?: Partial<Record<OtherPickerRequest['kind'], (props: PickerContentProps) => ReactNode>>;
}

export function PickerHost(props: Props) {
  const picker = useSyncExternalStore(props.store.subscribe, props.store.current);
  if (picker === null) return null;
  return <Picker key={picker.id} picker={picker} {...props} />;
}

function Picker({ picker, store, layers, dates, calendar, today, fold, kinds }: Props & { picker: OpenPicker }) {
  const ref = useRef<HTMLDivElement>(null);
  const phone = usePhone();
  const [initialQuery] = useState(() => store.takeQuery());
  const { request } = picker;
  // Placement and outside presses as a feature's picker asks.
  const own = request.kind === 'date' || request.kind === 'options' ? null : request;
  const [point] = useState(() => own?.point ?? pickerPoint({ width: window.innerWidth, height: window.innerHeight }));
  const placement = useFloating(ref, picker.anchor, point, !phone, own?.align);
  const close = () => {
    store.closePicker();
  };

  useEffect(() => {
    const unregister = layers.register('picker', () => {
      store.closePicker();
    });
    const onPointer = (event: PointerEvent) => {
      const target = event.target;
      if (!(target instanceof Node) || standsBack()) return;
      if (ref.current?.contains(target) || picker.anchor?.contains(target)) return;
      const keep = own?.keepOnPressIn;
      if (keep !== undefined && target instanceof Element && target.closest(keep) !== null) return;
      store.closePicker(false);
    };
    document.addEventListener('pointerdown', onPointer, true);
    return () => {
      unregister();
      document.removeEventListener('pointerdown', onPointer, true);
    };
  }, [layers, store, picker.anchor, own?.keepOnPressIn]);

  let content: ReactNode;
  if (request.kind === 'date') {
    content = (
      <DatePicker
        request={request}
        dates={dates}
        calendar={calendar}
        today={today()}
        initialQuery={initialQuery}
        onClose={close}
      />
    );
  } else if (request.kind === 'options') {
    content = <OptionsPicker request={request} fold={fold} initialQuery={initialQuery} onClose={close} />;
  } else {
    const view = kinds?.[request.kind];
    content =
      view !== undefined ? view({ request, initialQuery, close }) : (request.render?.({ initialQuery, close }) ?? null);
  }

  const style: CSSProperties | undefined = phone
    ? undefined
    : {
        left: placement?.x ?? 0,
        top: placement?.y ?? 0,
        maxHeight: placement?.maxHeight,
        opacity: placement === null ? 0 : undefined,
      };
  const box = (
    <div
      ref={ref}
      className={`picker floating${request.kind === 'date' || request.kind === 'when' ? ' picker-wide' : ''}${phone ? ' bottom-sheet' : ''}`}
      role="dialog"
      aria-label={request.label}
      tabIndex={-1}
      style={style}
      onKeyDown={(event) => {
        if (event.key !== 'Escape' || standsBack()) return;
        event.preventDefault();
        event.stopPropagation();
        close();
      }}
    >
      {content}
    </div>
  );
  if (!phone) return box;
  return (
    <div className="sheet-backdrop">
      <button type="button" className="backdrop-button" aria-label="Close" onClick={close} />
      {box}
    </div>
  );
}
