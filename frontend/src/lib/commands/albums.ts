import { invoke } from '$lib/ipc';
import type { Album, AlbumMeta, AssetsPage, SmartRule } from '$lib/ipc/command-records';

export type { Album, AlbumMeta, AssetsPage, SmartRule } from '$lib/ipc/command-records';

export const albumsList = (): Promise<Album[]> => invoke('albums_list');
export const albumCreateManual = (name: string): Promise<Album> => invoke('albums_create_manual', { name });
export const albumRename = (id: string, name: string): Promise<null> => invoke('albums_rename', { id, name });
export const albumDelete = (id: string): Promise<null> => invoke('albums_delete', { id });
export const albumMeta = (id: string): Promise<AlbumMeta> => invoke('albums_meta', { id });
export const albumAssetsPage = (albumId: string, cursor: string | null, limit: number): Promise<AssetsPage> =>
  invoke('albums_assets_page', { albumId, cursor, limit });
export const smartPage = (rule: SmartRule, cursor: string | null, limit: number): Promise<AssetsPage> =>
  invoke('albums_smart_page', { rule, cursor, limit });
export const smartCount = (rule: SmartRule): Promise<number> => invoke('albums_smart_count', { rule });
export const albumAddAssets = (albumId: string, assetIds: string[]): Promise<number> =>
  invoke('albums_add_assets', { albumId, assetIds });
export const albumRemoveAssets = (albumId: string, assetIds: string[]): Promise<number> =>
  invoke('albums_remove_assets', { albumId, assetIds });
export const albumSetCover = (albumId: string, assetId: string): Promise<null> =>
  invoke('albums_set_cover', { albumId, assetId });
export const albumSetPosition = (albumId: string, assetId: string, position: number): Promise<null> =>
  invoke('albums_set_position', { albumId, assetId, position });
