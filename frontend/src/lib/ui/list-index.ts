// The highlight of a menu or result list moved by the arrow keys: Down goes on, Up goes back,
// both wrapping at the ends; with nothing highlighted (−1) Down takes the first and Up the last.

/** The highlighted index held within a list of `total` items (−1 when empty). */
export function clampIndex(i: number, total: number): number {
  if (total === 0) return -1;
  if (i < 0) return 0;
  if (i >= total) return total - 1;
  return i;
}

export function nextIndex(i: number, total: number): number {
  if (total === 0) return -1;
  return i === -1 ? 0 : (i + 1) % total;
}

export function previousIndex(i: number, total: number): number {
  if (total === 0) return -1;
  return i <= 0 ? total - 1 : i - 1;
}

/** The index an arrow key moves the highlight to; null for any other key. */
export function arrowIndex(key: string, i: number, total: number): number | null {
  if (key === 'ArrowDown') return nextIndex(i, total);
  if (key === 'ArrowUp') return previousIndex(i, total);
  return null;
}
