// The justified rows of the photo grids and the window of rows that exists in the page.

export interface LayoutItem {
  id: string;
  width: number;
  height: number;
}

export interface LayoutTile {
  id: string;
  x: number;
  width: number;
  height: number;
}

export interface LayoutRow {
  y: number;
  height: number;
  tiles: LayoutTile[];
}

export interface Layout {
  rows: LayoutRow[];
  totalHeight: number;
}

export const TARGET_ROW_HEIGHT = 220;
export const GAP = 4;

function aspectOf(item: LayoutItem): number {
  const { width, height } = item;
  if (!Number.isFinite(width) || !Number.isFinite(height) || width <= 0 || height <= 0) return 1;
  return Math.min(10, Math.max(0.1, width / height));
}

/** A band of a grid surface: a row of tiles, or a section heading (its key) with no tiles. */
export interface SurfaceRow extends LayoutRow {
  heading?: string;
}

/** Where each tile of a layout sits, by id: row index among the tile rows, and box. */
export interface PlacedTile {
  row: number;
  x: number;
  y: number;
  width: number;
  height: number;
}

/**
 * Justified rows that grow as pages arrive: rows that are full never change, so an append only
 * re-flows the unfinished last row with the new items. Sections (a heading band each) stack
 * without further gaps and are laid out on their own.
 */
export class GridFlow {
  /** Headings and tile rows, top to bottom. */
  readonly bands: SurfaceRow[] = [];
  readonly tileRows: LayoutRow[] = [];
  readonly rowIds: string[][] = [];
  readonly placed = new Map<string, PlacedTile>();
  totalHeight = 0;

  readonly #width: number;
  readonly #target: number;
  readonly #gap: number;
  /** The items of the last tile row while it is not full. */
  #open: { id: string; aspect: number }[] | null = null;
  /** Whether the current section has a tile row yet. */
  #sectionRows = false;

  constructor(viewportWidth: number, targetRowHeight = TARGET_ROW_HEIGHT, gap = GAP) {
    this.#width = Math.max(0, viewportWidth);
    this.#target = Math.max(1, targetRowHeight);
    this.#gap = Math.max(0, gap);
  }

  /** Starts a section: its heading band, below which its tiles flow on their own. */
  heading(key: string, height: number): void {
    if (this.#width === 0) return;
    this.#open = null;
    this.#sectionRows = false;
    this.#push({ y: this.totalHeight, height, tiles: [], heading: key });
  }

  append(items: readonly LayoutItem[]): void {
    if (this.#width === 0 || items.length === 0) return;
    const W = this.#width;
    const G = this.#gap;
    let pending = this.#open ?? [];
    if (this.#open) this.#reopen();
    let sum = pending.reduce((total, entry) => total + entry.aspect, 0);
    for (const item of items) {
      const aspect = aspectOf(item);
      pending.push({ id: item.id, aspect });
      sum += aspect;
      const n = pending.length;
      if (sum * this.#target + G * (n - 1) >= W) {
        this.#close(pending, (W - G * (n - 1)) / sum);
        pending = [];
        sum = 0;
      }
    }
    this.#open = null;
    if (pending.length > 0) {
      this.#close(pending, this.#target);
      this.#open = pending;
    }
  }

  #close(entries: { id: string; aspect: number }[], height: number): void {
    const last = this.tileRows.at(-1);
    const y = this.#sectionRows && last ? last.y + last.height + this.#gap : this.totalHeight;
    const index = this.tileRows.length;
    let x = 0;
    const tiles = entries.map(({ id, aspect }) => {
      const tile = { id, x, width: aspect * height, height };
      this.placed.set(id, { row: index, x, y, width: tile.width, height });
      x += tile.width + this.#gap;
      return tile;
    });
    const row = { y, height, tiles };
    this.tileRows.push(row);
    this.rowIds.push(entries.map((entry) => entry.id));
    this.#sectionRows = true;
    this.#push(row);
  }

  /** Takes the unfinished last row off, so that its items flow again with the new ones. */
  #reopen(): void {
    this.bands.pop();
    this.tileRows.pop();
    this.rowIds.pop();
    const last = this.bands.at(-1);
    this.totalHeight = last ? last.y + last.height : 0;
    this.#sectionRows = last !== undefined && last.heading === undefined;
  }

  #push(band: SurfaceRow): void {
    this.bands.push(band);
    this.totalHeight = band.y + band.height;
  }
}

/** Rows that fill the width exactly, each tile keeping its aspect; a last short row keeps the target height. */
export function layoutJustified(items: LayoutItem[], viewportWidth: number, targetRowHeight = TARGET_ROW_HEIGHT, gap = GAP): Layout {
  const flow = new GridFlow(viewportWidth, targetRowHeight, gap);
  flow.append(items);
  return { rows: flow.tileRows, totalHeight: flow.totalHeight };
}

/** Rows given as top and height, as every virtualised list here has them. */
export interface Band {
  y: number;
  height: number;
}

/**
 * The half-open range [start, end) of rows to render: from the first row that reaches
 * `above` viewports over the top to the first row that starts `below` viewports past it.
 */
export function visibleRange(rows: readonly Band[], scrollTop: number, viewportHeight: number, above = 2, below = 3): [number, number] {
  if (rows.length === 0 || viewportHeight <= 0) return [0, 0];
  const top = scrollTop - above * viewportHeight;
  const bottom = scrollTop + below * viewportHeight;
  let start = firstIndex(rows, (row) => row.y + row.height >= top);
  if (start === rows.length) start = 0;
  const end = firstIndex(rows, (row) => row.y >= bottom);
  return [start, Math.max(start, end)];
}

/** The first index whose row passes `test`, for a test that turns true once along the rows (binary search). */
export function firstIndex<T>(rows: readonly T[], test: (row: T) => boolean): number {
  let low = 0;
  let high = rows.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (test(rows[mid])) high = mid;
    else low = mid + 1;
  }
  return low;
}

/** The ids whose boxes meet the rectangle (touching edges count), in layout order; only the rows it spans are read. */
export function tilesInRect(rows: readonly LayoutRow[], rect: { left: number; top: number; right: number; bottom: number }): string[] {
  const hit: string[] = [];
  for (let index = firstIndex(rows, (row) => row.y + row.height >= rect.top); index < rows.length; index++) {
    const row = rows[index];
    if (row.y > rect.bottom) break;
    for (const tile of row.tiles) {
      if (tile.x <= rect.right && tile.x + tile.width >= rect.left) hit.push(tile.id);
    }
  }
  return hit;
}
