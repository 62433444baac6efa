import { channelTo, invoke } from '$lib/ipc';
import type { DownloadEvent, OcrPack, ScanEvent } from '$lib/ipc/command-records';
import type { OcrResult } from '$lib/viewer/live-text/live-text-geometry';

export type { OcrResult } from '$lib/viewer/live-text/live-text-geometry';

export interface OcrStatus {
  backend: string;
  detector_installed: boolean;
  runtime_installed: boolean;
  packs: { id: OcrPack; installed: boolean }[];
  /** The files in the store with other bytes than the published ones. */
  not_published: string[];
  counts: { pending: number; scanned: number };
  will_recognize: boolean;
}

export async function ocrStatus(): Promise<OcrStatus> {
  return (await invoke('ocr_status')) as unknown as OcrStatus;
}

export async function ocrAssetTexts(id: string): Promise<OcrResult | null> {
  return (await invoke('ocr_asset_texts', { id })) as unknown as OcrResult | null;
}

export async function ocrRecognizeAsset(id: string): Promise<OcrResult> {
  return (await invoke('ocr_recognize_asset', { id })) as unknown as OcrResult;
}

export function ocrModelsDownload(packs: OcrPack[], onEvent: (event: DownloadEvent) => void): Promise<null> {
  return invoke('ocr_models_download', { packs, onEvent: channelTo(onEvent) });
}

/** `importedSinceUnixMs` null reads every photo still waiting. */
export function ocrScanRun(onEvent: (event: ScanEvent) => void, importedSinceUnixMs: number | null): Promise<null> {
  return invoke('ocr_scan_run', { onEvent: channelTo(onEvent), importedSinceUnixMs });
}

export function ocrScanCancel(): Promise<null> {
  return invoke('job_cancel', { kind: 'ocr_scan' });
}
