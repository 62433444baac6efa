import type { AssetRow } from '$lib/ipc/command-records';
import { layoutJustified, type LayoutRow } from '$lib/browse/layout';
import { dateFormatter } from '$lib/browse/formats';

export const HEADER_HEIGHT = 40;

/** The local calendar date of an instant, as year-month-day. */
export function localDateKey(ms: number): string {
  const date = new Date(ms);
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

export interface RecentsSection {
  key: string;
  rows: AssetRow[];
}

/** Consecutive rows imported on the same local day; an unknown import time counts as the epoch. */
export function recentsSections(rows: AssetRow[], importedAt: ReadonlyMap<string, number>): RecentsSection[] {
  const sections: RecentsSection[] = [];
  for (const row of rows) {
    const key = localDateKey(importedAt.get(row.id) ?? 0);
    const last = sections.at(-1);
    if (last && last.key === key) last.rows.push(row);
    else sections.push({ key, rows: [row] });
  }
  return sections;
}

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

/** Heading rows and tile rows stacked without further gaps. */
export function recentsLayout(
  sections: RecentsSection[],
  width: number,
  label: (key: string) => string
): { rows: (LayoutRow & { heading?: string })[]; totalHeight: number } {
  const rows: (LayoutRow & { heading?: string })[] = [];
  let y = 0;
  for (const section of sections) {
    rows.push({ y, height: HEADER_HEIGHT, tiles: [], heading: label(section.key) });
    y += HEADER_HEIGHT;
    const layout = layoutJustified(section.rows.map((row) => ({ id: row.id, width: row.width ?? 1, height: row.height ?? 1 })), width);
    for (const row of layout.rows) rows.push({ ...row, y: y + row.y });
    y += layout.totalHeight;
  }
  return { rows, totalHeight: y };
}
