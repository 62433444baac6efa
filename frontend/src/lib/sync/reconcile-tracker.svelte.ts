import { invoke } from '$lib/ipc';
import type { ReconcileEvent, ReconcileReport } from '$lib/ipc/command-records';

export const LINGER_MS = 2500;

export interface ReconcileSnapshot {
  state: 'idle' | 'scanning' | 'done';
  lastReport: ReconcileReport | null;
  candidates: number;
  processed: number;
  cancelling: boolean;
}

export interface ReconcileHooks {
  /** The catalogue changed: the grids and the library status reload. */
  catalogueChanged(): void;
  /** New files were catalogued since `sinceMs`: text recognition and tagging look at them. */
  newImports(sinceMs: number): void;
}

/** Follows every reconcile that the initial scan and the folder watch report. */
export class ReconcileTracker {
  snapshot = $state.raw<ReconcileSnapshot>({ state: 'idle', lastReport: null, candidates: 0, processed: 0, cancelling: false });
  hooks: ReconcileHooks = { catalogueChanged() {}, newImports() {} };
  #startedAt: number | null = null;
  #linger: ReturnType<typeof setTimeout> | null = null;

  readonly #cancelJob: () => Promise<unknown>;
  readonly #now: () => number;

  constructor(
    cancelJob: () => Promise<unknown> = () => invoke('job_cancel', { kind: 'sync' }),
    now: () => number = Date.now
  ) {
    this.#cancelJob = cancelJob;
    this.#now = now;
  }

  #markStart(): void {
    if (this.snapshot.state === 'idle' || this.snapshot.state === 'done') this.#startedAt = this.#now();
  }

  handleEvent(event: ReconcileEvent): void {
    const current = this.snapshot;
    switch (event.type) {
      case 'scanning':
        this.#markStart();
        this.snapshot = { ...current, state: 'scanning', candidates: 0, processed: 0 };
        break;
      case 'started':
        this.#markStart();
        this.snapshot = { ...current, state: 'scanning', candidates: event.candidates };
        break;
      case 'progress':
        this.snapshot = { ...current, state: 'scanning', processed: event.processed };
        break;
      case 'finished': {
        const report = event.report;
        this.snapshot = { ...current, lastReport: report, cancelling: false, state: 'done' };
        const changed =
          report.new_indexed + report.repointed + report.marked_missing + report.cleared_missing + report.restored + report.removed_rows;
        if (changed > 0) this.hooks.catalogueChanged();
        if (report.new_indexed > 0 && this.#startedAt !== null) this.hooks.newImports(this.#startedAt);
        if (this.#linger !== null) clearTimeout(this.#linger);
        this.#linger = setTimeout(() => {
          if (this.snapshot.state === 'done') this.snapshot = { ...this.snapshot, state: 'idle' };
        }, LINGER_MS);
        break;
      }
    }
  }

  async cancel(): Promise<void> {
    if (this.snapshot.state !== 'scanning' || this.snapshot.cancelling) return;
    this.snapshot = { ...this.snapshot, cancelling: true };
    try {
      await this.#cancelJob();
    } catch (error) {
      this.snapshot = { ...this.snapshot, cancelling: false };
      throw error;
    }
  }
}
