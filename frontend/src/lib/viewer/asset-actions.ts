import { toast } from 'svelte-sonner';

import { REVEAL_FAILURE_KEY } from '$lib/browse/menus';
import { albumAddAssets, type Album } from '$lib/commands/albums';
import { clipboardWriteText, copyImage, exportAssets, revealAsset } from '$lib/commands/assets';
import { subjectCutoutCopy, subjectCutoutExport } from '$lib/commands/subject';
import { errorText } from '$lib/ipc';
import { t } from '$lib/i18n/index.svelte';
import { chooseFolder } from '$lib/library-status/choose-folder';
import { platformKind } from '$lib/shortcuts/platform';

// The asset actions of the viewer's menu: each reports its own outcome in a toast.

export const REVEAL_LABEL = { windows: 'viewer.menu.revealWindows', mac: 'viewer.menu.revealMac', linux: 'viewer.menu.revealOther' };

export async function revealAction(id: string): Promise<void> {
  try {
    await revealAsset(id);
  } catch (error) {
    console.error('[viewer] reveal failed', error);
    toast.error(t(REVEAL_FAILURE_KEY[platformKind()]));
  }
}

export async function copyImageAction(id: string): Promise<void> {
  try {
    await copyImage(id);
    toast.success(t('toast.copiedImage'));
  } catch (error) {
    console.error('[viewer] copy image failed', error);
    toast.error(t('toast.couldNotCopyImage'));
  }
}

export async function copyTextAction(text: string): Promise<void> {
  try {
    await clipboardWriteText(text);
    toast.success(t('toast.copiedText'));
  } catch (error) {
    console.error('[viewer] copy text failed', error);
    toast.error(t('toast.couldNotCopyText'));
  }
}

/** The toast after an export: every asset written, or how many of how many failed. */
export function exportOutcome(exported: number, failed: number): { error: boolean; key: string; values: Record<string, number> } {
  if (failed === 0) return { error: false, key: 'toast.exportedPhotos', values: { count: exported } };
  return { error: true, key: 'toast.exportedPhotosPartial', values: { exported, total: exported + failed, failed } };
}

export async function exportAction(ids: string[]): Promise<void> {
  const destDir = await chooseFolder();
  if (destDir === null) return;
  try {
    const report = await exportAssets(ids, destDir);
    const outcome = exportOutcome(report.exported, report.failed.length);
    (outcome.error ? toast.error : toast.success)(t(outcome.key, outcome.values));
  } catch (error) {
    console.error('[viewer] export failed', error);
    toast.error(t('toast.exportFailed'));
  }
}

export async function addToAlbumAction(album: Album, ids: string[], reload: () => Promise<unknown>): Promise<void> {
  try {
    await albumAddAssets(album.id, ids);
    toast.success(t('toast.addedToAlbum', { count: ids.length, albumName: album.name || t('toast.unknownAlbumName') }));
  } catch (error) {
    console.error('[viewer] add to album failed', error);
    toast.error(t('toast.couldNotAddToAlbum'));
    return;
  }
  await reload().catch(() => {});
}

const RUNTIME_LOAD_TEXT = 'Quillory could not load the ONNX Runtime library';

/** The runtime's own load failure is shown as it stands; anything else as the action's own text. */
export function subjectFailureText(error: unknown, fallbackKey: string): string {
  const text = errorText(error);
  return text.startsWith(RUNTIME_LOAD_TEXT) ? text : t(fallbackKey);
}

export async function copySubjectAction(id: string): Promise<void> {
  const toastId = toast.loading(t('toast.selectingSubject'));
  try {
    await subjectCutoutCopy(id);
    toast.success(t('toast.subjectCopied'), { id: toastId });
  } catch (error) {
    console.error('[viewer] copy subject failed', error);
    toast.error(subjectFailureText(error, 'toast.couldNotCopySubject'), { id: toastId });
  }
}

export async function exportSubjectAction(id: string): Promise<void> {
  const destDir = await chooseFolder();
  if (destDir === null) return;
  const toastId = toast.loading(t('toast.selectingSubject'));
  try {
    await subjectCutoutExport(id, destDir);
    toast.success(t('toast.subjectExported'), { id: toastId });
  } catch (error) {
    console.error('[viewer] export subject failed', error);
    toast.error(subjectFailureText(error, 'toast.couldNotExportSubject'), { id: toastId });
  }
}
