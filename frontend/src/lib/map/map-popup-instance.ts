import { invoke } from '$lib/ipc';
import { viewer } from '$lib/shell/app-state.svelte';
import { MapPopupState } from './map-popup.svelte';

/** The one preview popup of the interface: it outlives the map view. */
export const mapPopup = new MapPopupState({
  thumbs: (assetId) => invoke('library_asset_thumbs', { assetIds: [assetId] }),
  openViewer: (id, ordered) => viewer.open(id, ordered)
});
