import { ImportStore } from '$lib/importing/import-store.svelte';
import { AssetChangesStore, RevealRequestStore } from './asset-changes.svelte';
import { BrowseModeStore } from './browse-mode.svelte';
import { FirstPageGate } from './first-page.svelte';
import { SelectionStore } from './selection.svelte';
import { NavOrderStore, SidebarStore } from './sidebar.svelte';
import { ViewHeaderStore } from './view-header.svelte';

// The browsing screens' shared stores, one of each for the main window's page.
export const selection = new SelectionStore();
export const assetChanges = new AssetChangesStore();
export const revealRequests = new RevealRequestStore();
export const browseMode = new BrowseModeStore();
export const viewHeader = new ViewHeaderStore();
export const sidebar = new SidebarStore();
export const navOrder = new NavOrderStore();
export const importStore = new ImportStore();
export const firstPage = new FirstPageGate();

/**
 * The viewer and the editor register how they open here; until one has, opening it does nothing.
 * `ids` is the view's order of assets, for stepping through them.
 */
export const openers: {
  viewer: ((id: string, ids: readonly string[]) => void) | null;
  editor: ((id: string) => void) | null;
} = { viewer: null, editor: null };

export function openViewer(id: string, ids: readonly string[]): void {
  openers.viewer?.(id, ids);
}

export function openEditor(id: string): void {
  openers.editor?.(id);
}
