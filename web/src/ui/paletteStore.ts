// The palette's open state (its contents belong to the palette itself):
// opening remembers the focused element and registers the palette layer, and
// until the palette's field exists typed characters build its query, Backspace
// removes the last one and Enter is kept as a pending confirmation.

import type { LayerStack } from './layers.ts';

export interface PaletteState {
  open: boolean;
  scope: string;
  query: string;
  /** Enter was pressed before the field existed. */
  pendingEnter: boolean;
}

const CLOSED: PaletteState = { open: false, scope: 'all', query: '', pendingEnter: false };

export class PaletteStore {
  private state: PaletteState = CLOSED;
  private readonly listeners = new Set<() => void>();
  private opener: HTMLElement | null = null;
  private unregister: (() => void) | null = null;
  private stopTyping: (() => void) | null = null;

  constructor(
    private readonly layers: LayerStack,
    private readonly doc: Document = document,
  ) {}

  readonly current = (): PaletteState => this.state;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  openPalette(scope = 'all', query = ''): void {
    if (!this.state.open) {
      const active = this.doc.activeElement;
      this.opener = active instanceof HTMLElement && active !== this.doc.body ? active : null;
      this.unregister = this.layers.register('palette', () => {
        this.closePalette();
      });
      this.collect();
    }
    this.set({ open: true, scope, query, pendingEnter: false });
  }

  /** The field now exists and has focus: typing goes to it from here on. Answers the state to start from. */
  fieldReady(): PaletteState {
    this.stopTyping?.();
    this.stopTyping = null;
    const state = this.state;
    if (state.pendingEnter) this.set({ ...state, pendingEnter: false });
    return state;
  }

  closePalette(): void {
    if (!this.state.open) return;
    this.stopTyping?.();
    this.stopTyping = null;
    this.unregister?.();
    this.unregister = null;
    this.set(CLOSED);
    const opener = this.opener;
    this.opener = null;
    if (opener?.isConnected) opener.focus();
  }

  private collect(): void {
    const onKey = (event: KeyboardEvent) => {
      if (event.ctrlKey || event.metaKey || event.altKey || event.isComposing) return;
      const state = this.state;
      if (event.key === 'Backspace') this.set({ ...state, query: state.query.slice(0, -1) });
      else if (event.key === 'Enter') this.set({ ...state, pendingEnter: true });
      else if (/^.$/su.test(event.key)) this.set({ ...state, query: state.query + event.key });
      else return;
      event.preventDefault();
    };
    this.doc.addEventListener('keydown', onKey, true);
    this.stopTyping = () => {
      this.doc.removeEventListener('keydown', onKey, true);
    };
  }

  private set(next: PaletteState): void {
    this.state = next;
    for (const listener of [...this.listeners]) listener();
  }
}
