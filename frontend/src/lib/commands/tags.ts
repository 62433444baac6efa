import { channelTo, invoke } from '$lib/ipc';
import type { DownloadEvent, ScanEvent } from '$lib/ipc/command-records';

export interface TagsStatus {
  backend: string;
  model_installed: boolean;
  runtime_installed: boolean;
  /** The files in the store with other bytes than the published ones. */
  not_published: string[];
  counts: { pending: number; tagged: number };
  will_tag: boolean;
  /** Why scene tags cannot run in this version at all; null when they can. */
  unavailable: string | null;
}

export async function tagsStatus(): Promise<TagsStatus> {
  return (await invoke('tags_status')) as unknown as TagsStatus;
}

export function tagsModelsDownload(onEvent: (event: DownloadEvent) => void): Promise<null> {
  return invoke('tags_models_download', { onEvent: channelTo(onEvent) });
}

/** `importedSinceUnixMs` null tags everything still waiting. */
export function tagsScanRun(onEvent: (event: ScanEvent) => void, importedSinceUnixMs: number | null): Promise<number> {
  return invoke('tags_scan_run', { onEvent: channelTo(onEvent), importedSinceUnixMs });
}

export function tagsScanCancel(): Promise<null> {
  return invoke('job_cancel', { kind: 'tag_scan' });
}

/** The asset's tag names in the locale's language. */
export function tagsForAsset(id: string, locale: string): Promise<string[]> {
  return invoke('tags_for_asset', { id, locale });
}
