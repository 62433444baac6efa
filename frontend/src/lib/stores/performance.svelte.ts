import { invoke } from '$lib/ipc';
import type { PerformanceInfo, PerformanceMode } from '$lib/ipc/command-records';

export interface PerformanceCommands {
  get(): Promise<PerformanceInfo>;
  set(mode: PerformanceMode): Promise<PerformanceInfo>;
}

const programCommands: PerformanceCommands = {
  get: () => invoke('performance_get'),
  set: (mode) => invoke('performance_set', { mode })
};

const MODES: readonly PerformanceMode[] = ['auto', 'light', 'full'];

/** The saved performance mode and what it means on this computer; learnt from the program's replies. */
export class PerformanceStore {
  status = $state.raw<PerformanceInfo | null>(null);
  saveFailed = $state(false);

  readonly #commands: PerformanceCommands;

  constructor(commands: PerformanceCommands = programCommands) {
    this.#commands = commands;
  }

  async refresh(): Promise<void> {
    this.status = await this.#commands.get();
  }

  async refreshQuietly(): Promise<void> {
    await this.refresh().catch(() => {});
  }

  async modeNow(): Promise<PerformanceMode> {
    if (this.status === null) await this.refreshQuietly();
    return this.status?.mode ?? 'auto';
  }

  async profileNow(): Promise<'light' | 'full' | null> {
    if (this.status === null) await this.refreshQuietly();
    const status = this.status;
    if (!status) return null;
    return status.mode === 'auto' ? status.auto_profile : status.mode;
  }

  /** Shows the choice at once and takes the program's reply; a failed save restores the previous state. */
  async setMode(mode: PerformanceMode): Promise<void> {
    const previous = this.status;
    if (!MODES.includes(mode) || previous === null || previous.mode === mode) return;
    this.saveFailed = false;
    this.status = { ...previous, mode };
    try {
      this.status = await this.#commands.set(mode);
    } catch {
      this.status = previous;
      this.saveFailed = true;
    }
  }
}
