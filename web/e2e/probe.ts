// Reaching a test page's probe: the object its extra feature puts on `window`
// to write through the workspace as the page's own screens do.

import type { Page } from 'playwright-core';

interface DispatchProbe {
  dispatch(op: string, args: Record<string, unknown>): Promise<unknown>;
}

/** Runs an operation through `window[probe]`; answers the id of the record it made or changed first. */
export async function runThroughProbe(
  page: Page,
  probe: string,
  op: string,
  args: Record<string, unknown>,
): Promise<string> {
  return page.evaluate(
    async ([name, o, a]) => {
      const target = (window as unknown as Record<string, DispatchProbe | undefined>)[name];
      const result = (await target?.dispatch(o, a)) as { changes: { id: string }[] } | undefined;
      return result?.changes[0]?.id ?? '';
    },
    [probe, op, args] as const,
  );
}
