// Photos the web view cannot decode (HEIC, TIFF, camera RAW, JPEG XL) are shown from a picture
// the program decodes at the size the stage shows them, instead of their 512-pixel thumbnail.
import type { Size } from './zoom';
import { targetLongEdge } from './preload-size';

const UNDECODABLE = new Set(['image/heic', 'image/heif', 'image/tiff', 'image/x-raw', 'image/jxl']);

/** Whether the original is handed to the web view; other formats (AVIF among them) are tried and fall back on error. */
export function webViewDecodes(mime: string | null | undefined): boolean {
  return typeof mime !== 'string' || !UNDECODABLE.has(mime.toLowerCase());
}

/** The program's picture of an asset at the long edge the stage shows it at, in device pixels. */
export function renditionUrl(id: string, upright: Size, stage: Size, pixelRatio: number): string {
  const edge = Math.min(8192, targetLongEdge(upright, stage, pixelRatio));
  return `/quillory-render/${encodeURIComponent(id)}?edge=${edge}`;
}
