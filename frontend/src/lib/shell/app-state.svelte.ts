import { selection } from '$lib/browse/state';
import { CrashReportingStore } from '$lib/stores/crash-reporting.svelte';
import { LibraryStatusStore } from '$lib/stores/library-status.svelte';
import { NavigationStore } from '$lib/stores/navigation.svelte';
import { ThemeStore } from '$lib/stores/theme.svelte';
import { UpdateStore } from '$lib/stores/update.svelte';

// One of each for the main window's page; a reload (boot retry) starts them again.
export const libraryStatus = new LibraryStatusStore();
export const theme = new ThemeStore();
// A change of view clears the selection of the library views.
export const navigation = new NavigationStore(() => selection.clear());
export const crashReporting = new CrashReportingStore();
export const updates = new UpdateStore();

/**
 * What the first ready status loads besides the theme before the splash may hand over (the
 * albums list registers its reload here); a rejection reports the load as failed.
 */
export const libraryDataLoads: (() => Promise<unknown>)[] = [];
