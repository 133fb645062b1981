// Sheets live in the route's `sheet` parameter, so a reload or the Back button
// finds them where they were. Opening the first sheet adds a history entry;
// opening another while one is shown replaces it in place. Closing goes back
// when this sheet's entry was added here and is still the current one, and
// otherwise drops the parameter in place.

import { decodeSheet, encodeSheet, type SheetArgs } from '../ui/sheetAddress.ts';
import type { QueryParams } from './location.ts';
import type { Router } from './router.ts';

export const SHEET_PARAM = 'sheet';

export interface OpenSheet {
  readonly kind: string;
  readonly args: Readonly<Record<string, string>>;
}

/** The sheet the location names, or null. */
export function sheetOf(query: QueryParams): OpenSheet | null {
  const text = query.get(SHEET_PARAM);
  if (text === null || text === '') return null;
  return decodeSheet(text);
}

export class Sheets {
  /** The hash of the entry added for the open sheet, while that is the current entry. */
  private pushedAt: string | null = null;

  constructor(private readonly router: Router) {}

  current(): OpenSheet | null {
    return sheetOf(this.router.state.loc.query);
  }

  open(kind: string, args?: SheetArgs): void {
    const value = encodeSheet(kind, args);
    if (this.current() === null) {
      this.router.setQuery({ [SHEET_PARAM]: value });
      this.pushedAt = this.router.state.hash;
      return;
    }
    const pushed = this.pushedAt === this.router.state.hash;
    this.router.setQuery({ [SHEET_PARAM]: value }, { replace: true });
    this.pushedAt = pushed ? this.router.state.hash : null;
  }

  close(): void {
    if (this.current() === null) return;
    const { hash, canBack } = this.router.state;
    const pushed = this.pushedAt === hash;
    this.pushedAt = null;
    if (pushed && canBack) this.router.back();
    else this.router.setQuery({ [SHEET_PARAM]: null }, { replace: true });
  }
}
