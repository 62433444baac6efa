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

  constructor(capacity: number) {
    this.cache = new LruCache(capacity, (_id, bitmap) => bitmap.close());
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
      if (this.#closed) bitmap.close();
      else this.cache.set(id, bitmap);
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
