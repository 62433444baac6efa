import { toast } from 'svelte-sonner';

import { pickFolder } from '$lib/commands/app';
import { errorText } from '$lib/ipc';

/** The folder the user picks, or null when cancelled; a picker that cannot open says why. */
export async function chooseFolder(): Promise<string | null> {
  try {
    return await pickFolder();
  } catch (error) {
    console.error('[library] the folder picker failed', error);
    toast.error(errorText(error));
    return null;
  }
}
