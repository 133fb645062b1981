// The layer stack: every open overlay registers a close action with a rank,
// and Escape closes the one on top. React-free; one stack per window.

export const LAYER_RANK = {
  banner: 0,
  sheet: 10,
  lifted: 20,
  palette: 30,
  dialog: 40,
  picker: 50,
  menu: 60,
  tooltip: 70,
} as const;

export type LayerKind = keyof typeof LAYER_RANK;

interface Layer {
  rank: number;
  order: number;
  close: () => void;
}

export class LayerStack {
  private readonly layers = new Set<Layer>();
  private readonly listeners = new Set<() => void>();
  private counter = 0;

  /**
   * `standBack` answers true while another modal owns the keyboard (the
   * passphrase prompt); `closeTop` then leaves every layer open.
   */
  constructor(private readonly standBack: () => boolean = () => false) {}

  /** Registers a layer; answers its removal, which may be called any number of times. */
  register(kind: LayerKind, close: () => void): () => void {
    const layer: Layer = { rank: LAYER_RANK[kind], order: ++this.counter, close };
    this.layers.add(layer);
    this.changed();
    return () => {
      if (this.layers.delete(layer)) this.changed();
    };
  }

  /** The kind of the top layer, or undefined when none is open. */
  top(): LayerKind | undefined {
    const layer = this.topLayer();
    if (layer === undefined) return undefined;
    return (Object.keys(LAYER_RANK) as LayerKind[]).find((kind) => LAYER_RANK[kind] === layer.rank);
  }

  get size(): number {
    return this.layers.size;
  }

  /**
   * Closes the layer with the highest rank (of equal ranks, the one registered
   * last): removes it, then runs its close action. Answers whether one closed.
   */
  closeTop(): boolean {
    if (this.standBack()) return false;
    const layer = this.topLayer();
    if (layer === undefined) return false;
    this.layers.delete(layer);
    this.changed();
    layer.close();
    return true;
  }

  /** Calls `listener` after every registration and removal; answers its removal. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  }

  /** A slot holding at most one registration: see `LayerSlot`. */
  slot(): LayerSlot {
    return new LayerSlot(this);
  }

  private topLayer(): Layer | undefined {
    let best: Layer | undefined;
    for (const layer of this.layers) {
      if (best === undefined || layer.rank > best.rank || (layer.rank === best.rank && layer.order > best.order)) {
        best = layer;
      }
    }
    return best;
  }

  private changed(): void {
    for (const listener of [...this.listeners]) listener();
  }
}

/**
 * One component's layer: `open` replaces any earlier registration of the slot,
 * `close` removes it quietly, and `release` (when the component goes away)
 * removes an open registration and runs its close action.
 */
export class LayerSlot {
  private current: { unregister: () => void; close: () => void } | null = null;

  constructor(private readonly stack: LayerStack) {}

  get isOpen(): boolean {
    return this.current !== null;
  }

  open(kind: LayerKind, close: () => void): void {
    this.current?.unregister();
    const entry = {
      close,
      unregister: () => {
        /* replaced below */
      },
    };
    entry.unregister = this.stack.register(kind, () => {
      if (this.current === entry) this.current = null;
      close();
    });
    this.current = entry;
  }

  close(): void {
    const entry = this.current;
    this.current = null;
    entry?.unregister();
  }

  release(): void {
    const entry = this.current;
    if (entry === null) return;
    this.current = null;
    entry.unregister();
    entry.close();
  }
}

/** Runs the closers in order until one closes something; answers whether one did. */
export function closeFirst(closers: readonly (() => boolean)[]): boolean {
  return closers.some((close) => close());
}
