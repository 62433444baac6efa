import { currentOffsetMinutes, invoke } from '$lib/ipc';
import type {
  Album,
  AssetsPage,
  AssetView,
  BucketGranularity,
  ExportReport,
  JsonRecord,
  OnThisDay,
  TimeBuckets
} from '$lib/ipc/command-records';

export type {
  AssetKind,
  AssetRow,
  AssetsPage,
  AssetView,
  BucketGranularity,
  ExportReport,
  ThumbRecord,
  TimeBucket,
  TimeBuckets
} from '$lib/ipc/command-records';

// Pages: a null cursor asks for the first page, a null limit for the program's default.

export function assetsPage(cursor: string | null, limit: number | null = null): Promise<AssetsPage> {
  return invoke('library_assets_page', { cursor, limit });
}

export function recentAssetsPage(cursor: string | null, limit: number | null = null): Promise<AssetsPage> {
  return invoke('library_assets_page_recents', { cursor, limit });
}

export function deletedAssetsPage(cursor: string | null, limit: number | null = null): Promise<AssetsPage> {
  return invoke('library_assets_page_deleted', { cursor, limit });
}

export function smartAlbumPage(rule: JsonRecord, cursor: string | null, limit: number | null = null): Promise<AssetsPage> {
  return invoke('albums_smart_page', { rule, cursor, limit });
}

export function smartAlbumCount(rule: JsonRecord): Promise<number> {
  return invoke('albums_smart_count', { rule });
}

/** Every bucket's key and count, with the samples (and their thumbnails) of the buckets in `sampleKeys` only. */
export function timeBuckets(granularity: BucketGranularity, sampleKeys: string[]): Promise<TimeBuckets> {
  return invoke('library_assets_buckets', { granularity, viewerOffsetMinutes: currentOffsetMinutes(), sampleKeys });
}

export function assetsInBucket(granularity: BucketGranularity, bucketKey: string): Promise<string[]> {
  return invoke('library_assets_in_bucket', { granularity, bucketKey, viewerOffsetMinutes: currentOffsetMinutes() });
}

export function assetsOnThisDay(month: number, day: number, beforeYear: number): Promise<OnThisDay> {
  return invoke('library_assets_on_this_day', { viewerOffsetMinutes: currentOffsetMinutes(), month, day, beforeYear });
}

export function prefetchThumbs(paths: string[]): Promise<null> {
  return invoke('thumbs_prefetch', { paths });
}

export function assetView(id: string): Promise<AssetView | null> {
  return invoke('library_asset_view', { id });
}

// Asset actions

export function setFavorite(id: string, favorite: boolean): Promise<null> {
  return invoke('library_asset_set_favorite', { id, favorite });
}

export function moveToTrash(ids: string[]): Promise<null> {
  return invoke('library_asset_soft_delete', { ids });
}

export function restoreFromTrash(ids: string[]): Promise<null> {
  return invoke('library_asset_restore', { ids });
}

export function deleteForever(ids: string[]): Promise<null> {
  return invoke('library_asset_purge', { ids });
}

export function revealAsset(id: string): Promise<null> {
  return invoke('library_asset_reveal', { id });
}

export function copyAssetImage(id: string): Promise<null> {
  return invoke('library_asset_copy_image', { id });
}

export function exportAssets(ids: string[], destDir: string): Promise<ExportReport> {
  return invoke('library_asset_export', { ids, destDir });
}

export function addToAlbum(albumId: string, assetIds: string[]): Promise<number> {
  return invoke('albums_add_assets', { albumId, assetIds });
}

export function listAlbums(): Promise<Album[]> {
  return invoke('albums_list');
}
