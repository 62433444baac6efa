import { cancelImport, importPaths } from '$lib/commands/importing';
import type { ImportEvent, ImportStats } from '$lib/ipc/command-records';
import { applyImportEvent, IDLE, ZERO_STATS, type ImportState } from './import-state';
import { requestCancel } from '$lib/stores/cancel-request';

const BATCH_MS = 100;

type Runner = (onEvent: (event: ImportEvent) => void) => Promise<ImportStats | null>;

/**
 * One import (or adoption) at a time, its progress and its outcome. Messages are applied in
 * batches every 100 ms so that a fast import does not redraw the dialog for every file.
 */
export class ImportStore {
  state = $state.raw<ImportState>(IDLE);
  hidden = $state(false);
  cancelling = $state(false);
  isDialogVisible = $derived((this.state.active || this.state.lastFinishedStats !== null) && !this.hidden);

  readonly #importPaths: typeof importPaths;
  readonly #cancel: typeof cancelImport;

  constructor(run: typeof importPaths = importPaths, cancel: typeof cancelImport = cancelImport) {
    this.#importPaths = run;
    this.#cancel = cancel;
  }

  async run(paths: string[]): Promise<ImportStats> {
    if (this.state.active || paths.length === 0) return this.state.lastFinishedStats ?? ZERO_STATS;
    let returned: ImportStats | null = null;
    await this.#track(async (onEvent) => (returned = await this.#importPaths(paths, onEvent)));
    return this.state.lastFinishedStats ?? returned ?? ZERO_STATS;
  }

  /** Runs an adoption through the same progress; null when another run is active. */
  async runAdoption<T>(start: (onEvent: (event: ImportEvent) => void) => Promise<T>): Promise<T | null> {
    if (this.state.active) return null;
    let answer: T | null = null;
    await this.#track(async (onEvent) => {
      answer = await start(onEvent);
      return null;
    });
    return answer;
  }

  cancel(): Promise<void> {
    return requestCancel(this, this.state.active, () => this.#cancel());
  }

  hide(): void {
    if (this.state.active) this.hidden = true;
  }

  show(): void {
    this.hidden = false;
  }

  close(): void {
    if (this.state.active) return;
    this.hidden = false;
    this.state = IDLE;
  }

  async #track(runner: Runner): Promise<void> {
    this.state = { ...IDLE, active: true, scanning: true, startedAt: Date.now() };
    this.hidden = false;
    this.cancelling = false;
    let queue: ImportEvent[] = [];
    let finished = false;
    const flush = () => {
      let next = this.state;
      for (const event of queue) {
        if (finished) break;
        next = applyImportEvent(next, event);
        if (event.type === 'finished') finished = true;
      }
      queue = [];
      if (next !== this.state) this.state = next;
    };
    const timer = setInterval(flush, BATCH_MS);
    try {
      const stats = await runner((event) => {
        if (finished) return;
        queue.push(event);
        if (event.type === 'finished') flush();
      });
      flush();
      if (!finished && stats) this.state = applyImportEvent(this.state, { type: 'finished', stats });
    } finally {
      clearInterval(timer);
      this.cancelling = false;
      if (this.state.active) this.state = { ...this.state, active: false, scanning: false, currentPath: null };
    }
  }
}
