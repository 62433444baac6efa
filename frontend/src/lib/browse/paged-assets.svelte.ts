import type { AssetRow, AssetsPage, ThumbRecord } from '$lib/ipc/command-records';

export type PageLoader = (cursor: string | null, limit: number) => Promise<AssetsPage>;

/**
 * The assets of a paged listing as far as it has been read: rows in order, their thumbnails and
 * the page's extra time map. A failed page changes nothing; the next request tries again.
 */
export class PagedAssets {
  rows = $state.raw<AssetRow[]>([]);
  thumbs = $state.raw<ReadonlyMap<string, ThumbRecord[]>>(new Map());
  /** Import or trash times, as the listing reports them. */
  times = $state.raw<ReadonlyMap<string, number>>(new Map());
  ended = $state(false);
  loading = $state(false);
  loadedOnce = $state(false);

  readonly #load: PageLoader;
  #cursor: string | null = null;
  #generation = 0;

  constructor(load: PageLoader) {
    this.#load = load;
  }

  /** Loads the next page unless one is loading or the last was read; true when rows arrived. */
  async more(limit = 200): Promise<boolean> {
    if (this.loading || this.ended) return false;
    this.loading = true;
    const generation = this.#generation;
    try {
      const page = await this.#load(this.#cursor, limit);
      if (generation !== this.#generation) return false;
      this.rows = [...this.rows, ...page.rows];
      const thumbs = new Map(this.thumbs);
      for (const [id, list] of Object.entries(page.thumbs)) thumbs.set(id, list);
      this.thumbs = thumbs;
      const extra = page.imported_at_unix_ms ?? page.deleted_at_unix_ms;
      if (extra) {
        const times = new Map(this.times);
        for (const [id, time] of Object.entries(extra)) times.set(id, time);
        this.times = times;
      }
      this.#cursor = page.next_cursor;
      this.ended = page.next_cursor === null;
      return page.rows.length > 0;
    } catch (error) {
      console.error('[grid] failed to load a page', error);
      return false;
    } finally {
      if (generation === this.#generation) {
        this.loading = false;
        this.loadedOnce = true;
      }
    }
  }

  /** Forgets everything read and starts again from the first page. */
  reset(): Promise<boolean> {
    this.#generation++;
    this.rows = [];
    this.thumbs = new Map();
    this.times = new Map();
    this.#cursor = null;
    this.ended = false;
    this.loading = false;
    return this.more();
  }

  removeIds(ids: ReadonlySet<string>): void {
    if (!this.rows.some((row) => ids.has(row.id))) return;
    this.rows = this.rows.filter((row) => !ids.has(row.id));
  }

  /** Fills thumbnails that appeared after the asset was listed, and follows changed edit flags. */
  applyNotices(thumbs: ReadonlyMap<string, ThumbRecord[]>, edits: ReadonlyMap<string, boolean>): void {
    let changedThumbs: Map<string, ThumbRecord[]> | null = null;
    for (const [id, list] of thumbs) {
      const known = this.thumbs.get(id);
      if (!known || known.length === 0) (changedThumbs ??= new Map(this.thumbs)).set(id, list);
    }
    if (changedThumbs) this.thumbs = changedThumbs;
    if (!this.rows.some((row) => edits.has(row.id) && edits.get(row.id) !== row.has_edits)) return;
    this.rows = this.rows.map((row) =>
      edits.has(row.id) && edits.get(row.id) !== row.has_edits ? { ...row, has_edits: edits.get(row.id)! } : row
    );
  }
}
