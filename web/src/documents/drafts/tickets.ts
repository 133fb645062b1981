// The window's live edits: every save of a note's text runs under a ticket,
// so that a flush can wait for the saves in flight, and so that no save starts
// while the edits are taken over (a lock or a hand-over is saving them).

import type { EditOutcome } from '../../shell/flush.ts';

export type TicketState = 'reserved' | 'running' | 'completed' | 'refused' | 'failed' | 'cancelled';

export class Ticket {
  private current: TicketState = 'reserved';
  private resolve!: (state: TicketState) => void;
  /** Resolves with the state the ticket settled in. */
  readonly settled: Promise<TicketState>;

  constructor(private readonly leave: (ticket: Ticket) => void) {
    this.settled = new Promise((resolve) => {
      this.resolve = resolve;
    });
  }

  get state(): TicketState {
    return this.current;
  }

  /** Cancels a ticket that has not started; answers whether it did. */
  cancel(): boolean {
    if (this.current !== 'reserved') return false;
    this.settle('cancelled');
    return true;
  }

  /**
   * Runs the work once `valid` still holds (the backend, the channel and the
   * lease are unchanged): `completed` with the work's answer, `refused` when
   * it no longer holds or the ticket was cancelled, `failed` when it throws.
   */
  async run<T>(valid: () => boolean, work: () => Promise<T>): Promise<{ state: TicketState; value?: T }> {
    if (this.current !== 'reserved') return { state: this.current };
    if (!valid()) {
      this.settle('refused');
      return { state: 'refused' };
    }
    this.current = 'running';
    try {
      const value = await work();
      this.settle('completed');
      return { state: 'completed', value };
    } catch {
      this.settle('failed');
      return { state: 'failed' };
    }
  }

  private settle(state: TicketState): void {
    this.current = state;
    this.leave(this);
    this.resolve(state);
  }
}

export class EditTickets {
  private readonly live = new Set<Ticket>();
  private holders = 0;

  /** A new ticket in the live set; null while the edits are taken over. */
  reserve(): Ticket | null {
    if (this.holders > 0) return null;
    const ticket = new Ticket((done) => {
      this.live.delete(done);
    });
    this.live.add(ticket);
    return ticket;
  }

  get takenOver(): boolean {
    return this.holders > 0;
  }

  /** Holds the edits exclusively until the answer is called; reserved tickets are cancelled. */
  takeOver(): () => void {
    this.holders++;
    for (const ticket of [...this.live]) ticket.cancel();
    let released = false;
    return () => {
      if (released) return;
      released = true;
      this.holders--;
    };
  }

  /**
   * The edits a flush waits on: the tickets running now. A save the backend
   * refused is kept in its draft, which the flush saves again and reports.
   */
  running(): Promise<EditOutcome>[] {
    return [...this.live]
      .filter((ticket) => ticket.state === 'running')
      .map((ticket) => ticket.settled.then((state): EditOutcome => (state === 'failed' ? 'failed' : 'saved')));
  }

  get size(): number {
    return this.live.size;
  }
}
