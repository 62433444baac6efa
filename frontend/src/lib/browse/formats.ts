// Texts the browsing views build from numbers and dates.

import { lengthText } from '$lib/video/playback';

/** A video's length in milliseconds as "m:ss" or "h:mm:ss"; "0:00" for an unknown or empty one. */
export function durationText(durationMs: number | null | undefined): string {
  return lengthText((durationMs ?? NaN) / 1000);
}

const DAY_MS = 86_400_000;

/** How long an asset has been in the trash: whole days, "Today" under one, a fallback when unknown. */
export function trashAgeText(trashedAt: number | undefined, now: number, t: (key: string, values?: { days: number }) => string): string {
  if (trashedAt === undefined) return t('recentlyDeleted.deletedFallback');
  const days = Math.floor((now - trashedAt) / DAY_MS);
  return days <= 0 ? t('recentlyDeleted.today') : t('recentlyDeleted.daysAgo', { days });
}

const formatters = new Map<string, Intl.DateTimeFormat>();

/** One formatter per locale and options, built once. */
export function dateFormatter(locale: string, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = `${locale}|${JSON.stringify(options)}`;
  let formatter = formatters.get(key);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(locale, options);
    formatters.set(key, formatter);
  }
  return formatter;
}

/** A range of two instants in the locale's range form (one date when both fall on the same day). */
export function formatDateRange(locale: string, options: Intl.DateTimeFormatOptions, from: number, to: number): string {
  const formatter = dateFormatter(locale, options);
  if (typeof formatter.formatRange === 'function') return formatter.formatRange(from, to);
  return `${formatter.format(from)} – ${formatter.format(to)}`;
}

export const GRID_RANGE_OPTIONS: Intl.DateTimeFormatOptions = {
  month: 'short',
  day: 'numeric',
  year: 'numeric',
  timeZone: 'UTC'
};

/** A bucket key (2024, 2024-05, 2024-05-03) as a UTC instant; missing month or day are 1. */
export function bucketInstant(key: string): number {
  const [year, month = 1, day = 1] = key.split('-').map(Number);
  return Date.UTC(year, month - 1, day);
}

export type Granularity = 'year' | 'month' | 'day';

export const PERIOD_OPTIONS: Record<Granularity, Intl.DateTimeFormatOptions> = {
  year: { year: 'numeric', timeZone: 'UTC' },
  month: { month: 'long', year: 'numeric', timeZone: 'UTC' },
  day: { weekday: 'long', month: 'long', day: 'numeric', year: 'numeric', timeZone: 'UTC' }
};

export const PERIOD_RANGE_OPTIONS: Record<Granularity, Intl.DateTimeFormatOptions> = {
  year: { year: 'numeric', timeZone: 'UTC' },
  month: { month: 'short', year: 'numeric', timeZone: 'UTC' },
  day: { month: 'short', day: 'numeric', year: 'numeric', timeZone: 'UTC' }
};

export function granularityOfKey(key: string): Granularity {
  return key.length === 4 ? 'year' : key.length === 7 ? 'month' : 'day';
}

/** The label of a dated bucket key in the locale. */
export function periodLabel(locale: string, key: string): string {
  return dateFormatter(locale, PERIOD_OPTIONS[granularityOfKey(key)]).format(bucketInstant(key));
}
