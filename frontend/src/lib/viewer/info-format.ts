// How the information panel writes an asset's camera data and file size.

const FRACTION_START = /^\s*\d+\s*\/\s*\d+/;

/** One decimal with a trailing ".0" dropped: 2.8, 8. */
function oneDecimal(value: number): string {
  const text = value.toFixed(1);
  return text.endsWith('.0') ? text.slice(0, -2) : text;
}

function plainNumber(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === '' || !/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(trimmed)) return null;
  return Number(trimmed);
}

/**
 * As photographers read a shutter time: "1/250 s" below a second, "2.5 s" from one on. The
 * catalogue may hold an unreduced EXIF rational ("1044932/100000000 s"), a decimal or a fraction.
 */
export function exposureText(raw: string): string {
  const bare = raw.replace(/\s*s\s*$/, '');
  const value = FRACTION_START.test(bare) ? fraction(bare) : plainNumber(bare);
  if (value === null || !(value > 0)) return raw;
  return value < 1 ? `1/${Math.round(1 / value)} s` : `${oneDecimal(value)} s`;
}

/** a/b with b not 0, as its quotient; the catalogue writes EXIF rationals this way. */
function fraction(text: string): number | null {
  const parts = /^\s*([+-]?\d+(?:\.\d+)?)\s*\/\s*(\d+(?:\.\d+)?)\s*$/.exec(text);
  return parts && Number(parts[2]) !== 0 ? Number(parts[1]) / Number(parts[2]) : null;
}

export function apertureText(raw: string): string {
  if (/^f\//i.test(raw)) return raw;
  const value = plainNumber(raw) ?? fraction(raw);
  return value === null ? `ƒ/${raw}` : `ƒ/${oneDecimal(value)}`;
}

export function isoText(raw: string): string {
  return `ISO ${raw}`;
}

export function focalLengthText(raw: string): string {
  const withUnit = /^(.*?)\s*mm$/i.exec(raw);
  const quotient = fraction(withUnit ? withUnit[1] : raw);
  if (quotient !== null) return `${oneDecimal(quotient)} mm`;
  if (withUnit) return raw;
  return `${plainNumber(raw) ?? raw} mm`;
}

function dms(value: number, positive: string, negative: string): string {
  const absolute = Math.abs(value);
  const degrees = Math.floor(absolute);
  const minutesFull = (absolute - degrees) * 60;
  const minutes = Math.floor(minutesFull);
  const seconds = (minutesFull - minutes) * 60;
  return `${degrees}° ${minutes}′ ${seconds.toFixed(1)}″ ${value >= 0 ? positive : negative}`;
}

/** A position in degrees, minutes and seconds: 47° 29′ 52.4″ N, 19° 2′ 24.7″ W. */
export function locationText(latitude: number, longitude: number): string {
  return `${dms(latitude, 'N', 'S')}, ${dms(longitude, 'E', 'W')}`;
}

const UNITS = ['KB', 'MB', 'GB'];

export function sizeText(bytes: number | null | undefined): string {
  if (bytes === null || bytes === undefined || !Number.isFinite(bytes) || bytes < 0) return '—';
  if (bytes < 1024) return `${bytes} B`;
  let value = bytes / 1024;
  for (const unit of UNITS) {
    if (value < 1024) return `${value < 10 ? value.toFixed(1) : Math.round(value)} ${unit}`;
    value /= 1024;
  }
  return `${value.toFixed(1)} TB`;
}

/**
 * A text value of the EXIF record, trimmed and without the quotes the catalogue writes around
 * EXIF strings; absent, not a text or blank counts as none.
 */
export function exifText(exif: unknown, key: string): string | null {
  if (typeof exif !== 'object' || exif === null) return null;
  const value = (exif as Record<string, unknown>)[key];
  if (typeof value !== 'string') return null;
  let text = value.trim();
  if (text.length >= 2 && text.startsWith('"') && text.endsWith('"')) text = text.slice(1, -1).trim();
  return text === '' ? null : text;
}
