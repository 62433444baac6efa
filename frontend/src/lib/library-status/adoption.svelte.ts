import { toast } from 'svelte-sonner';

import { importStore } from '$lib/browse/state';
import { adoptFolder, type AdoptMode } from '$lib/commands/library';
import { errorText } from '$lib/ipc';
import type { LibraryStatusStore } from '$lib/stores/library-status.svelte';

/** Whether an adoption runs: a second one asked for meanwhile does nothing. */
export const adoption = $state({ running: false });

/** Makes a folder of photos the library; its status replaces the store's when it finishes. */
export async function adopt(store: LibraryStatusStore, path: string, mode: AdoptMode): Promise<void> {
  if (adoption.running) return;
  adoption.running = true;
  try {
    // The import dialog shows the adoption's progress, over whatever screen is showing.
    const status = await importStore.runAdoption((onEvent) => adoptFolder(path, mode, onEvent));
    if (status !== null) store.status = status;
  } catch (error) {
    toast.error(errorText(error));
  } finally {
    adoption.running = false;
  }
}
