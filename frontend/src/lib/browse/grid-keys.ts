import type { PlacedTile } from './layout';

/**
 * The asset an arrow key moves the selection to in a justified grid: left and right along the
 * order, up and down to the tile of the neighbouring row whose centre is nearest. `rowIds` lists
 * each tile row's ids; null means the key changes nothing.
 */
export function arrowTarget(
  key: 'ArrowLeft' | 'ArrowRight' | 'ArrowUp' | 'ArrowDown',
  anchor: string | null,
  ordered: readonly string[],
  placed: ReadonlyMap<string, PlacedTile>,
  rowIds: readonly (readonly string[])[],
  clampAtEdges: boolean
): string | null {
  if (ordered.length === 0) return null;
  if (anchor === null) return ordered[0];
  if (key === 'ArrowLeft' || key === 'ArrowRight') {
    const index = ordered.indexOf(anchor);
    if (index < 0) return ordered[0];
    const next = index + (key === 'ArrowRight' ? 1 : -1);
    return ordered[Math.min(ordered.length - 1, Math.max(0, next))];
  }
  const box = placed.get(anchor);
  if (!box) return null;
  const step = key === 'ArrowDown' ? 1 : -1;
  let row = box.row + step;
  if (row < 0 || row >= rowIds.length) {
    if (!clampAtEdges) return null;
    row = Math.min(rowIds.length - 1, Math.max(0, row));
  }
  const centre = box.x + box.width / 2;
  let best: string | null = null;
  let bestDistance = Infinity;
  for (const id of rowIds[row]) {
    const tile = placed.get(id);
    if (!tile) continue;
    const distance = Math.abs(tile.x + tile.width / 2 - centre);
    if (distance < bestDistance) {
      best = id;
      bestDistance = distance;
    }
  }
  return best;
}
