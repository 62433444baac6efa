import type { Album } from '$lib/commands/albums';

export const ALBUM_ORDERS = ['custom', 'name-asc', 'name-desc', 'newest'] as const;
export type AlbumOrder = (typeof ALBUM_ORDERS)[number];

export const ALBUM_ORDER_KEY = 'quillory:albums-sort';

export const ORDER_LABELS: Record<AlbumOrder, string> = {
  custom: 'albums.sort.custom',
  'name-asc': 'albums.sort.nameAsc',
  'name-desc': 'albums.sort.nameDesc',
  newest: 'albums.sort.newest'
};

export function readOrder(stored: unknown): AlbumOrder {
  return (ALBUM_ORDERS as readonly unknown[]).includes(stored) ? (stored as AlbumOrder) : 'custom';
}

/** The albums in the chosen order; equal names keep the store order. */
export function orderedAlbums(albums: readonly Album[], order: AlbumOrder, locale: string): Album[] {
  const list = [...albums];
  if (order === 'custom') return list;
  if (order === 'newest') return list.sort((a, b) => b.created_at_unix_ms - a.created_at_unix_ms);
  const collator = new Intl.Collator(locale, { sensitivity: 'base' });
  list.sort((a, b) => collator.compare(a.name, b.name));
  return order === 'name-desc' ? list.reverse() : list;
}

/** Where a new album goes in the store order: by sort order, then creation time. */
export function insertAlbum(albums: readonly Album[], album: Album): Album[] {
  const at = albums.findIndex(
    (other) =>
      other.sort_order > album.sort_order ||
      (other.sort_order === album.sort_order && other.created_at_unix_ms > album.created_at_unix_ms)
  );
  const list = [...albums];
  list.splice(at < 0 ? list.length : at, 0, album);
  return list;
}

/** A smart album's rule, or null when its text is not JSON of an object. */
export function parsedRule(album: Album): Record<string, never> | null {
  if (album.rule_json === null) return null;
  try {
    const rule: unknown = JSON.parse(album.rule_json);
    return typeof rule === 'object' && rule !== null && !Array.isArray(rule) ? (rule as Record<string, never>) : null;
  } catch {
    return null;
  }
}
