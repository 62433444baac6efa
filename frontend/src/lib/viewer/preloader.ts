import { fileUrl } from '$lib/ipc';
import type { AssetView, ThumbRecord } from '$lib/commands/assets';
import { LruCache } from './lru-cache';
import { largestThumb, targetLongEdge, uprightSize } from './preload-size';
import type { Size } from './zoom';

async function decodedFrom(url: string, options: ImageBitmapOptions): Promise<ImageBitmap | null> {
  try {
    const response = await fetch(url);
    return response.ok ? await createImageBitmap(await response.blob(), options) : null;
  } catch {
    return null;
  }
}

function thumbBitmap(thumb: ThumbRecord | null): Promise<ImageBitmap | null> {
  return thumb ? decodedFrom(fileUrl(thumb.path, 'quillory-thumb'), {}) : Promise.resolve(null);
}

/**
 * The viewer's decoded neighbours: bitmaps no larger than the stage in device pixels, kept in a
 * small recency cache for as long as the viewer is open, released when evicted.
 */
export class NeighbourPreloader {
  readonly cache: LruCache<string, ImageBitmap>;
  #closed = false;
  readonly #inFlight = new Set<string>();
  // The record each cached bitmap was made from, so that a step there needs no answer first.
  readonly #records = new Map<string, AssetView>();

  constructor(capacity: number) {
    this.cache = new LruCache(capacity, (id, bitmap) => {
      bitmap.close();
      this.#records.delete(id);
    });
  }

  /** The record of a preloaded neighbour, while its bitmap is kept. */
  record(id: string): AssetView | undefined {
    return this.cache.has(id) ? this.#records.get(id) : undefined;
  }

  /**
   * Decodes one neighbour ahead: its original at the stage's size, or, when the web view cannot
   * decode the original (a TIFF, say), its sharpest thumbnail, which the stage then shows too.
   */
  async preload(
    id: string,
    view: (id: string) => Promise<AssetView | null>,
    stage: Size,
    thumbs: (id: string) => Promise<ThumbRecord[]> = async () => []
  ): Promise<void> {
    if (this.cache.has(id) || this.#inFlight.has(id)) return;
    this.#inFlight.add(id);
    try {
      const record = await view(id);
      if (!record || record.kind !== 'photo' || !record.width || !record.height) return;
      const upright = uprightSize(record.width, record.height, record.orientation);
      const measured = stage.width > 0 && stage.height > 0 ? stage : { width: innerWidth, height: innerHeight };
      const target = targetLongEdge(upright, measured, devicePixelRatio || 1);
      const options: ImageBitmapOptions = { imageOrientation: 'from-image' };
      if (Math.max(upright.width, upright.height) > target) {
        options.resizeQuality = 'high';
        if (upright.width >= upright.height) options.resizeWidth = target;
        else options.resizeHeight = target;
      }
      const bitmap =
        (await decodedFrom(fileUrl(record.original_path), options)) ??
        (await thumbBitmap(largestThumb(await thumbs(id))));
      if (!bitmap) return;
      if (this.#closed) {
        bitmap.close();
      } else {
        this.#records.set(id, record);
        this.cache.set(id, bitmap);
      }
    } catch {
      // A neighbour that cannot be preloaded simply has no preview.
    } finally {
      this.#inFlight.delete(id);
    }
  }

  close(): void {
    this.#closed = true;
    this.cache.evictAll();
  }
}
