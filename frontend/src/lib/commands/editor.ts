import { invoke, type ProgressChannel } from '$lib/ipc';
import type { AssetView, JsonRecord, SavedCopy } from '$lib/ipc/command-records';
import type { EditStack } from '$lib/editor/edit-stack';

export type SaveCopyStage = 'rendering' | 'importing';

export function editorGetStack(id: string): Promise<unknown> {
  return invoke('editor_get_stack', { id });
}

export function editorSetStack(id: string, stack: EditStack): Promise<null> {
  return invoke('editor_set_stack', { id, stack: stack as unknown as JsonRecord });
}

export function editorRevert(id: string): Promise<null> {
  return invoke('editor_revert', { id });
}

export function editorSaveCopy(id: string, stack: EditStack, onProgress: ProgressChannel<{ stage: SaveCopyStage }>): Promise<SavedCopy | null> {
  return invoke('editor_save_copy', {
    id,
    stack: stack as unknown as JsonRecord,
    onProgress: onProgress as unknown as ProgressChannel<JsonRecord>
  });
}

export function saveCopyCancel(): Promise<null> {
  return invoke('job_cancel', { kind: 'save_copy' });
}

export function editorAssetView(id: string): Promise<AssetView | null> {
  return invoke('library_asset_view', { id });
}
