// The date picker's calendar over the core's day functions: every step is
// the core's arithmetic, so the picker and the rest of the product agree on
// weeks, month ends and leap days.

import type { CoreClient } from '../core/client.ts';
import type { Day, Month } from '../core/dateTypes.ts';
import type { Calendar } from '../ui/calendar.ts';

type DateCalls = Pick<CoreClient, 'dateCall'>;

/**
 * A calendar whose steps are answered by the core. A step the core refuses
 * or answers with null (a year it cannot write) keeps the day it started
 * from; a month it cannot show has no days.
 */
export function coreCalendar(core: DateCalls): Calendar {
  const day = (fn: string, args: readonly unknown[], from: Day): Day => {
    const answer = core.dateCall<Day | null>(fn, args);
    return answer.ok && typeof answer.value === 'string' ? answer.value : from;
  };
  return {
    addDays: (from, days) => day('addDays', [from, days], from),
    addMonths: (from, months) => day('addMonths', [from, months], from),
    weekStart: (from) => day('weekStart', [from], from),
    monthGrid: (month: Month) => {
      const answer = core.dateCall<Day[] | null>('monthGrid', [month]);
      return answer.ok && Array.isArray(answer.value) ? answer.value : [];
    },
  };
}
