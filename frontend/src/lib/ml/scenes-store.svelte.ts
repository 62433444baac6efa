import * as tags from '$lib/commands/tags';
import type { TagsStatus } from '$lib/commands/tags';
import type { DownloadEvent } from '$lib/ipc/command-records';
import { MlFeatureStore, type FeatureCommands } from './ml-feature-store.svelte';

export interface ScenesCommands extends FeatureCommands<TagsStatus> {
  download(onEvent: (event: DownloadEvent) => void): Promise<unknown>;
  namesFor(id: string, locale: string): Promise<string[]>;
}

const programCommands: ScenesCommands = {
  status: tags.tagsStatus,
  download: tags.tagsModelsDownload,
  scan: tags.tagsScanRun,
  cancelScan: tags.tagsScanCancel,
  namesFor: tags.tagsForAsset
};

/** Scene tagging: the model's status, download and library scan, and the tag names the viewer shows. */
export class ScenesStore extends MlFeatureStore<TagsStatus> {
  /** Tag names by "{asset id}:{locale}". */
  names = $state.raw<Record<string, string[]>>({});

  readonly canTag = $derived(this.status?.will_tag === true);
  /** Tagging cannot run in this version whatever is installed (no published model or labels). */
  readonly unavailable = $derived((this.status?.unavailable ?? null) !== null);
  readonly needsSetup = $derived(this.status?.backend === 'onnx' && !this.status.will_tag && !this.unavailable);

  readonly #commands: ScenesCommands;

  constructor(commands: ScenesCommands = programCommands) {
    super(commands);
    this.#commands = commands;
  }

  protected startDownload(onEvent: (event: DownloadEvent) => void): Promise<unknown> {
    return this.#commands.download(onEvent);
  }

  protected modelsReady(status: TagsStatus): boolean {
    return status.will_tag;
  }

  protected clearViewerCache(): void {
    this.names = {};
  }

  /** False while the model downloads or when this download did not succeed. */
  installModel(): Promise<boolean> {
    return this.installWithRefresh();
  }

  /** The asset's tag names in the locale, once loaded. */
  tagsFor(id: string, locale: string): string[] | undefined {
    return this.names[`${id}:${locale}`];
  }

  async loadTags(id: string, locale: string): Promise<string[]> {
    const key = `${id}:${locale}`;
    const known = this.names[key];
    if (known) return known;
    const found = await this.#commands.namesFor(id, locale);
    this.names = { ...this.names, [key]: found };
    return found;
  }
}
