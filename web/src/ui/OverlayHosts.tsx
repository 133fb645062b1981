// Every overlay host of a window, mounted once and kept: menus, pickers,
// the confirm dialog, toasts and tooltips.

import type { Day } from '../core/dateTypes.ts';
import type { UndoStack } from '../records/undoStack.ts';
import { ConfirmHost } from './ConfirmHost.tsx';
import type { Calendar } from './calendar.ts';
import type { DateHelpers } from './DatePicker.tsx';
import { MenuHost } from './MenuHost.tsx';
import type { Overlays } from './overlays.ts';
import { PickerHost, type PickerContentProps } from './PickerHost.tsx';
import type { OtherPickerRequest } from './pickerStore.ts';
import { ToastHost } from './ToastHost.tsx';
import { TooltipHost } from './TooltipHost.tsx';
import type { ReactNode } from 'react';

interface Props {
  overlays: Overlays;
  /** The window's undo stack, for the toasts' Undo. */
  stack: UndoStack;
  onUndo: (txId: string) => void;
  /** The core's date functions and text folding. */
  dates: DateHelpers;
  /** The day arithmetic of the date picker's grid. */
  calendar: Calendar;
  fold: (text: string) => string;
  today: () => Day;
  pickerKinds?: Partial<Record<OtherPickerRequest['kind'], (props: PickerContentProps) => ReactNode>>;
}

export function OverlayHosts({ overlays, stack, onUndo, dates, calendar, fold, today, pickerKinds }: Props) {
  return (
    <>
      <MenuHost store={overlays.menus} layers={overlays.layers} fold={fold} />
      <PickerHost
        store={overlays.pickers}
        layers={overlays.layers}
        dates={dates}
        calendar={calendar}
        today={today}
        fold={fold}
        {...(pickerKinds === undefined ? {} : { kinds: pickerKinds })}
      />
      <ConfirmHost store={overlays.confirms} layers={overlays.layers} />
      <ToastHost store={overlays.toasts} stack={stack} onUndo={onUndo} />
      <TooltipHost />
    </>
  );
}
