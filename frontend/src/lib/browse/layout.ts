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

/** Rows that fill the width exactly, each tile keeping its aspect; a last short row keeps the target height. */
export function layoutJustified(items: LayoutItem[], viewportWidth: number, targetRowHeight = TARGET_ROW_HEIGHT, gap = GAP): Layout {
  const W = Math.max(0, viewportWidth);
  const H = Math.max(1, targetRowHeight);
  const G = Math.max(0, gap);
  const rows: LayoutRow[] = [];
  if (items.length === 0 || W === 0) return { rows, totalHeight: 0 };

  let y = 0;
  let pending: { id: string; aspect: number }[] = [];
  let sum = 0;
  const close = (height: number) => {
    let x = 0;
    const tiles = pending.map(({ id, aspect }) => {
      const tile = { id, x, width: aspect * height, height };
      x += tile.width + G;
      return tile;
    });
    rows.push({ y, height, tiles });
    y += height + G;
    pending = [];
    sum = 0;
  };
  for (const item of items) {
    const aspect = aspectOf(item);
    pending.push({ id: item.id, aspect });
    sum += aspect;
    const n = pending.length;
    if (sum * H + G * (n - 1) >= W) close((W - G * (n - 1)) / sum);
  }
  if (pending.length > 0) close(H);
  const last = rows[rows.length - 1];
  return { rows, totalHeight: last.y + last.height };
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
export function visibleRange(rows: Band[], scrollTop: number, viewportHeight: number, above = 2, below = 3): [number, number] {
  if (rows.length === 0 || viewportHeight <= 0) return [0, 0];
  const top = scrollTop - above * viewportHeight;
  const bottom = scrollTop + below * viewportHeight;
  let start = firstIndex(rows, (row) => row.y + row.height >= top);
  if (start === rows.length) start = 0;
  const end = firstIndex(rows, (row) => row.y >= bottom);
  return [start, Math.max(start, end)];
}

/** The first index whose row passes `test`, for a test that turns true once along the rows (binary search). */
export function firstIndex<T>(rows: T[], test: (row: T) => boolean): number {
  let low = 0;
  let high = rows.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (test(rows[mid])) high = mid;
    else low = mid + 1;
  }
  return low;
}

/** Where each tile of a layout sits, by id: row index and box, for hit tests and keys. */
export interface PlacedTile {
  row: number;
  x: number;
  y: number;
  width: number;
  height: number;
}

export function placeTiles(rows: LayoutRow[], offsetY = 0): Map<string, PlacedTile> {
  const placed = new Map<string, PlacedTile>();
  rows.forEach((row, index) => {
    for (const tile of row.tiles) {
      placed.set(tile.id, { row: index, x: tile.x, y: row.y + offsetY, width: tile.width, height: tile.height });
    }
  });
  return placed;
}

/** The ids whose boxes meet the rectangle (touching edges count). */
export function tilesInRect(
  placed: Map<string, PlacedTile>,
  rect: { left: number; top: number; right: number; bottom: number }
): string[] {
  const hit: string[] = [];
  for (const [id, box] of placed) {
    if (box.x <= rect.right && box.x + box.width >= rect.left && box.y <= rect.bottom && box.y + box.height >= rect.top) {
      hit.push(id);
    }
  }
  return hit;
}
