// One machine-learning pass over the library (text recognition or tagging), started from the
// settings or after an import, followed through its progress messages.
import { progressText } from '$lib/activity/activity-logic';
import { errorText } from '$lib/ipc';
import type { ScanEvent } from '$lib/ipc/command-records';
import { requestCancel } from '$lib/stores/cancel-request';

export interface ScanOwner {
  /** Runs the scan command; `importedSinceUnixMs` null scans everything still waiting. */
  start(onEvent: (event: ScanEvent) => void, importedSinceUnixMs: number | null): Promise<unknown>;
  /** Asks the running scan to stop. */
  cancel(): Promise<unknown>;
  /** Whether the installed models can run the scan, or null while that is not known. */
  ready(): boolean | null;
  /** Reads the status again. */
  refresh(): Promise<unknown>;
  /** Forgets what the viewer read of single assets, which a scan may change. */
  clearViewerCache(): void;
}

export class LibraryScan {
  running = $state(false);
  cancelling = $state(false);
  done = $state(0);
  total = $state(0);
  lastError = $state<string | null>(null);

  readonly #owner: ScanOwner;

  constructor(owner: ScanOwner) {
    this.#owner = owner;
  }

  /** The last scan ended with an error. */
  get failed(): boolean {
    return this.lastError !== null;
  }

  applyEvent(event: ScanEvent): void {
    switch (event.type) {
      case 'started':
        this.total = event.total;
        this.done = 0;
        break;
      case 'progress':
        this.done = event.done;
        this.total = event.total;
        break;
      case 'finished':
        this.done = event.scanned;
        break;
      case 'failed':
        this.lastError = event.message;
        break;
    }
  }

  /** Does nothing while a scan runs; the status is read again however the scan ended. */
  async run(importedSinceUnixMs: number | null = null): Promise<void> {
    if (this.running) return;
    this.running = true;
    this.cancelling = false;
    this.done = 0;
    this.total = 0;
    this.lastError = null;
    this.#owner.clearViewerCache();
    try {
      await this.#owner.start((event) => this.applyEvent(event), importedSinceUnixMs);
    } catch (error) {
      this.lastError ??= errorText(error);
    } finally {
      this.running = false;
      this.cancelling = false;
    }
    await this.#owner.refresh().catch(() => {});
  }

  cancel(): Promise<void> {
    return requestCancel(this, this.running, () => this.#owner.cancel());
  }

  /** After an import or a reconcile: scans what arrived since then, when the models are there. */
  async runNew(sinceUnixMs: number): Promise<void> {
    if (this.#owner.ready() === null) await this.#owner.refresh().catch(() => {});
    if (this.#owner.ready() === true) await this.run(sinceUnixMs);
  }
}

/** "40 of 100 · 40%": the scan's items, then its whole percent; empty while the total is unknown. */
export function scanProgressText(scan: Pick<LibraryScan, 'done' | 'total'>, t: Parameters<typeof progressText>[1]): string {
  return progressText(
    {
      kind: 'ocrScan',
      state: 'running',
      done: scan.done,
      total: scan.total,
      fraction: scan.total > 0 ? Math.min(1, scan.done / scan.total) : null,
      unit: 'items',
      cancellable: true
    },
    t
  );
}
