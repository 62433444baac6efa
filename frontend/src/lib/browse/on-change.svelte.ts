import { untrack } from 'svelte';

import { assetChanges } from './state';

/** Runs `run` whenever what `read` returns changes, but not for its first value; call it while a component initialises. */
export function onChange(read: () => unknown, run: () => void): void {
  let seen: { value: unknown } | null = null;
  $effect(() => {
    const value = read();
    const previous = seen;
    seen = { value };
    if (previous && previous.value !== value) untrack(run);
  });
}

/**
 * Calls `remove` with the ids moved to the trash since the view began following. Ids trashed
 * before are left alone: they may have been restored since and be listed again.
 */
export function onTrashed(remove: (ids: ReadonlySet<string>) => void): void {
  let seen = untrack(() => assetChanges.softDeleted);
  $effect(() => {
    const gone = assetChanges.softDeleted;
    const fresh = new Set([...gone].filter((id) => !seen.has(id)));
    seen = gone;
    if (fresh.size > 0) untrack(() => remove(fresh));
  });
}
