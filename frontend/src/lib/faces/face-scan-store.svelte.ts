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

export interface FaceScanCalls {
  run(): Promise<number>;
  status(): Promise<ProcessingStatus>;
  cancel(): Promise<unknown>;
}

const PAGE_CALLS: FaceScanCalls = {
  run: () => invoke('people_scan_run'),
  status: () => invoke('people_processing_status'),
  cancel: () => invoke('job_cancel', { kind: 'face_scan' })
};

function counts(status: ProcessingStatus): { done: number; total: number } | null {
  const phase = status.phase as { phase?: string; done?: number; total?: number } | undefined;
  if (phase?.phase !== 'scanning' && phase?.phase !== 'clustering') return null;
  return { done: phase.done ?? 0, total: phase.total ?? 0 };
}

/** A face pass started from this page: it has no progress channel, so its stored status is polled while it runs. */
export class FaceScanStore {
  snapshot = $state.raw<FaceScanSnapshot>({ running: false, cancelling: false, done: 0, total: 0, failed: false });
  readonly #calls: FaceScanCalls;
  #timer: ReturnType<typeof setInterval> | null = null;

  constructor(calls: FaceScanCalls = PAGE_CALLS) {
    this.#calls = calls;
  }

  /** The photos the pass finished; 0 when one runs already. */
  async run(): Promise<number> {
    if (this.snapshot.running) return 0;
    this.snapshot = { running: true, cancelling: false, done: 0, total: 0, failed: false };
    this.#timer = setInterval(() => void this.#poll(), POLL_MS);
    try {
      return await this.#calls.run();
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
    await this.#calls.cancel();
  }

  async #poll(): Promise<void> {
    const status = await this.#calls.status().catch(() => null);
    const now = status ? counts(status) : null;
    if (now && this.snapshot.running) this.snapshot = { ...this.snapshot, ...now };
  }
}
