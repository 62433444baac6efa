import { t } from '$lib/i18n/index.svelte';
import { recognisedFailure } from '$lib/stores/library-status.svelte';

/** A failed open as the user reads it. */
export function failureText(error: string): string {
  const shown = recognisedFailure(error);
  return 'key' in shown ? t('welcome.notALibrary') : shown.text;
}
