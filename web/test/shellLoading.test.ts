// Lazily loaded views with the page reload after a failed load, and the flush
// that runs before the workspace changes what it shows.

import { describe, expect, test, vi } from 'vitest';
import { EDIT_FAILED_MESSAGE, EDIT_LIVE_MESSAGE, Flusher, type EditOutcome } from '../src/shell/flush.ts';
import { CHUNK_CHECK_MS, ChunkRecovery, LazyModule, type ReloadPort } from '../src/shell/lazy.ts';

/** Lets every pending promise callback run. */
async function settle(): Promise<void> {
  for (let i = 0; i < 10; i++) await Promise.resolve();
}

describe('a lazily loaded view', () => {
  test('loads once, on the first request, and offers the default export', async () => {
    const loader = vi.fn(() => Promise.resolve({ default: 'TodosPage' }));
    const lazy = new LazyModule(loader);
    expect(lazy.getSnapshot()).toStrictEqual({ status: 'idle' });
    expect(loader).not.toHaveBeenCalled();
    lazy.request();
    lazy.request();
    expect(lazy.getSnapshot()).toStrictEqual({ status: 'loading' });
    await settle();
    expect(lazy.getSnapshot()).toStrictEqual({ status: 'ready', module: 'TodosPage' });
    lazy.request();
    expect(loader).toHaveBeenCalledTimes(1);
  });

  test('a failed load is reported and not tried again', async () => {
    const failure = new Error('Failed to fetch dynamically imported module');
    const loader = vi.fn(() => Promise.reject(failure));
    const failed = vi.fn();
    const lazy = new LazyModule(loader, failed);
    lazy.request();
    await settle();
    expect(lazy.getSnapshot()).toStrictEqual({ status: 'failed', error: failure });
    expect(failed).toHaveBeenCalledWith(failure);
    lazy.request();
    expect(loader).toHaveBeenCalledTimes(1);
  });
});

class FakePage implements ReloadPort {
  state: unknown = { orvo: 2 };
  ticks: { ms: number; tick: () => void }[] = [];
  probes = 0;
  answer: boolean | Error = true;
  reloads = 0;
  failReplace = false;
  onProbe: () => void = () => undefined;

  historyState(): unknown {
    return this.state;
  }
  replaceState(state: unknown): void {
    if (this.failReplace) throw new Error('refused');
    this.state = state;
  }
  probe(): Promise<boolean> {
    this.probes += 1;
    this.onProbe();
    return this.answer instanceof Error ? Promise.reject(this.answer) : Promise.resolve(this.answer);
  }
  reload(): void {
    this.reloads += 1;
  }
  every(ms: number, tick: () => void): () => void {
    const entry = { ms, tick };
    this.ticks.push(entry);
    return () => {
      this.ticks = this.ticks.filter((t) => t !== entry);
    };
  }
  async tick(): Promise<void> {
    for (const t of [...this.ticks]) t.tick();
    await settle();
  }
}

describe('reload after a failed load', () => {
  test('waits for a safe moment, asks the page, records the reload in the entry, then reloads', async () => {
    const page = new FakePage();
    const recovery = new ChunkRecovery(page);
    let editing = true;
    recovery.addVeto(() => editing);
    recovery.chunkFailed();
    recovery.chunkFailed();
    expect(recovery.getSnapshot()).toBe(true);
    expect(page.ticks.map((t) => t.ms)).toStrictEqual([CHUNK_CHECK_MS]);

    await page.tick();
    expect(page.probes).toBe(0);

    editing = false;
    page.answer = false;
    await page.tick();
    expect([page.probes, page.reloads]).toStrictEqual([1, 0]);

    page.answer = new Error('offline');
    await page.tick();
    expect([page.probes, page.reloads]).toStrictEqual([2, 0]);

    page.answer = true;
    await page.tick();
    expect(page.state).toStrictEqual({ orvo: 2, chunkReload: true });
    expect(page.reloads).toBe(1);
    expect(page.ticks).toHaveLength(0);
  });

  test('an entry already reloaded for this is not reloaded again', () => {
    const page = new FakePage();
    page.state = { orvo: 2, chunkReload: true };
    const recovery = new ChunkRecovery(page);
    recovery.chunkFailed();
    expect(recovery.getSnapshot()).toBe(true);
    expect(page.ticks).toHaveLength(0);
  });

  test('no reload when it stopped being safe during the request, or the entry cannot record it', async () => {
    const page = new FakePage();
    const recovery = new ChunkRecovery(page);
    let overlayOpen = false;
    const removeVeto = recovery.addVeto(() => overlayOpen);
    page.onProbe = () => {
      overlayOpen = true;
    };
    recovery.chunkFailed();
    await page.tick();
    expect([page.probes, page.reloads]).toStrictEqual([1, 0]);

    removeVeto();
    page.failReplace = true;
    await page.tick();
    expect([page.probes, page.reloads]).toStrictEqual([2, 0]);
  });

  test('a veto that fails counts as a veto', () => {
    const recovery = new ChunkRecovery(new FakePage());
    expect(recovery.safe()).toBe(true);
    recovery.addVeto(() => {
      throw new Error('no');
    });
    expect(recovery.safe()).toBe(false);
  });
});

describe('flush', () => {
  test('runs its steps and hooks in order, the hooks as registered', async () => {
    const log: string[] = [];
    const step = (name: string) => () => {
      log.push(name);
    };
    const flusher = new Flusher({
      blur: step('blur'),
      liveEdits: () => [],
      drafts: () => [
        async () => {
          await settle();
          log.push('draft 1');
        },
        () => {
          log.push('draft 2');
          return Promise.resolve();
        },
      ],
      savePanes: step('panes'),
      backendIdle: () => {
        log.push('idle');
        return Promise.resolve();
      },
      retryPrefs: () => {
        log.push('prefs');
        return Promise.resolve();
      },
      clearError: step('clear'),
    });
    flusher.addHook(step('camera'));
    const removed = flusher.addHook(step('removed'));
    flusher.addHook(async () => {
      await settle();
      log.push('import');
    });
    removed();
    await flusher.flush();
    expect(log).toStrictEqual(['blur', 'camera', 'import', 'draft 1', 'draft 2', 'panes', 'idle', 'prefs', 'clear']);
  });

  test('a failing step ends the flush with its error and runs nothing after it', async () => {
    const log: string[] = [];
    const step = (name: string) => () => {
      log.push(name);
    };
    const flusher = new Flusher({
      drafts: () => [() => Promise.reject(new Error('This note changed while you were editing.'))],
      clearError: step('clear'),
    });
    flusher.addHook(step('hook'));
    await expect(flusher.flush()).rejects.toThrow('This note changed while you were editing.');
    const hooked = new Flusher({ clearError: step('clear') });
    hooked.addHook(() => Promise.reject(new Error('Finish the import first')));
    await expect(hooked.flush()).rejects.toThrow('Finish the import first');
    expect(log).toStrictEqual(['hook']);
  });

  test.each<[string, EditOutcome[] | 'rejects', string | null]>([
    ['saved edits', ['saved', 'saved'], null],
    ['a failed edit', ['saved', 'failed'], EDIT_FAILED_MESSAGE],
    ['a refused edit', ['refused'], EDIT_FAILED_MESSAGE],
    ['an edit whose save threw', 'rejects', EDIT_FAILED_MESSAGE],
  ])('live edits: %s', async (_name, outcomes, message) => {
    let live: Promise<EditOutcome>[] =
      outcomes === 'rejects' ? [Promise.reject(new Error('x'))] : outcomes.map((o) => Promise.resolve(o));
    const flusher = new Flusher({
      liveEdits: () => {
        const now = live;
        live = [];
        return now;
      },
    });
    if (message === null) await expect(flusher.flush()).resolves.toBeUndefined();
    else await expect(flusher.flush()).rejects.toThrow(message);
  });

  test('edits that keep starting new ones settle within ten passes or the flush gives up', async () => {
    let remaining = 9;
    const chain = new Flusher({
      liveEdits: () => (remaining-- > 0 ? [Promise.resolve<EditOutcome>('saved')] : []),
    });
    await expect(chain.flush()).resolves.toBeUndefined();

    const endless = new Flusher({ liveEdits: () => [Promise.resolve<EditOutcome>('saved')] });
    await expect(endless.flush()).rejects.toThrow(EDIT_LIVE_MESSAGE);
  });
});
