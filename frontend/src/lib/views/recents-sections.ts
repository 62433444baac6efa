import type { Sections } from '$lib/browse/justified-pages.svelte';
import { dateFormatter } from '$lib/browse/formats';

/** The local calendar date of an instant, as year-month-day. */
export function localDateKey(ms: number): string {
  const date = new Date(ms);
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** Consecutive rows imported on the same local day, under a 40 px heading; an unknown import time counts as the epoch. */
export const RECENTS_SECTIONS: Sections = {
  key: (row, listing) => localDateKey(listing.times.get(row.id) ?? 0),
  headingHeight: 40
};

type Translate = (key: string) => string;

export function sectionLabel(key: string, today: Date, locale: string, t: Translate): string {
  const todayKey = localDateKey(today.getTime());
  const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
  if (key === todayKey) return t('recents.today');
  if (key === localDateKey(yesterday.getTime())) return t('recents.yesterday');
  const [year, month, day] = key.split('-').map(Number);
  const options: Intl.DateTimeFormatOptions = { weekday: 'long', month: 'long', day: 'numeric' };
  if (year !== today.getFullYear()) options.year = 'numeric';
  return dateFormatter(locale, options).format(new Date(year, month - 1, day));
}
