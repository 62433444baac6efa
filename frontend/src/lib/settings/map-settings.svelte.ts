import { invoke } from '$lib/ipc';
import type { MapStorageStatus } from '$lib/ipc/command-records';
import { ProgressChannel } from '$lib/ipc/progress-channel';
import type { DownloadEvent } from '$lib/ipc/command-records';
import { ModelDownload } from '$lib/downloads/model-download.svelte';

export interface MapSettingsCommands {
  status(): Promise<MapStorageStatus>;
  clear(): Promise<MapStorageStatus>;
  download(onEvent: (event: DownloadEvent) => void): Promise<unknown>;
}

const programCommands: MapSettingsCommands = {
  status: () => invoke('map_storage_status'),
  clear: () => invoke('map_cache_clear'),
  download: (onEvent) => {
    const channel = new ProgressChannel<DownloadEvent>();
    channel.onmessage = onEvent;
    return invoke('map_pack_download', { onEvent: channel });
  }
};

/** The offline world map and the cache of map areas; it outlives the settings screen. */
export class MapSettingsStore {
  status = $state.raw<MapStorageStatus | null>(null);
  readonly download: ModelDownload;

  readonly #commands: MapSettingsCommands;

  constructor(commands: MapSettingsCommands = programCommands, cancel?: () => Promise<unknown>) {
    this.#commands = commands;
    this.download = new ModelDownload((onEvent) => commands.download(onEvent), cancel);
  }

  async refresh(): Promise<void> {
    this.status = await this.#commands.status();
  }

  async clear(): Promise<void> {
    this.status = await this.#commands.clear();
  }

  async installPack(): Promise<boolean> {
    return this.download.download(() => this.refresh().catch(() => {}));
  }
}

export const mapSettings = new MapSettingsStore();
