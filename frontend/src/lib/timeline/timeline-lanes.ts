import type { TimelineItem } from './timeline-items';

/** The x the lanes' branches and the dots sit at. */
export const BRANCH_X = 65;
/** Where the lanes meet, below the end of the items. */
export const MEET_BELOW = 180;
const STRAIGHT_BELOW = 80;
const BAND_INSET = 34;
const LEAVE_ABOVE = 32;
const REACH_ABOVE = 2;
const RETURN_BELOW = 60;
const DOT_BELOW_BAND_TOP = 12;

export function laneX(lane: number): number {
  return 35 + (lane - 2.5) * 7;
}

export function dotY(item: { top: number }): number {
  return item.top + BAND_INSET + DOT_BELOW_BAND_TOP;
}

/**
 * One lane's SVG path from `from` to `to` (content y), with a branch out to the dots around every
 * band of its stations and the convergence after the items. A branch touching the window is drawn
 * whole so it never starts mid-curve. Empty when nothing of the lane lies in the window.
 */
export function lanePath(lane: number, items: readonly TimelineItem[], itemsEnd: number, from: number, to: number): string {
  const x = laneX(lane);
  const straightEnd = itemsEnd + STRAIGHT_BELOW;
  const meet = itemsEnd + MEET_BELOW;
  if (to <= 0 || from >= meet || to <= from) return '';
  const branches: { start: number; d: string; end: number }[] = [];
  for (const item of items) {
    if (item.kind !== 'station' || item.lane !== lane) continue;
    const bandTop = item.top + BAND_INSET;
    const bandBottom = item.top + item.height - BAND_INSET;
    const start = bandTop - LEAVE_ABOVE;
    const end = bandBottom + RETURN_BELOW;
    if (end < from || start > to) continue;
    const leave = (start + bandTop - REACH_ABOVE) / 2;
    const back = bandBottom + RETURN_BELOW / 2;
    branches.push({
      start,
      end,
      d: `C ${x} ${leave} ${BRANCH_X} ${leave} ${BRANCH_X} ${bandTop - REACH_ABOVE} L ${BRANCH_X} ${bandBottom} C ${BRANCH_X} ${back} ${x} ${back} ${x} ${end}`
    });
  }
  let cursor = Math.min(Math.max(from, 0), straightEnd, branches[0]?.start ?? Infinity);
  let d = `M ${x} ${cursor}`;
  for (const branch of branches) {
    if (branch.start > cursor) d += ` L ${x} ${branch.start}`;
    d += ` ${branch.d}`;
    cursor = branch.end;
  }
  const straightTo = Math.min(to, straightEnd);
  if (straightTo > cursor) {
    d += ` L ${x} ${straightTo}`;
    cursor = straightTo;
  }
  if (to > straightEnd) {
    const bend = (straightEnd + meet) / 2;
    d += ` C ${x} ${bend} 35 ${bend} 35 ${meet}`;
  }
  return d;
}

/** The dots a move of the reading line crosses: y above the smaller line and at most the larger. */
export function crossedDots<T extends { top: number }>(stations: readonly T[], previous: number, next: number): T[] {
  const low = Math.min(previous, next);
  const high = Math.max(previous, next);
  return stations.filter((station) => {
    const y = dotY(station);
    return y > low && y <= high;
  });
}

export function readingLine(scrollTop: number, viewportHeight: number): number {
  return scrollTop + 0.6 * viewportHeight;
}

/** What the progress value heads for: the reading line, or past where the lanes meet at the bottom. */
export function progressTarget(scrollTop: number, viewportHeight: number, scrollHeight: number, totalHeight: number): number {
  if (scrollTop + viewportHeight >= scrollHeight - 4) return totalHeight + 170;
  return readingLine(scrollTop, viewportHeight);
}

/** One animation frame of the progress value; `done` once it has settled on the target. */
export function progressStep(value: number, target: number, dtSeconds: number): { value: number; done: boolean } {
  const dt = Math.min(Math.max(dtSeconds, 0), 0.1);
  const next = value + (target - value) * (1 - Math.exp(-9 * dt));
  if (Math.abs(target - next) < 0.5) return { value: target, done: true };
  return { value: next, done: false };
}
