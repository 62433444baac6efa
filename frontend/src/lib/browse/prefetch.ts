import type { ThumbRecord } from '$lib/ipc/command-records';

export interface PrefetchRow {
  y: number;
  height: number;
  tiles: { id: string }[];
}

export interface PrefetchInput {
  rows: readonly PrefetchRow[];
  thumbsById: ReadonlyMap<string, ThumbRecord[]> | Record<string, ThumbRecord[]>;
  scrollTop: number;
  viewportHeight: number;
}

const DELAY_MS = 120;

function thumbsOf(thumbs: PrefetchInput['thumbsById'], id: string): ThumbRecord[] | undefined {
  return thumbs instanceof Map ? thumbs.get(id) : (thumbs as Record<string, ThumbRecord[]>)[id];
}

/** The thumbnail paths of the rows the user is heading for: three viewports ahead, nearest first. */
export function prefetchPaths(input: PrefetchInput, direction: 'down' | 'up'): string[] {
  const { rows, scrollTop, viewportHeight } = input;
  if (viewportHeight <= 0) return [];
  const ahead = 3 * viewportHeight;
  let picked: PrefetchRow[];
  if (direction === 'down') {
    const from = scrollTop + viewportHeight;
    picked = rows.filter((row) => row.y >= from && row.y < from + ahead);
  } else {
    picked = rows
      .filter((row) => {
        const bottom = row.y + row.height;
        return bottom > scrollTop - ahead && bottom <= scrollTop;
      })
      .reverse();
  }
  const paths: string[] = [];
  for (const row of picked) {
    for (const tile of row.tiles) {
      const path = thumbsOf(input.thumbsById, tile.id)?.[0]?.path;
      if (path) paths.push(path);
    }
  }
  return paths;
}

/**
 * Hands the program the thumbnails just beyond the viewport once scrolling pauses, so they are in
 * this computer's cache before their tiles appear. Never the same list twice in a row.
 */
export class ThumbPrefetcher {
  readonly #send: (paths: string[]) => void;
  readonly #delay: number;
  #timer: ReturnType<typeof setTimeout> | null = null;
  #lastTop: number | null = null;
  #direction: 'down' | 'up' = 'down';
  #lastSent = '';

  constructor(send: (paths: string[]) => void, delay = DELAY_MS) {
    this.#send = send;
    this.#delay = delay;
  }

  update(input: PrefetchInput): void {
    if (this.#lastTop !== null && input.scrollTop !== this.#lastTop) {
      this.#direction = input.scrollTop > this.#lastTop ? 'down' : 'up';
    }
    this.#lastTop = input.scrollTop;
    if (this.#timer !== null) clearTimeout(this.#timer);
    const direction = this.#direction;
    this.#timer = setTimeout(() => {
      this.#timer = null;
      const paths = prefetchPaths(input, direction);
      const joined = paths.join('\n');
      if (paths.length === 0 || joined === this.#lastSent) return;
      this.#lastSent = joined;
      this.#send(paths);
    }, this.#delay);
  }

  dispose(): void {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
  }
}

/**
 * The rows of a uniform square grid read from the element: columns from its column template, row
 * height from the first tile plus the row gap, top from the first tile.
 */
export function uniformGridRows(grid: HTMLElement, scroller: HTMLElement, ids: string[]): PrefetchRow[] {
  const first = grid.firstElementChild as HTMLElement | null;
  if (!first) return [];
  const style = getComputedStyle(grid);
  const columns = Math.max(1, style.gridTemplateColumns.split(' ').filter(Boolean).length);
  const rowHeight = first.getBoundingClientRect().height + (parseFloat(style.rowGap) || 0);
  const top = first.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop;
  const rows: PrefetchRow[] = [];
  for (let i = 0; i * columns < ids.length; i++) {
    rows.push({ y: top + i * rowHeight, height: rowHeight, tiles: ids.slice(i * columns, (i + 1) * columns).map((id) => ({ id })) });
  }
  return rows;
}
