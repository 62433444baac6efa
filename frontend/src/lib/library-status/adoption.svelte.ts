import { toast } from 'svelte-sonner';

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
    store.status = await adoptFolder(path, mode, () => {});
  } catch (error) {
    toast.error(errorText(error));
  } finally {
    adoption.running = false;
  }
}
