import { SvelteMap, SvelteSet } from 'svelte/reactivity';

import { albumAssetsPage, smartPage, type Album, type AssetsPage } from '$lib/commands/albums';
import { assetThumbs, type ThumbRecord } from '$lib/commands/assets';
import { parsedRule } from './album-order';

export interface CoverCommands {
  thumbs(assetIds: string[]): Promise<Record<string, ThumbRecord[]>>;
  memberPage(albumId: string): Promise<AssetsPage>;
  smartPage(rule: Record<string, never>): Promise<AssetsPage>;
}

const programCommands: CoverCommands = {
  thumbs: assetThumbs,
  memberPage: (albumId) => albumAssetsPage(albumId, null, 1),
  smartPage: (rule) => smartPage(rule, null, 1)
};

function freshnessKey(album: Album): string {
  return `${album.cover_asset_id ?? ''}|${album.asset_count}`;
}

function firstThumb(page: AssetsPage): ThumbRecord | null {
  const row = page.rows[0];
  return row ? (page.thumbs[row.id]?.[0] ?? null) : null;
}

/**
 * The albums' cover thumbnails: fetched again only when an album's pinned cover or count
 * changed; a smart album without a pin follows its rule's first match, so it is read every time.
 */
export class AlbumCoverCache {
  readonly covers = new SvelteMap<string, { thumb: ThumbRecord | null; key: string }>();
  readonly #fetching = new SvelteSet<string>();
  readonly #commands: CoverCommands;

  constructor(commands: CoverCommands = programCommands) {
    this.#commands = commands;
  }

  cover(albumId: string): ThumbRecord | null {
    return this.covers.get(albumId)?.thumb ?? null;
  }

  async ensure(albums: readonly Album[]): Promise<void> {
    const stale = albums.filter((album) => {
      if (this.#fetching.has(album.id)) return false;
      const entry = this.covers.get(album.id);
      const fresh = entry?.key === freshnessKey(album) && !(album.kind === 'smart' && album.cover_asset_id === null);
      return !fresh;
    });
    for (const album of stale) this.#fetching.add(album.id);
    const store = (album: Album, thumb: ThumbRecord | null) =>
      this.covers.set(album.id, { thumb, key: freshnessKey(album) });

    const pinned = stale.filter((album) => album.cover_asset_id !== null);
    const fetchPinned = async () => {
      if (pinned.length === 0) return;
      let thumbs: Record<string, ThumbRecord[]> = {};
      try {
        thumbs = await this.#commands.thumbs(pinned.map((album) => album.cover_asset_id as string));
      } catch {
        thumbs = {};
      }
      for (const album of pinned) store(album, thumbs[album.cover_asset_id as string]?.[0] ?? null);
    };
    const fetchUnpinned = stale
      .filter((album) => album.cover_asset_id === null)
      .map(async (album) => {
        let thumb: ThumbRecord | null = null;
        try {
          if (album.kind === 'smart') {
            const rule = parsedRule(album);
            if (rule) thumb = firstThumb(await this.#commands.smartPage(rule));
          } else {
            thumb = firstThumb(await this.#commands.memberPage(album.id));
          }
        } catch {
          thumb = null;
        }
        store(album, thumb);
      });
    await Promise.all([fetchPinned(), ...fetchUnpinned]);
    for (const album of stale) this.#fetching.delete(album.id);
  }
}
