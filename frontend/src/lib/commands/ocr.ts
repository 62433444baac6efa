import { invoke } from '$lib/ipc';
import type { OcrResult } from '$lib/viewer/live-text/live-text-geometry';

export type { OcrResult } from '$lib/viewer/live-text/live-text-geometry';

export interface OcrStatus {
  backend: string;
  detector_installed: boolean;
  runtime_installed: boolean;
  packs: { id: 'latin' | 'cjk' | 'cyrillic'; installed: boolean }[];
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
