import { invoke } from '$lib/ipc';
import type { AssetView, ExportReport, ThumbRecord, VideoThumbPayload } from '$lib/ipc/command-records';

export type { AssetView, ThumbRecord, VideoThumbPayload } from '$lib/ipc/command-records';

export function assetView(id: string): Promise<AssetView | null> {
  return invoke('library_asset_view', { id });
}

export function assetThumbs(assetIds: string[]): Promise<Record<string, ThumbRecord[]>> {
  return invoke('library_asset_thumbs', { assetIds });
}

/** One asset's thumbnails (none when it has no thumbnail yet). */
export async function thumbsOf(id: string): Promise<ThumbRecord[]> {
  return (await assetThumbs([id]))[id] ?? [];
}

export function setFavorite(id: string, favorite: boolean): Promise<null> {
  return invoke('library_asset_set_favorite', { id, favorite });
}

export function softDelete(ids: string[]): Promise<null> {
  return invoke('library_asset_soft_delete', { ids });
}

export function revealAsset(id: string): Promise<null> {
  return invoke('library_asset_reveal', { id });
}

export function copyImage(id: string): Promise<null> {
  return invoke('library_asset_copy_image', { id });
}

export function clipboardWriteText(text: string): Promise<null> {
  return invoke('clipboard_write_text', { text });
}

export function exportAssets(ids: string[], destDir: string): Promise<ExportReport> {
  return invoke('library_asset_export', { ids, destDir });
}

/** `decodesHevc`: whether the web view decodes HEVC; when not, the proxy converts it to H.264. */
export function videoPlaybackPath(id: string, decodesHevc: boolean): Promise<string> {
  return invoke('library_video_playback_path', { id, decodesHevc });
}

export function videoPlaybackCancel(id: string): Promise<null> {
  return invoke('library_video_playback_cancel', { id });
}

export function setVideoThumbs(assetId: string, payload: VideoThumbPayload[]): Promise<ThumbRecord[]> {
  return invoke('library_asset_set_video_thumbs', { assetId, payload });
}
