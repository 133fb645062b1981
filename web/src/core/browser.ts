// Loads the core in the page. The module is a separate file of the build, so
// the content security policy needs only 'wasm-unsafe-eval' to compile it.

import coreUrl from './generated/folian_core.wasm?url';
import { CoreClient } from './client.ts';

export function loadCore(): Promise<CoreClient> {
  return CoreClient.load(fetch(coreUrl));
}
