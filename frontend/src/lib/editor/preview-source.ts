// Where the preview's pixels come from and how many of them: the original through its asset URL
// where the web view decodes it, else the program's upright pixels; at first only what the stage
// shows at fit, the performance mode's ceiling once the user zooms past that.
import { invoke } from '$lib/ipc';
import { fileUrl } from '$lib/ipc/file-url';
import type { PerformanceMode } from '$lib/ipc/command-records';
import { rgbaPayload } from './payload';

const CEILINGS: Record<string, number> = { light: 2048, auto: 3072 };

/** The largest long edge the preview loads: the mode's, the photo's own and the GPU's, smallest first. */
export function edgeCeiling(mode: PerformanceMode, photoLongEdge: number, maxTextureSize: number): number {
  return Math.min(CEILINGS[mode] ?? Number.POSITIVE_INFINITY, photoLongEdge, maxTextureSize);
}

/** The edge a stage shows the photo at, in device pixels: fit (never above 1) or a zoom scale. */
export function shownEdge(longEdge: number, scale: number, pixelRatio: number): number {
  return Math.ceil(longEdge * scale * pixelRatio - 1e-6);
}

export function firstLoadEdge(photo: { width: number; height: number }, stage: { width: number; height: number }, pixelRatio: number, ceiling: number): number {
  const fit = Math.min(stage.width / photo.width, stage.height / photo.height);
  const edge = shownEdge(Math.max(photo.width, photo.height), Math.min(fit, 1), pixelRatio);
  return Math.min(ceiling, Math.max(1, edge));
}

/** Whether a zoom to `scale` needs the ceiling's pixels (one upgrade per source). */
export function needsUpgrade(loadedEdge: number, ceiling: number, longEdge: number, scale: number, pixelRatio: number): boolean {
  return loadedEdge < ceiling && shownEdge(longEdge, scale, pixelRatio) > loadedEdge;
}

async function direct(originalPath: string, target: number): Promise<ImageBitmap> {
  const response = await fetch(fileUrl(originalPath));
  if (!response.ok) throw new Error(`the original could not be read (${response.status})`);
  const bitmap = await createImageBitmap(await response.blob(), { imageOrientation: 'from-image' });
  const long = Math.max(bitmap.width, bitmap.height);
  if (long <= target) return bitmap;
  const options: ImageBitmapOptions =
    bitmap.width >= bitmap.height ? { resizeWidth: target, resizeQuality: 'high' } : { resizeHeight: target, resizeQuality: 'high' };
  const resized = await createImageBitmap(bitmap, options);
  bitmap.close();
  return resized;
}

async function fromProgram(id: string | null, target: number): Promise<ImageBitmap> {
  if (!id) throw new Error('no asset id for the backend source');
  const { width, height, bytes } = rgbaPayload(await invoke('editor_source_rgba', { id, maxEdge: target }));
  const pixels = new Uint8ClampedArray(bytes.length);
  pixels.set(bytes);
  return createImageBitmap(new ImageData(pixels, width, height));
}

export async function loadSource(id: string | null, originalPath: string, target: number): Promise<ImageBitmap> {
  try {
    return await direct(originalPath, target);
  } catch {
    return fromProgram(id, target);
  }
}

/** The histogram's small image: the bitmap drawn with its long side at most 256 px. */
export function histogramImage(bitmap: ImageBitmap): { rgba: Uint8ClampedArray; width: number; height: number } {
  const long = Math.max(bitmap.width, bitmap.height);
  const scale = long > 256 ? 256 / long : 1;
  const width = Math.max(1, Math.floor(bitmap.width * scale));
  const height = Math.max(1, Math.floor(bitmap.height * scale));
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d');
  if (!context) return { rgba: new Uint8ClampedArray(width * height * 4), width, height };
  context.drawImage(bitmap, 0, 0, width, height);
  return { rgba: context.getImageData(0, 0, width, height).data, width, height };
}
