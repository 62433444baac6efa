import * as commands from '$lib/commands/albums';
import type { Album, AssetsPage } from '$lib/commands/albums';
import { parsedRule } from './album-order';

export const ALBUM_PAGE_SIZE = 200;

export interface AlbumPageCommands {
  memberPage(albumId: string, cursor: string | null, limit: number): Promise<AssetsPage>;
  memberCount(albumId: string): Promise<number>;
  smartPage(rule: commands.SmartRule, cursor: string | null, limit: number): Promise<AssetsPage>;
  smartCount(rule: commands.SmartRule): Promise<number>;
}

export const programPageCommands: AlbumPageCommands = {
  memberPage: commands.albumAssetsPage,
  memberCount: async (albumId) => (await commands.albumMeta(albumId)).asset_count,
  smartPage: commands.smartPage,
  smartCount: commands.smartCount
};

/**
 * Where an album's photos come from: a manual album's member pages and count, a smart album's
 * rule matches and their count (its member pages hold nothing).
 */
export interface AlbumSource {
  page(cursor: string | null, limit?: number): Promise<AssetsPage>;
  count(): Promise<number>;
}

export function albumSource(album: Pick<Album, 'id' | 'kind' | 'rule_json'>, pages: AlbumPageCommands): AlbumSource {
  if (album.kind === 'smart') {
    const rule = parsedRule(album as Album);
    const invalid = () => Promise.reject('the smart album’s rule is not valid JSON');
    return {
      page: (cursor, limit = ALBUM_PAGE_SIZE) => (rule ? pages.smartPage(rule, cursor, limit) : invalid()),
      count: () => (rule ? pages.smartCount(rule) : invalid())
    };
  }
  return {
    page: (cursor, limit = ALBUM_PAGE_SIZE) => pages.memberPage(album.id, cursor, limit),
    count: () => pages.memberCount(album.id)
  };
}

/** Pages of 200 until `wanted` rows are read or no cursor remains. */
export async function readRows(source: AlbumSource, wanted: number): Promise<AssetsPage> {
  const merged: AssetsPage = { rows: [], next_cursor: null, thumbs: {} };
  let cursor: string | null = null;
  do {
    const page = await source.page(cursor);
    merged.rows.push(...page.rows);
    Object.assign(merged.thumbs, page.thumbs);
    merged.next_cursor = cursor = page.next_cursor;
  } while (cursor !== null && merged.rows.length < wanted);
  return merged;
}
