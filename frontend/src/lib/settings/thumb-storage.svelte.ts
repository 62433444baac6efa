import { invoke } from '$lib/ipc';
import type { ThumbStorageStatus } from '$lib/ipc/command-records';

export interface ThumbStorageCommands {
  status(): Promise<ThumbStorageStatus>;
  setCapacity(capacityBytes: number): Promise<ThumbStorageStatus>;
}

const programCommands: ThumbStorageCommands = {
  status: () => invoke('thumb_storage_status'),
  setCapacity: (capacityBytes) => invoke('thumb_storage_set_capacity', { capacityBytes })
};

/** How much the thumbnail cache of a shared library holds and may hold, as the program last said. */
export class ThumbStorageStore {
  status = $state.raw<ThumbStorageStatus | null>(null);

  readonly #commands: ThumbStorageCommands;

  constructor(commands: ThumbStorageCommands = programCommands) {
    this.#commands = commands;
  }

  async refresh(): Promise<void> {
    this.status = await this.#commands.status();
  }

  /** The reply becomes the status, so usage and selection follow what the program now holds. */
  async setCapacity(capacityBytes: number): Promise<void> {
    this.status = await this.#commands.setCapacity(capacityBytes);
  }
}
