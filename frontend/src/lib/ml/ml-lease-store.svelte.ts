// Which other computer, if any, holds the library's machine-learning lease: while one does, the
// screens that start a pass disable it and name that computer.
import { invoke } from '$lib/ipc';
import { PageVisibility, VisibilityPoller } from '$lib/sync/page-visibility';

export const LEASE_POLL_MS = 30_000;

export class MlLeaseStore {
  heldBy = $state<string | null>(null);
  readonly poll: VisibilityPoller;
  readonly #read: () => Promise<{ held_by?: unknown }>;

  constructor(read: () => Promise<{ held_by?: unknown }> = () => invoke('ml_lease_status'), visibility = new PageVisibility()) {
    this.#read = read;
    this.poll = new VisibilityPoller(() => void this.refresh(), LEASE_POLL_MS, visibility);
  }

  get isHeldElsewhere(): boolean {
    return this.heldBy !== null;
  }

  async refresh(): Promise<void> {
    try {
      const status = await this.#read();
      this.heldBy = typeof status?.held_by === 'string' ? status.held_by : null;
    } catch {
      this.heldBy = null;
    }
  }

  /** Polls while the window is visible, until the returned function is called. */
  watch(): () => void {
    return this.poll.watch();
  }
}
