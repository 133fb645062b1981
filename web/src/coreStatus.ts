import type { CoreClient } from './core/client.ts';

export type CoreStatus =
  { phase: 'loading' } | { phase: 'ready'; version: string; slugCheck: string } | { phase: 'failed'; message: string };

/** The text whose slug the page shows as a sign that the core computes, not just loads. */
export const SLUG_CHECK_INPUT = 'Ana & Bor';

/** Asks a loaded core who it is and has it do one small piece of work. */
export function probeCore(client: CoreClient): CoreStatus {
  const version = client.version();
  if (!version.ok) return { phase: 'failed', message: version.error.message };
  const slug = client.textSlugify(SLUG_CHECK_INPUT);
  if (!slug.ok) return { phase: 'failed', message: slug.error.message };
  return { phase: 'ready', version: version.value, slugCheck: slug.value };
}

export function loadFailure(reason: unknown): CoreStatus {
  const detail = reason instanceof Error ? reason.message : String(reason);
  return { phase: 'failed', message: `The local core could not be started. ${detail}` };
}
