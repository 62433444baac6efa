import { toast } from 'svelte-sonner';

import { pickFolder } from '$lib/commands/app';
import {
  addToAlbum,
  copyAssetImage,
  exportAssets,
  moveToTrash,
  revealAsset,
  setFavorite
} from '$lib/commands/browse';
import { t, type MessageValues } from '$lib/i18n/index.svelte';
import { errorText } from '$lib/ipc';
import { platformKind } from '$lib/shortcuts/platform';
import type { MenuEntry } from './menus';
import { REVEAL_FAILURE_KEY } from './menus';
import { assetChanges, openEditor, openViewer, selection } from './state';

export interface GridActionHooks {
  /** The view's ordered ids, for the viewer. */
  orderedIds: () => readonly string[];
  afterDelete?: () => void;
  afterFavorite?: (favorite: boolean) => void;
  /** The name of an album by id, for the toast; the albums screen knows them. */
  albumName?: (albumId: string) => string | undefined;
  afterAddToAlbum?: () => void;
}

type ItemEntry = Extract<MenuEntry, { type: 'item' }>;

/** A failed action's toast: what failed, with the program's own text beneath. */
export function failureToast(key: string, error: unknown, values?: MessageValues): void {
  toast.error(t(key, values), { description: errorText(error) });
}

/** Moves the selection to the trash: no confirmation, a toast, and the tiles go. */
export async function deleteSelection(hooks: Pick<GridActionHooks, 'afterDelete'>): Promise<void> {
  const ids = selection.list();
  if (ids.length === 0) return;
  try {
    await moveToTrash(ids);
  } catch (error) {
    failureToast('toast.couldNotDelete', error);
    return;
  }
  assetChanges.markSoftDeleted(ids);
  selection.clear();
  toast.success(t('toast.deletedPhotos', { count: ids.length }));
  hooks.afterDelete?.();
}

async function setFavorites(ids: string[], favorite: boolean, hooks: GridActionHooks): Promise<void> {
  const results = await Promise.allSettled(ids.map((id) => setFavorite(id, favorite)));
  const failure = results.find((result) => result.status === 'rejected');
  if (failure) {
    failureToast('toast.couldNotUpdateFavorites', failure.reason);
    return;
  }
  for (const id of ids) assetChanges.markFavoriteChanged(id, favorite);
  hooks.afterFavorite?.(favorite);
}

async function exportSelection(ids: string[]): Promise<void> {
  const folder = await pickFolder().catch(() => null);
  if (folder === null) return;
  try {
    const report = await exportAssets(ids, folder);
    const failed = report.failed.length;
    if (failed === 0) toast.success(t('toast.exportedPhotos', { count: report.exported }));
    else toast.error(t('toast.exportedPhotosPartial', { exported: report.exported, total: report.exported + failed, failed }));
  } catch (error) {
    failureToast('toast.exportFailed', error);
  }
}

/** Runs a grid menu entry on the selection. */
export async function runGridAction(entry: ItemEntry, hooks: GridActionHooks): Promise<void> {
  const ids = selection.list();
  const first = ids[0];
  switch (entry.action) {
    case 'open':
      if (first) openViewer(first, hooks.orderedIds());
      return;
    case 'edit':
      if (first) openEditor(first);
      return;
    case 'favorite-add':
    case 'favorite-remove':
      return setFavorites(ids, entry.action === 'favorite-add', hooks);
    case 'add-to-album': {
      if (!entry.albumId) return;
      try {
        await addToAlbum(entry.albumId, ids);
      } catch (error) {
        failureToast('toast.couldNotAddToAlbum', error);
        return;
      }
      hooks.afterAddToAlbum?.();
      const albumName = hooks.albumName?.(entry.albumId) ?? t('toast.unknownAlbumName');
      toast.success(t('toast.addedToAlbum', { count: ids.length, albumName }));
      return;
    }
    case 'reveal':
      if (first) await revealAsset(first).catch((error) => failureToast(REVEAL_FAILURE_KEY[platformKind()], error));
      return;
    case 'copy-image':
      if (!first) return;
      await copyAssetImage(first).then(
        () => toast.success(t('toast.copiedImage')),
        (error) => failureToast('toast.couldNotCopyImage', error)
      );
      return;
    case 'export':
      if (ids.length > 0) await exportSelection(ids);
      return;
    case 'delete':
      return deleteSelection(hooks);
  }
}
