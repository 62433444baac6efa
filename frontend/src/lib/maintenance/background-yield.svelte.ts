import { invoke } from '$lib/ipc';
import type { ActivityStatus, PerformanceMode } from '$lib/ipc/command-records';

export interface YieldCommands {
  report(busy: boolean): Promise<ActivityStatus>;
  status(): Promise<ActivityStatus>;
}

const programCommands: YieldCommands = {
  report: (busy) => invoke('background_activity_report', { busy }),
  status: () => invoke('background_yield_status')
};

export const PAUSE_POLL_MS = 250;

/** Whether the user counts as busy for the background work of the program and the page. */
export function userBusy(input: { viewerOpen: boolean; editorOpen: boolean; foregroundWork: number; hidden: boolean }): boolean {
  return input.viewerOpen || input.editorOpen || input.foregroundWork > 0 || input.hidden;
}

/** The program's answer on whether background work steps aside, and the foreground work count. */
export class BackgroundYieldStore {
  paused = $state(false);
  foregroundWork = $state(0);
  #lastReported: boolean | null = null;
  #seenMode: PerformanceMode | null = null;
  #resumeTimer: ReturnType<typeof setTimeout> | null = null;
  readonly #commands: YieldCommands;

  constructor(commands: YieldCommands = programCommands) {
    this.#commands = commands;
  }

  /** Sends a change of the busy state; the same value is never sent twice in a row. */
  async report(busy: boolean): Promise<void> {
    if (this.#lastReported === busy) return;
    this.#lastReported = busy;
    this.apply(await this.#commands.report(busy));
  }

  async refresh(): Promise<void> {
    this.apply(await this.#commands.status());
  }

  /**
   * The program holds background work back only in the light profile: a change of the saved mode
   * from one seen before reads the answer again (failures ignored). The first mode seen does nothing.
   */
  followMode(mode: PerformanceMode | null): void {
    if (mode === null) return;
    const previous = this.#seenMode;
    this.#seenMode = mode;
    if (previous !== null && previous !== mode) void this.refresh().catch(() => {});
  }

  apply(status: ActivityStatus): void {
    this.paused = status.paused;
    this.clearResumeTimer();
    if (status.paused && typeof status.resumes_in_ms === 'number') {
      this.#resumeTimer = setTimeout(() => {
        this.#resumeTimer = null;
        void this.refresh().catch(() => {});
      }, status.resumes_in_ms);
    }
  }

  beginForegroundWork(): () => void {
    this.foregroundWork++;
    let released = false;
    return () => {
      if (released) return;
      released = true;
      this.foregroundWork--;
    };
  }

  async waitWhilePaused(cancelled: () => boolean): Promise<void> {
    while (this.paused && !cancelled()) await new Promise((done) => setTimeout(done, PAUSE_POLL_MS));
  }

  clearResumeTimer(): void {
    if (this.#resumeTimer !== null) clearTimeout(this.#resumeTimer);
    this.#resumeTimer = null;
  }

  reset(): void {
    this.clearResumeTimer();
    this.#lastReported = null;
    this.paused = false;
    this.foregroundWork = 0;
  }
}
