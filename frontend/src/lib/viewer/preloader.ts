import { fileUrl } from '$lib/ipc';
import type { AssetView } from '$lib/commands/assets';
import { LruCache } from './lru-cache';
import { targetLongEdge, uprightSize } from './preload-size';
import type { Size } from './zoom';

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

  async preload(id: string, view: (id: string) => Promise<AssetView | null>, stage: Size): Promise<void> {
    if (this.cache.has(id) || this.#inFlight.has(id)) return;
    this.#inFlight.add(id);
    try {
      const record = await view(id);
      if (!record || record.kind !== 'photo' || !record.width || !record.height) return;
      const upright = uprightSize(record.width, record.height, record.orientation);
      const measured = stage.width > 0 && stage.height > 0 ? stage : { width: innerWidth, height: innerHeight };
      const target = targetLongEdge(upright, measured, devicePixelRatio || 1);
      const response = await fetch(fileUrl(record.original_path));
      if (!response.ok) return;
      const blob = await response.blob();
      const options: ImageBitmapOptions = { imageOrientation: 'from-image' };
      if (Math.max(upright.width, upright.height) > target) {
        options.resizeQuality = 'high';
        if (upright.width >= upright.height) options.resizeWidth = target;
        else options.resizeHeight = target;
      }
      const bitmap = await createImageBitmap(blob, options);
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
