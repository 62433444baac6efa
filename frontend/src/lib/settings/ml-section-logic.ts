// What the Live Text and Scenes sections show, decided apart from their markup.
import type { OcrPack } from '$lib/ipc/command-records';
import { downloadBytes, RUNTIME_LIBRARY } from './model-table';

export const OCR_DETECTOR = 'ch_PP-OCRv5_det_mobile.onnx';

/** The language packs in the order the section lists them, with their recognisers and sizes. */
export const PACKS: readonly { id: OcrPack; file: string; bytes: number }[] = (
  [
    ['latin', 'latin_PP-OCRv5_rec_mobile.onnx'],
    ['cjk', 'ch_PP-OCRv5_rec_mobile.onnx'],
    ['cyrillic', 'cyrillic_PP-OCRv5_rec_mobile.onnx']
  ] as const
).map(([id, file]) => ({ id, file, bytes: downloadBytes([file]) }));

/** The scene model is two files of one download: its image encoder and its text encoder. */
export const SCENE_FILES = ['clip-vit-b-32-vision-quantized.onnx', 'clip-vit-b-32-text-quantized.onnx'] as const;
export const SCENE_MODEL_BYTES = downloadBytes(SCENE_FILES);

/**
 * The "recognition engine" a feature's first download also installs, while it is not installed:
 * the inference runtime, and for Live Text its text detector. 0 once everything is there.
 */
export function engineBytes(runtimeInstalled: boolean, detectorInstalled = true): number {
  return downloadBytes([...(runtimeInstalled ? [] : [RUNTIME_LIBRARY]), ...(detectorInstalled ? [] : [OCR_DETECTOR])]);
}

/** Whether one of the files is in the store with other bytes than the published ones. */
export function anyNotPublished(notPublished: readonly string[] | undefined, files: readonly string[]): boolean {
  return files.some((file) => notPublished?.includes(file) === true);
}

/** The files with other bytes that no row of the section stands for (the engine's), in order. */
export function otherNotPublished(notPublished: readonly string[] | undefined, rowFiles: readonly string[]): string[] {
  return (notPublished ?? []).filter((file) => !rowFiles.includes(file));
}

export interface ScanView {
  running: boolean;
  lastError: string | null;
}

/** The index row's detail line, first match wins. */
export type IndexDetail =
  | { kind: 'progress' }
  | { kind: 'runningOn'; device: string }
  | { kind: 'failed'; message: string }
  | { kind: 'allDone' }
  | { kind: 'description' };

export function indexDetail(scan: ScanView, heldBy: string | null, pending: number, finished: number): IndexDetail {
  if (scan.running) return { kind: 'progress' };
  if (heldBy !== null) return { kind: 'runningOn', device: heldBy };
  if (scan.lastError !== null) return { kind: 'failed', message: scan.lastError };
  if (pending === 0 && finished > 0) return { kind: 'allDone' };
  return { kind: 'description' };
}

/** "Index library" needs the models, something waiting, no scan running and the lease free. */
export function canStartIndex(ready: boolean, pending: number, scan: ScanView, heldBy: string | null): boolean {
  return ready && pending > 0 && !scan.running && heldBy === null;
}

/** What a model row offers at its right: installed, the running download, or a button. */
export type InstallControl = 'installed' | 'downloading' | 'button';

export function installControl(installed: boolean, downloadingThis: boolean): InstallControl {
  if (installed) return 'installed';
  return downloadingThis ? 'downloading' : 'button';
}
