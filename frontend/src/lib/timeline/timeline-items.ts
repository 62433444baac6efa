import type { ThumbRecord, TimeBucket } from '$lib/ipc/command-records';
import { dateFormatter, type Granularity } from '$lib/browse/formats';

export type TimelineItem =
  | { kind: 'year'; year: string; top: number; height: number }
  | { kind: 'station'; bucket: TimeBucket; lane: number; top: number; height: number };

export const YEAR_MARKER_HEIGHT = 106;
export const STATION_BASE_HEIGHT = 102;
export const TOP_PADDING = 8;
export const END_HEIGHT = 340;
export const LANES = 6;

export function stripHeight(granularity: Granularity): number {
  return granularity === 'year' ? 120 : 88;
}

/** Year markers and stations, stacked from the top, with the content's whole height. */
export function timelineItems(buckets: TimeBucket[], granularity: Granularity): { items: TimelineItem[]; totalHeight: number } {
  const items: TimelineItem[] = [];
  const stationHeight = STATION_BASE_HEIGHT + stripHeight(granularity);
  let top = TOP_PADDING;
  let year: string | null = null;
  buckets.forEach((bucket, index) => {
    if (granularity !== 'year' && bucket.key !== '') {
      const bucketYear = bucket.key.slice(0, 4);
      if (bucketYear !== year) {
        items.push({ kind: 'year', year: bucketYear, top, height: YEAR_MARKER_HEIGHT });
        top += YEAR_MARKER_HEIGHT;
        year = bucketYear;
      }
    }
    items.push({ kind: 'station', bucket, lane: index % LANES, top, height: stationHeight });
    top += stationHeight;
  });
  return { items, totalHeight: top + END_HEIGHT };
}

/** The items to render: two viewports of overscan on both sides. */
export function timelineWindow(items: TimelineItem[], scrollTop: number, viewportHeight: number): [number, number] {
  const overscan = 2 * viewportHeight;
  let start = items.findIndex((item) => item.top + item.height > scrollTop - overscan);
  if (start < 0) start = items.length;
  let end = items.findIndex((item) => item.top >= scrollTop + viewportHeight + overscan);
  if (end < 0) end = items.length;
  return [start, Math.max(start, end)];
}

const SAMPLE_GAP = 4;
const MORE_SPACE = 76;

function sampleWidth(thumbs: ThumbRecord[] | undefined, height: number): number {
  const first = thumbs?.[0];
  if (!first || !(first.width > 0) || !(first.height > 0)) return height;
  return (first.width / first.height) * height;
}

/** How many samples fit the strip, and how many of the bucket are left for the more button (0: none). */
export function fitSamples(
  bucket: TimeBucket,
  thumbs: ReadonlyMap<string, ThumbRecord[]> | Record<string, ThumbRecord[]>,
  stripWidth: number,
  height: number
): { shown: string[]; more: number } {
  const thumbsOf = (id: string) => (thumbs instanceof Map ? thumbs.get(id) : (thumbs as Record<string, ThumbRecord[]>)[id]);
  const fit = (width: number) => {
    const shown: string[] = [];
    let used = 0;
    for (const id of bucket.sample_asset_ids) {
      const next = used + sampleWidth(thumbsOf(id), height);
      if (next > width) break;
      shown.push(id);
      used = next + SAMPLE_GAP;
    }
    return shown;
  };
  const all = fit(stripWidth);
  if (all.length === bucket.sample_asset_ids.length && bucket.count <= all.length) return { shown: all, more: 0 };
  const shown = fit(stripWidth - MORE_SPACE);
  return { shown, more: bucket.count - shown.length };
}

export interface ScrubberMarker {
  y: number;
  key: string;
  year: number;
  month: number;
  label: string;
  isYearStart: boolean;
}

/** One marker per dated month, placed by the share of the library before it. */
export function scrubberMarkers(buckets: TimeBucket[], trackHeight: number, locale: string): ScrubberMarker[] {
  if (trackHeight <= 0) return [];
  const total = buckets.reduce((sum, bucket) => sum + bucket.count, 0);
  if (total === 0) return [];
  const formatter = dateFormatter(locale, { month: 'short', year: 'numeric', timeZone: 'UTC' });
  const markers: ScrubberMarker[] = [];
  let running = 0;
  for (const bucket of buckets) {
    const { key } = bucket;
    const month = Number(key.slice(5, 7));
    if (key.length === 7 && key[4] === '-' && month >= 1 && month <= 12) {
      const year = Number(key.slice(0, 4));
      markers.push({
        y: (running / total) * trackHeight,
        key,
        year,
        month,
        label: formatter.format(Date.UTC(year, month - 1, 1)),
        isYearStart: markers.length === 0 || markers[markers.length - 1].year !== year
      });
    }
    running += bucket.count;
  }
  return markers;
}

/** The marker nearest to y (the first on a tie). */
export function nearestMarker(markers: ScrubberMarker[], y: number): ScrubberMarker | null {
  let best: ScrubberMarker | null = null;
  for (const marker of markers) {
    if (!best || Math.abs(marker.y - y) < Math.abs(best.y - y)) best = marker;
  }
  return best;
}
