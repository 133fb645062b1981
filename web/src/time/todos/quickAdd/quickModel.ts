// What the quick-add field shows under its text: one chip per piece that will
// be stored. Pure; the date texts and record names come from the caller.

import type { QuickChip, QuickResult } from '../../../core/dateTypes.ts';

/** The fields a quick-add field adds to every todo it makes. */
export interface QuickDefaults {
  day?: string;
  time?: string;
  context?: string;
  project?: string;
  people?: string[];
  about?: string;
  status?: string;
  [key: string]: unknown;
}

/** The defaults the owner removed with their chips. */
export interface Dropped {
  day: boolean;
  context: boolean;
}

export const NOTHING_DROPPED: Dropped = { day: false, context: false };

/** The texts the chips need, from the core and the vault. */
export interface ChipWords {
  /** "Today", "Tomorrow", else weekdayDate: the name of a default day. */
  dayName(day: string): string;
  weekdayDate(day: string): string;
  /** dayTimeLabel of a day (or none) and a time. */
  dayTime(day: string | undefined, time: string): string;
  /** HH:MM of the parsed reminder's moment, or null. */
  reminderTime(result: QuickResult): string | null;
  /** A context's title (recognised chip) and short name (default chip). */
  title(id: string): string;
  shortName(id: string): string;
  /** Its colour name, for the dot of a default context. */
  colour(id: string): string;
}

export type ChipView =
  | { key: string; kind: 'default-day'; label: string; aria: string }
  | { key: string; kind: 'default-context'; label: string; aria: string; colour: string }
  | { key: string; kind: 'parsed'; label: string; chip: QuickChip }
  | { key: string; kind: 'default-duration'; label: string };

export const DEFAULT_DURATION = 30;

const REPEAT_LABELS: Readonly<Record<string, string>> = {
  daily: 'Every day',
  weekly: 'Every week',
  monthly: 'Every month',
  yearly: 'Every year',
};

/** The label of one recognised piece; null for pieces without a chip (people, a time beside a day). */
function parsedLabel(chip: QuickChip, result: QuickResult, words: ChipWords, hasDay: boolean): string | null {
  switch (chip.kind) {
    case 'context':
      return chip.id === undefined ? (chip.value ?? chip.raw) : words.title(chip.id);
    case 'day': {
      const day = words.weekdayDate(chip.value ?? '');
      return result.time === undefined ? day : `${day} ${result.time}`;
    }
    case 'time':
      return hasDay ? null : words.dayTime(result.day, chip.value ?? result.time ?? '');
    case 'duration':
      return `${chip.value ?? String(result.duration ?? '')} min`;
    case 'reminder': {
      const time = words.reminderTime(result);
      return time === null ? 'Remind' : `Remind ${time}`;
    }
    case 'deadline':
      return `Due ${words.weekdayDate(chip.value ?? '')}`;
    case 'repeat':
      return REPEAT_LABELS[chip.value ?? ''] ?? null;
    case 'unknown-tag':
      return `#${chip.value ?? chip.raw.replace(/^#/u, '')} ?`;
    case 'person':
      return null;
  }
}

/** The chips in order: the defaults still in force, then the recognised pieces. */
export function quickChips(
  result: QuickResult | null,
  defaults: QuickDefaults,
  dropped: Dropped,
  words: ChipWords,
): ChipView[] {
  const chips: ChipView[] = [];
  const named = result !== null && (result.day !== undefined || result.time !== undefined);
  if (defaults.day !== undefined && !dropped.day && !named) {
    const label = words.dayName(defaults.day);
    chips.push({ key: 'default-day', kind: 'default-day', label, aria: `${label}, the default. Remove it` });
  }
  const defaultContext = defaults.context ?? defaults.project;
  if (defaultContext !== undefined && !dropped.context && result?.context === undefined) {
    const label = words.shortName(defaultContext);
    chips.push({
      key: 'default-context',
      kind: 'default-context',
      label,
      aria: `${label}, the default. Remove it`,
      colour: words.colour(defaultContext),
    });
  }
  if (result?.kind !== 'todo') return chips;
  const hasDay = result.chips.some((c) => c.kind === 'day');
  const hasDuration = result.chips.some((c) => c.kind === 'duration');
  for (const chip of result.chips) {
    const label = parsedLabel(chip, result, words, hasDay);
    if (label === null) continue;
    chips.push({ key: `${chip.kind}-${String(chip.start)}`, kind: 'parsed', label, chip });
    const carriesTime = chip.kind === 'time' || (chip.kind === 'day' && result.time !== undefined);
    if (carriesTime && !hasDuration)
      chips.push({ key: 'default-duration', kind: 'default-duration', label: `${String(DEFAULT_DURATION)} min` });
  }
  return chips;
}

/** The defaults a submitted line carries: without the day (and its time) or the context the owner removed. */
export function effectiveDefaults(defaults: QuickDefaults, dropped: Dropped): QuickDefaults {
  const out: QuickDefaults = { ...defaults };
  if (dropped.day) {
    delete out.day;
    delete out.time;
  }
  if (dropped.context) {
    delete out.context;
    delete out.project;
  }
  return out;
}

/** Ranges to highlight behind the text: the recognised pieces and the suggestion's word. */
export function highlightRanges(result: QuickResult | null): { start: number; end: number; kind: string }[] {
  if (result === null) return [];
  const ranges: { start: number; end: number; kind: string }[] = result.chips.map((c) => ({
    start: c.start,
    end: c.end,
    kind: c.kind,
  }));
  if (result.suggestion !== undefined)
    ranges.push({ start: result.suggestion.start, end: result.suggestion.end, kind: 'suggestion' });
  return ranges.sort((a, b) => a.start - b.start);
}

/** The text cut into plain and highlighted pieces; overlapping ranges keep the earlier one. */
export function highlightPieces(
  text: string,
  ranges: readonly { start: number; end: number; kind: string }[],
): { text: string; kind: string | null }[] {
  const pieces: { text: string; kind: string | null }[] = [];
  let at = 0;
  for (const r of ranges) {
    if (r.start < at || r.end > text.length) continue;
    if (r.start > at) pieces.push({ text: text.slice(at, r.start), kind: null });
    pieces.push({ text: text.slice(r.start, r.end), kind: r.kind });
    at = r.end;
  }
  if (at < text.length) pieces.push({ text: text.slice(at), kind: null });
  return pieces;
}
