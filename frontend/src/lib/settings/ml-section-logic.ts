// What the Live Text and Scenes sections show, decided apart from their markup.
import type { OcrPack } from '$lib/ipc/command-records';
import { modelFileBytes } from './model-table';

/** The language packs in the order the section lists them, with their download sizes. */
export const PACKS: readonly { id: OcrPack; bytes: number }[] = [
  { id: 'latin', bytes: 13_000_000 },
  { id: 'cjk', bytes: 22_000_000 },
  { id: 'cyrillic', bytes: 13_000_000 }
];
export const ENGINE_BYTES = 36_000_000;
/** The scene model is two files of one download: its image encoder and its text encoder. */
export const SCENE_MODEL_BYTES =
  modelFileBytes('clip-vit-b-32-vision-quantized.onnx') + modelFileBytes('clip-vit-b-32-text-quantized.onnx');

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
