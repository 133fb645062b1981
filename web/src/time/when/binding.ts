// What the When popover, `applyWhen` and the reminder popover reach outside a
// component: the window's core, write layer, pickers and clock, bound by the
// feature's service while the workspace is open.

import type { Day, Stamp } from '../../core/dateTypes.ts';
import type { ServiceHost } from '../../shell/registry.ts';
import type { PickerStore } from '../../ui/pickerStore.ts';
import type { WhenCore } from './whenModel.ts';

export interface WhenBinding {
  core: WhenCore;
  dispatch: ServiceHost['dispatch'];
  pickers: PickerStore;
  now(): Stamp;
}

let bound: WhenBinding | null = null;

/** Binds the open workspace; null unbinds. */
export function bindWhen(binding: WhenBinding | null): void {
  bound = binding;
}

/** The bound workspace; throws when none is open. */
export function boundWhen(): WhenBinding {
  if (bound === null) throw new Error('the When picker is used outside an open workspace');
  return bound;
}

export function whenBound(): boolean {
  return bound !== null;
}

export function todayOf(binding: WhenBinding): Day {
  return binding.now().slice(0, 10);
}
