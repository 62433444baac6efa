import type { LibraryTag } from '$lib/ipc/command-records';

export function normalise(text: string, locale: string): string {
  return text.normalize('NFD').replace(/\p{M}/gu, '').toLocaleLowerCase(locale);
}

/** A tag matches when one of its names, or a word of one, starts with the query. */
export function tagMatches(tag: Pick<LibraryTag, 'names'>, query: string, locale: string): boolean {
  const wanted = normalise(query.trim(), locale);
  if (wanted === '') return true;
  return tag.names.some((name) => {
    const text = normalise(name, locale);
    return text.startsWith(wanted) || text.split(/[\s\-/·,]+/).some((word) => word.startsWith(wanted));
  });
}

/** The library's tags by count, then by name in the locale's collation. */
export function orderTags(tags: LibraryTag[], locale: string): LibraryTag[] {
  const collator = new Intl.Collator(locale);
  return [...tags].sort((a, b) => b.count - a.count || collator.compare(a.name, b.name));
}

export interface Theme {
  id: string;
  name: string;
}

/** The themes in their rank order, each once. */
export function themeCatalog(tags: LibraryTag[]): Theme[] {
  const ranked = new Map<string, { name: string; rank: number }>();
  for (const tag of tags) if (!ranked.has(tag.theme)) ranked.set(tag.theme, { name: tag.theme_name, rank: tag.theme_rank });
  return [...ranked.entries()].sort((a, b) => a[1].rank - b[1].rank).map(([id, { name }]) => ({ id, name }));
}

/** The theme `step` places away among those with tags, wrapping around. */
export function movedTheme(withTags: readonly string[], current: string | null, step: number): string | null {
  if (withTags.length === 0) return null;
  const at = current === null ? -1 : withTags.indexOf(current);
  if (at < 0) return withTags[0];
  return withTags[(at + step + withTags.length) % withTags.length];
}
