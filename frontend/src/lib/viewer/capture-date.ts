/** A capture time as the viewer writes it: year, long month, day, hour and minute; "—" without. */
export function captureDateText(unixMs: number | null | undefined, locale: string): string {
  if (unixMs === null || unixMs === undefined || !Number.isFinite(unixMs)) return '—';
  return new Intl.DateTimeFormat(locale, {
    year: 'numeric',
    month: 'long',
    day: 'numeric',
    hour: 'numeric',
    minute: '2-digit'
  }).format(new Date(unixMs));
}
