import type { AssetRow, AssetsPage, ThumbRecord } from '$lib/ipc/command-records';

export type PageLoader = (cursor: string | null, limit: number) => Promise<AssetsPage>;

/**
 * What a listing has read so far. Within one `epoch` the containers only grow, in place, so a
 * page costs its own rows and not the whole listing again; removals and reloads start a new
 * epoch with new containers. Every change publishes a new object, so whoever reads it re-runs.
 */
export interface Listing {
  readonly rows: readonly AssetRow[];
  readonly ids: readonly string[];
  readonly byId: ReadonlyMap<string, AssetRow>;
  readonly thumbs: ReadonlyMap<string, ThumbRecord[]>;
  /** Import or trash times, as the listing reports them. */
  readonly times: ReadonlyMap<string, number>;
  readonly epoch: number;
}

interface Containers {
  rows: AssetRow[];
  ids: string[];
  byId: Map<string, AssetRow>;
  thumbs: Map<string, ThumbRecord[]>;
  times: Map<string, number>;
}

function emptyContainers(): Containers {
  return { rows: [], ids: [], byId: new Map(), thumbs: new Map(), times: new Map() };
}

function addPage(into: Containers, page: AssetsPage): void {
  for (const row of page.rows) {
    into.rows.push(row);
    into.ids.push(row.id);
    into.byId.set(row.id, row);
  }
  for (const [id, list] of Object.entries(page.thumbs)) into.thumbs.set(id, list);
  const extra = page.imported_at_unix_ms ?? page.deleted_at_unix_ms;
  if (extra) for (const [id, time] of Object.entries(extra)) into.times.set(id, time);
}

/**
 * The assets of a paged listing as far as it has been read. A failed page changes nothing; the
 * next request tries again.
 */
export class PagedAssets {
  listing = $state.raw<Listing>({ ...emptyContainers(), epoch: 0 });
  ended = $state(false);
  loading = $state(false);
  loadedOnce = $state(false);
  /** The last page load failed; nothing asks again until the user scrolls to the end anew. */
  failed = $state(false);

  readonly #load: PageLoader;
  #held: Containers = emptyContainers();
  #cursor: string | null = null;
  #generation = 0;
  #epoch = 0;

  constructor(load: PageLoader) {
    this.#load = load;
  }

  get rows(): readonly AssetRow[] {
    return this.listing.rows;
  }

  get thumbs(): ReadonlyMap<string, ThumbRecord[]> {
    return this.listing.thumbs;
  }

  get times(): ReadonlyMap<string, number> {
    return this.listing.times;
  }

  /** Loads the next page unless one is loading or the last was read; true when rows arrived. */
  async more(limit = 200): Promise<boolean> {
    if (this.loading || this.ended) return false;
    this.loading = true;
    const generation = this.#generation;
    try {
      const page = await this.#load(this.#cursor, limit);
      if (generation !== this.#generation) return false;
      addPage(this.#held, page);
      this.#publish(false);
      this.#cursor = page.next_cursor;
      this.ended = page.next_cursor === null;
      this.failed = false;
      return page.rows.length > 0;
    } catch (error) {
      console.error('[grid] failed to load a page', error);
      if (generation === this.#generation) this.failed = true;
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
    this.#held = emptyContainers();
    this.#publish(true);
    this.#cursor = null;
    this.ended = false;
    this.loading = false;
    this.failed = false;
    return this.more();
  }

  /**
   * Reads the listing again from the start, as far as it was shown (or to its end), and swaps
   * it in at once, so the view does not empty meanwhile. A newer load wins; false when the
   * refresh was dropped or failed.
   */
  async refreshInPlace(limit = 200): Promise<boolean> {
    const generation = ++this.#generation;
    const shown = this.#held.rows.length;
    const fresh = emptyContainers();
    let cursor: string | null = null;
    this.loading = true;
    try {
      do {
        const page: AssetsPage = await this.#load(cursor, limit);
        if (generation !== this.#generation) return false;
        addPage(fresh, page);
        cursor = page.next_cursor;
      } while (cursor !== null && fresh.rows.length < shown);
      this.#held = fresh;
      this.#publish(true);
      this.#cursor = cursor;
      this.ended = cursor === null;
      return true;
    } catch (error) {
      console.error('[grid] failed to refresh the listing', error);
      return false;
    } finally {
      if (generation === this.#generation) this.loading = false;
    }
  }

  removeIds(ids: ReadonlySet<string>): void {
    if (!this.#held.ids.some((id) => ids.has(id))) return;
    const kept = emptyContainers();
    for (const row of this.#held.rows) {
      if (ids.has(row.id)) continue;
      kept.rows.push(row);
      kept.ids.push(row.id);
      kept.byId.set(row.id, row);
    }
    kept.thumbs = this.#held.thumbs;
    kept.times = this.#held.times;
    this.#held = kept;
    this.#publish(true);
  }

  /** Fills thumbnails that appeared after the asset was listed, and follows changed edit flags. */
  applyNotices(thumbs: ReadonlyMap<string, ThumbRecord[]>, edits: ReadonlyMap<string, boolean>): void {
    const held = this.#held;
    let changed = false;
    for (const [id, list] of thumbs) {
      const known = held.thumbs.get(id);
      if (known && known.length > 0) continue;
      held.thumbs.set(id, list);
      changed = true;
    }
    for (const [id, hasEdits] of edits) {
      const row = held.byId.get(id);
      if (!row || row.has_edits === hasEdits) continue;
      const updated = { ...row, has_edits: hasEdits };
      held.rows[held.ids.indexOf(id)] = updated;
      held.byId.set(id, updated);
      changed = true;
    }
    // Sizes do not change here, so the layout keeps its epoch.
    if (changed) this.#publish(false);
  }

  #publish(replaced: boolean): void {
    if (replaced) this.#epoch++;
    this.listing = { ...this.#held, epoch: this.#epoch };
  }
}
