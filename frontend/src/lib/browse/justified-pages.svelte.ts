import { untrack } from 'svelte';

import { prefetchThumbs } from '$lib/commands/browse';
import type { AssetRow } from '$lib/ipc/command-records';
import { GridFlow, type LayoutRow, type PlacedTile, type SurfaceRow } from './layout';
import { PagedAssets, type Listing, type PageLoader } from './paged-assets.svelte';
import { ThumbPrefetcher } from './prefetch';
import { onChange, onTrashed } from './on-change.svelte';
import { assetChanges, firstPage } from './state';

/** What a justified surface draws and hit-tests; a new object after every change. */
export interface GridLayout {
  readonly bands: readonly SurfaceRow[];
  readonly tileRows: readonly LayoutRow[];
  readonly rowIds: readonly (readonly string[])[];
  readonly placed: ReadonlyMap<string, PlacedTile>;
  readonly totalHeight: number;
}

/** Consecutive rows with the same key form a section under a heading band of its own. */
export interface Sections {
  key: (row: AssetRow, listing: Listing) => string;
  headingHeight: number;
}

/**
 * A paged listing in virtualised justified rows (the library grid, Recents, Recently Deleted):
 * the pages, the layout that grows with them, the scroll position and the pre-fetch of the rows
 * ahead. Built while a component initialises; `follow` ties it to the change notices.
 */
export class JustifiedPages {
  readonly pages: PagedAssets;
  width = $state(0);
  scrollTop = $state(0);
  viewportHeight = $state(0);
  scroller = $state<HTMLDivElement>();
  /** Rows per page; the library grid asks for more while it hunts for a revealed asset. */
  pageSize: () => number = () => 200;
  readonly layout: GridLayout = $derived.by(() => this.#sync(this.pages.listing, this.width));

  readonly #sections: Sections | null;
  readonly #prefetcher = new ThumbPrefetcher((paths) => void prefetchThumbs(paths).catch(() => {}));
  #flow = new GridFlow(0);
  #laid = 0;
  #epoch = -1;
  #flowWidth = -1;
  #section: string | null = null;

  constructor(load: PageLoader, sections: Sections | null = null) {
    this.pages = new PagedAssets(load);
    this.#sections = sections;
    $effect(() => {
      this.#prefetcher.update({ rows: this.layout.tileRows, thumbsById: this.pages.thumbs, scrollTop: this.scrollTop, viewportHeight: this.viewportHeight });
    });
    $effect(() => () => this.#prefetcher.dispose());
  }

  get ids(): readonly string[] {
    return this.pages.listing.ids;
  }

  get byId(): ReadonlyMap<string, AssetRow> {
    return this.pages.listing.byId;
  }

  more(): void {
    void this.pages.more(this.pageSize()).finally(() => firstPage.release());
  }

  scrollTo(top: number): void {
    const scroller = this.scroller;
    if (scroller) {
      // A focused tile may leave the rendered rows: the focus stays in the grid, not on the page.
      const focused = document.activeElement;
      if (focused !== scroller && focused instanceof HTMLElement && scroller.contains(focused)) scroller.focus({ preventScroll: true });
      scroller.scrollTop = top;
    }
    this.scrollTop = top;
  }

  /** Back to the top and the first page. */
  reload(): void {
    this.scrollTo(0);
    void this.pages.reset();
  }

  /**
   * Follows the change notices: trashed assets leave (unless `keepTrashed`), late thumbnails and
   * edit flags are taken in, and `onVersions` runs when what `versions` reads changes.
   */
  follow(options: { keepTrashed?: boolean; versions?: () => unknown; onVersions?: () => void }): void {
    if (!options.keepTrashed) onTrashed((ids) => this.pages.removeIds(ids));
    $effect(() => {
      const thumbs = assetChanges.thumbsByAsset;
      const edits = assetChanges.editsByAsset;
      untrack(() => this.pages.applyNotices(thumbs, edits));
    });
    if (options.versions && options.onVersions) onChange(options.versions, options.onVersions);
  }

  /** Lays out only what arrived since the last call, unless the listing or the width changed. */
  #sync(listing: Listing, width: number): GridLayout {
    const rows = listing.rows;
    if (listing.epoch !== this.#epoch || width !== this.#flowWidth || rows.length < this.#laid) {
      this.#flow = new GridFlow(width);
      this.#laid = 0;
      this.#epoch = listing.epoch;
      this.#flowWidth = width;
      this.#section = null;
    }
    const flow = this.#flow;
    const sections = this.#sections;
    let index = this.#laid;
    while (index < rows.length) {
      let end = rows.length;
      if (sections) {
        const key = sections.key(rows[index], listing);
        if (key !== this.#section) {
          flow.heading(key, sections.headingHeight);
          this.#section = key;
        }
        end = index + 1;
        while (end < rows.length && sections.key(rows[end], listing) === key) end++;
      }
      flow.append(rows.slice(index, end).map((row) => ({ id: row.id, width: row.width ?? 1, height: row.height ?? 1 })));
      index = end;
    }
    this.#laid = rows.length;
    return { bands: flow.bands, tileRows: flow.tileRows, rowIds: flow.rowIds, placed: flow.placed, totalHeight: flow.totalHeight };
  }
}
