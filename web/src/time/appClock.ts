// The application clock, the only source of "now". Its values are wall times
// of Europe/Ljubljana in naive form: the calendar fields of the wall time read
// as if they were UTC, so day arithmetic never meets a daylight-saving change.

const ZONE = 'Europe/Ljubljana';

let formatter: Intl.DateTimeFormat | undefined;

/** One formatter for the life of the page: the reminder scheduler asks every second. */
function zoneFormatter(): Intl.DateTimeFormat {
  formatter ??= new Intl.DateTimeFormat('en-GB', {
    timeZone: ZONE,
    hourCycle: 'h23',
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
  });
  return formatter;
}

/** Naive milliseconds of the zone's wall time at the instant `ms` (default: the system time). */
export function now(ms: number = Date.now()): number {
  const fields: Partial<Record<Intl.DateTimeFormatPartTypes, number>> = {};
  for (const part of zoneFormatter().formatToParts(ms)) {
    if (part.type !== 'literal') fields[part.type] = Number(part.value);
  }
  const wall = new Date(0);
  wall.setUTCFullYear(fields.year ?? 1970, (fields.month ?? 1) - 1, fields.day ?? 1);
  wall.setUTCHours(fields.hour ?? 0, fields.minute ?? 0, fields.second ?? 0, 0);
  return wall.getTime() + (((ms % 1000) + 1000) % 1000);
}

/** `now` as a Stamp, YYYY-MM-DDTHH:MM:SS. */
export function iso(ms?: number): string {
  return new Date(now(ms)).toISOString().slice(0, 19);
}

/** Today's Day, YYYY-MM-DD. */
export function today(ms?: number): string {
  return iso(ms).slice(0, 10);
}
