import { invoke } from '$lib/ipc';
import type { ProcessingStatus } from '$lib/ipc/command-records';

export const POLL_MS = 1000;

export interface FaceScanSnapshot {
  running: boolean;
  cancelling: boolean;
  /** Photos no longer waiting, out of all photos outside the trash, as the pass last stored them. */
  done: number;
  total: number;
  failed: boolean;
}

/** The plain pass, the rescan that keeps named people, and the rescan from scratch. */
export type FaceScanKind = 'run' | 'rescan' | 'full';

export interface FaceScanCalls {
  run(kind: FaceScanKind): Promise<number>;
  status(): Promise<ProcessingStatus>;
  cancel(): Promise<unknown>;
}

const PAGE_CALLS: FaceScanCalls = {
  run: (kind) =>
    kind === 'run' ? invoke('people_scan_run') : kind === 'rescan' ? invoke('people_rescan') : invoke('people_rescan_full'),
  status: () => invoke('people_processing_status'),
  cancel: () => invoke('job_cancel', { kind: 'face_scan' })
};

/** Photos counted while faces are being found; grouping them afterwards has no count of its own. */
function counts(status: ProcessingStatus): { done: number; total: number } {
  const phase = status.phase as { phase?: string; done?: number; total?: number } | undefined;
  if (phase?.phase !== 'scanning') return { done: 0, total: 0 };
  return { done: phase.done ?? 0, total: phase.total ?? 0 };
}

/** A face pass started from this page: it has no progress channel, so its stored status is polled while it runs. */
export class FaceScanStore {
  snapshot = $state.raw<FaceScanSnapshot>({ running: false, cancelling: false, done: 0, total: 0, failed: false });
  readonly #calls: FaceScanCalls;
  #timer: ReturnType<typeof setInterval> | null = null;
  #pass: Promise<number> | null = null;

  constructor(calls: FaceScanCalls = PAGE_CALLS) {
    this.#calls = calls;
  }

  /** The photos the pass finished. A start while a pass runs follows that pass instead. */
  run(kind: FaceScanKind = 'run'): Promise<number> {
    this.#pass ??= this.#run(kind).finally(() => (this.#pass = null));
    return this.#pass;
  }

  async #run(kind: FaceScanKind): Promise<number> {
    this.snapshot = { running: true, cancelling: false, done: 0, total: 0, failed: false };
    this.#timer = setInterval(() => void this.#poll(), POLL_MS);
    try {
      return await this.#calls.run(kind);
    } catch (error) {
      this.snapshot = { ...this.snapshot, failed: true };
      throw error;
    } finally {
      if (this.#timer !== null) clearInterval(this.#timer);
      this.#timer = null;
      this.snapshot = { ...this.snapshot, running: false, cancelling: false };
    }
  }

  async cancel(): Promise<void> {
    if (!this.snapshot.running) return;
    this.snapshot = { ...this.snapshot, cancelling: true };
    try {
      await this.#calls.cancel();
    } catch (error) {
      // Not sent: the user may ask again.
      this.snapshot = { ...this.snapshot, cancelling: false };
      throw error;
    }
  }

  async #poll(): Promise<void> {
    const status = await this.#calls.status().catch(() => null);
    if (status && this.snapshot.running) this.snapshot = { ...this.snapshot, ...counts(status) };
  }
}
