// The todo sheet's entry for the feature registry: the Todos page's feature
// calls this while it registers, so the sheet comes with the page.

import type { Registry } from '../../../shell/registry.ts';

/**
 * Registers the sheet that `todo` addresses (and `item` ones while no record
 * sheet of its own is registered: the host serves both from the record key).
 */
export function registerTodoSheet(registry: Pick<Registry, 'sheet'>): void {
  registry.sheet('record', () => import('./TodoSheet.tsx'));
}
