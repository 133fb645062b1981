// One window's overlay state: the layer stack, the stores behind the toast,
// confirm, menu and picker hosts, and the palette's open state. React-free;
// the workspace makes one and hands it to `OverlayHosts` and to whatever
// opens overlays.

import { ConfirmStore } from './confirmStore.ts';
import { LayerStack } from './layers.ts';
import { MenuStore } from './menuStore.ts';
import { PaletteStore } from './paletteStore.ts';
import { PickerStore } from './pickerStore.ts';
import { standsBack } from './standBack.ts';
import { ToastStore } from './toastStore.ts';

export interface Overlays {
  readonly layers: LayerStack;
  readonly toasts: ToastStore;
  readonly confirms: ConfirmStore;
  readonly menus: MenuStore;
  readonly pickers: PickerStore;
  readonly palette: PaletteStore;
}

/** The stores of one window; the layer stack stands back while a passphrase prompt is shown. */
export function createOverlays(doc: Document = document): Overlays {
  const layers = new LayerStack(() => standsBack(null, doc));
  return {
    layers,
    toasts: new ToastStore(),
    confirms: new ConfirmStore(),
    menus: new MenuStore(),
    pickers: new PickerStore(doc),
    palette: new PaletteStore(layers, doc),
  };
}
