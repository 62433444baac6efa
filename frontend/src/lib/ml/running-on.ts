// The "Running on …" line: the computer's name stands in an element of its own, outside the
// translated text, so it is set where the translation puts a marker.

export const DEVICE_MARKER = '\uE000';
const LONGEST_NAME = 24;

/** The name cut to 24 code points plus "…"; an empty name shows "…". */
export function shortDeviceName(name: string): string {
  const points = [...name];
  if (points.length === 0) return '…';
  return points.length > LONGEST_NAME ? `${points.slice(0, LONGEST_NAME).join('')}…` : name;
}

/** The translated text around the marker. */
export function aroundMarker(text: string): { before: string; after: string } {
  const at = text.indexOf(DEVICE_MARKER);
  return at < 0 ? { before: text, after: '' } : { before: text.slice(0, at), after: text.slice(at + DEVICE_MARKER.length) };
}
