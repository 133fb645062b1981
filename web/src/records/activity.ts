// The model of a record's activity section: its lines newest first, runs of
// one agent's lines folded into one line with a counter, who did it, when,
// and the collapsed header.

import type { CoreClient } from '../core/client.ts';
import type { DateCall } from '../core/dateTypes.ts';
import type { ActivityEntry } from '../core/vault.ts';

/** Lines by one agent closer than this to the newest line of their run are folded into it. */
export const AGENT_RUN_MS = 600_000;

/** The fixed text of the owner's avatar. */
export const OWNER_INITIALS = 'TA';

export type ActorIcon = 'terminal' | 'dot' | 'avatar';

/** One shown line: the newest line of a run and how many further lines it stands for. */
export interface ActivityGroup {
  line: ActivityEntry;
  more: number;
}

export interface ActivityRow {
  /** "you", the agent's name, or the actor label. */
  actor: string;
  icon: ActorIcon;
  /** The line's text with its first letter in lower case. */
  text: string;
  /** "today 14:05", "yesterday 09:30", "Tue 18:00", "5. 3.". */
  moment: string;
  /** Shown as "+N" when above 0. */
  more: number;
  line: ActivityEntry;
}

export interface ActivityView {
  /** "Activity · <count> · last by <actor> <moment>". */
  header: string;
  rows: ActivityRow[];
}

function isAgent(label: string): boolean {
  return label.startsWith('agent/');
}

/** Naive milliseconds of a Stamp; NaN for anything else. */
function stampMs(stamp: string): number {
  const m = /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2}))?/.exec(stamp);
  if (m === null) return NaN;
  const [y = 0, mo = 1, d = 1, h = 0, mi = 0, s = 0] = m
    .slice(1)
    .map((part: string | undefined) => Number(part ?? '0'));
  return Date.UTC(y, mo - 1, d, h, mi, s);
}

/**
 * Folds consecutive lines (newest first) by the same agent that lie less than
 * AGENT_RUN_MS before the newest line of their run into that line.
 */
export function groupActivity(lines: readonly ActivityEntry[]): ActivityGroup[] {
  const groups: ActivityGroup[] = [];
  let head: { group: ActivityGroup; ms: number } | undefined;
  for (const line of lines) {
    const ms = stampMs(line.at);
    if (
      head !== undefined &&
      isAgent(line.actor) &&
      line.actor === head.group.line.actor &&
      head.ms - ms < AGENT_RUN_MS
    ) {
      head.group.more += 1;
      continue;
    }
    const group = { line, more: 0 };
    groups.push(group);
    head = { group, ms };
  }
  return groups;
}

/** "you" for the owner, the agent's name for an agent, else the label. */
export function actorName(label: string): string {
  if (label.startsWith('tamsel')) return 'you';
  if (isAgent(label)) return label.slice('agent/'.length);
  return label;
}

export function actorIcon(label: string): ActorIcon {
  if (label.startsWith('tamsel')) return 'avatar';
  if (isAgent(label)) return 'terminal';
  return 'dot';
}

/** The text with its first character in lower case. */
export function lowerFirst(text: string): string {
  const first = text.codePointAt(0);
  if (first === undefined) return text;
  const char = String.fromCodePoint(first);
  return char.toLowerCase() + text.slice(char.length);
}

/**
 * The moment of each Stamp as the activity section shows it, relative to
 * `now`: "today" or "yesterday" and the time, the short weekday and the time
 * for 2 to 6 days ago, else the short date. One crossing into the core.
 */
export function momentTexts(core: Pick<CoreClient, 'dateBatch'>, stamps: readonly string[], now: string): string[] {
  const today = now.slice(0, 10);
  const calls: DateCall[] = [];
  for (const stamp of stamps) {
    const day = stamp.slice(0, 10);
    calls.push(
      { fn: 'daysBetween', args: [day, today] },
      { fn: 'relativePast', args: [day, today] },
      { fn: 'shortDate', args: [day, today] },
    );
  }
  const answer = core.dateBatch(calls);
  const values = answer.ok ? answer.value : [];
  return stamps.map((stamp, i) => {
    const days = values[3 * i];
    const weekday = values[3 * i + 1];
    const date = values[3 * i + 2];
    const time = stamp.slice(11, 16);
    if (days === 0) return `today ${time}`;
    if (days === 1) return `yesterday ${time}`;
    if (typeof days === 'number' && days >= 2 && days <= 6 && typeof weekday === 'string') return `${weekday} ${time}`;
    return typeof date === 'string' ? date : stamp.slice(0, 10);
  });
}

/** The section for lines newest first (at most the last 10 of a record). */
export function activityView(
  core: Pick<CoreClient, 'dateBatch'>,
  lines: readonly ActivityEntry[],
  now: string,
): ActivityView {
  const groups = groupActivity(lines);
  const moments = momentTexts(
    core,
    groups.map((g) => g.line.at),
    now,
  );
  const rows = groups.map((g, i): ActivityRow => ({
    actor: actorName(g.line.actor),
    icon: actorIcon(g.line.actor),
    text: lowerFirst(g.line.text),
    moment: moments[i] ?? '',
    more: g.more,
    line: g.line,
  }));
  const last = rows[0];
  const header =
    last === undefined
      ? `Activity · ${String(lines.length)}`
      : `Activity · ${String(lines.length)} · last by ${last.actor} ${last.moment}`;
  return { header, rows };
}
