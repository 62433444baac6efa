// The pure rules of the people screens: orders, colours, face framing, the count line, the
// pickers and the grid's geometry.
import { STATION_COLOURS } from '$lib/splash/boot-progress';
import type { FaceBox, Person, PersonFace, PersonSort } from './people-types';
import { PERSON_SORTS } from './people-types';

export function readSort(stored: unknown): PersonSort {
  return (PERSON_SORTS as readonly unknown[]).includes(stored) ? (stored as PersonSort) : 'count-desc';
}

export const SORT_LABELS: Record<PersonSort, string> = {
  'count-desc': 'people.sort.mostPhotos',
  'count-asc': 'people.sort.fewestPhotos',
  'name-asc': 'people.sort.nameAsc',
  'name-desc': 'people.sort.nameDesc'
};

/** Ties of every order by id; in the name orders the unnamed come last, by id. */
export function sortPeople(people: readonly Person[], sort: PersonSort, locale?: string): Person[] {
  const byId = (a: Person, b: Person) => a.id.localeCompare(b.id, locale);
  const compare = (a: Person, b: Person): number => {
    if (sort === 'count-desc' || sort === 'count-asc') {
      const counts = sort === 'count-desc' ? b.face_count - a.face_count : a.face_count - b.face_count;
      return counts || byId(a, b);
    }
    if (a.name === null || b.name === null) return a.name === b.name ? byId(a, b) : a.name === null ? 1 : -1;
    const names = a.name.localeCompare(b.name, locale);
    return (sort === 'name-asc' ? names : -names) || byId(a, b);
  };
  return [...people].sort(compare);
}

/** 32-bit FNV-1a over the UTF-16 code units, unsigned. */
export function fnv1a(text: string): number {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash >>> 0;
}

export function personColour(id: string): string {
  return STATION_COLOURS[fnv1a(id) % 6];
}

/** The first character of the name, or "?". */
export function initialOf(name: string | null): string {
  const first = name ? Array.from(name.trim())[0] : undefined;
  return first ? first.toUpperCase() : '?';
}

/** Whether the text typed into a name field differs from the name, spaces at the ends aside. */
export function nameEdited(name: string | null, text: string): boolean {
  return text.trim() !== (name ?? '').trim();
}

const percent = (value: number) => `${value.toFixed(2)}%`;
const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), Math.max(high, low));

/**
 * The CSS background of a square face picture: the crop when there is one, else the thumbnail
 * framed around the face box with the margin factor.
 */
export function portraitStyle(
  cropUrl: string | null,
  thumbUrl: string | null,
  box: FaceBox | null,
  width: number | null,
  height: number | null,
  margin = 1.4
): string {
  if (cropUrl) return `background-image: url("${cropUrl}"); background-size: cover; background-position: center;`;
  if (!thumbUrl) return '';
  if (!box || !width || !height || width <= 0 || height <= 0) {
    return `background-image: url("${thumbUrl}"); background-size: cover; background-position: center;`;
  }
  const a = width / height;
  const [x, y, w, h] = box;
  const side = Math.min(Math.max(w * a, h) * margin, Math.min(a, 1));
  const left = clamp((x + w / 2) * a - side / 2, 0, a - side);
  const top = clamp(y + h / 2 - side / 2, 0, 1 - side);
  const position = (offset: number, room: number) => (room > 0.000001 ? percent((offset / room) * 100) : '50.00%');
  return (
    `background-image: url("${thumbUrl}"); background-size: ${percent((a / side) * 100)} ${percent((1 / side) * 100)}; ` +
    `background-position: ${position(left, a - side)} ${position(top, 1 - side)};`
  );
}

/** Newest first; faces without a time last, equal times in the given order. */
export function newestFirst(faces: readonly PersonFace[]): PersonFace[] {
  return faces
    .map((face, index) => ({ face, index }))
    .sort((a, b) => {
      const ta = a.face.taken_at_unix_ms;
      const tb = b.face.taken_at_unix_ms;
      if (ta === null || tb === null) return ta === tb ? a.index - b.index : ta === null ? 1 : -1;
      return tb - ta || a.index - b.index;
    })
    .map(({ face }) => face);
}

/** The span of capture years (UTC): "2019", "2014 → 2021", or null without times. */
export function yearSpan(faces: readonly PersonFace[]): string | null {
  const years = faces.flatMap((f) => (f.taken_at_unix_ms === null ? [] : [new Date(f.taken_at_unix_ms).getUTCFullYear()]));
  if (years.length === 0) return null;
  const first = Math.min(...years);
  const last = Math.max(...years);
  return first === last ? String(first) : `${first} → ${last}`;
}

/** The distinct photos of the faces, in face order. */
export function assetOrder(faces: readonly PersonFace[]): string[] {
  return [...new Set(faces.map((f) => f.asset_id))];
}

/** The people a picker offers: all but `excluded`, whose name holds the search text. */
export function pickerTargets(
  people: readonly Person[],
  excluded: string | null,
  search: string,
  sort: PersonSort,
  locale?: string
): Person[] {
  const needle = search.trim().toLowerCase();
  const matching = people.filter(
    (p) => p.id !== excluded && (needle === '' || (p.name !== null && p.name.toLowerCase().includes(needle)))
  );
  return sortPeople(matching, sort, locale);
}

export const GRID = { pitch: 170, top: 24, minColumns: 3, cell: 160 } as const;

export function gridColumns(width: number): number {
  return Math.max(GRID.minColumns, Math.floor((width - 40) / GRID.cell));
}

/** The rows that meet the band from `top` to `bottom` (already widened by the overscan). */
export function visibleRows(top: number, bottom: number, rows: number): [number, number] {
  const first = Math.max(0, Math.floor((top - GRID.top) / GRID.pitch));
  const last = Math.min(rows - 1, Math.floor((bottom - GRID.top) / GRID.pitch) + 1);
  return [first, last];
}

export function gridHeight(rows: number): number {
  return rows === 0 ? 0 : GRID.top + rows * GRID.pitch + 32 + 44 + 40;
}
