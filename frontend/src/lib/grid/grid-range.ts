import { firstIndex, type LayoutRow } from '$lib/browse/layout';
import { formatDateRange, GRID_RANGE_OPTIONS } from '$lib/browse/formats';

/** The dates of the rows in view, as the header shows them; null when none is dated. */
export function visibleDateRange(
  rows: readonly LayoutRow[],
  scrollTop: number,
  viewportHeight: number,
  captureTime: (id: string) => number | null | undefined,
  locale: string
): string | null {
  let low = Infinity;
  let high = -Infinity;
  const bottom = scrollTop + viewportHeight;
  for (let index = firstIndex(rows, (row) => row.y + row.height > scrollTop); index < rows.length; index++) {
    const row = rows[index];
    if (row.y >= bottom) break;
    for (const tile of row.tiles) {
      const time = captureTime(tile.id);
      if (typeof time !== 'number') continue;
      low = Math.min(low, time);
      high = Math.max(high, time);
    }
  }
  return low === Infinity ? null : formatDateRange(locale, GRID_RANGE_OPTIONS, low, high);
}
