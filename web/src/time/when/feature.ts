// The When picker and the reminder popovers: no page of their own. The
// service binds the open workspace so that rows, cards, menus and the
// palette can open the popovers by a record's id.

import type { Feature } from '../../shell/registry.ts';
import { bindWhen } from './binding.ts';

export const whenFeature: Feature = {
  id: 'when',
  name: 'When',
  icon: 'calendar',
  register(registry) {
    registry.service('when', (host) => {
      bindWhen({
        core: host.core,
        dispatch: (op, args, options) => host.dispatch(op, args, options),
        pickers: host.pickers,
        now: () => host.now(),
      });
      return () => {
        bindWhen(null);
      };
    });
  },
};
