import { untrack } from 'svelte';

import type { ThumbRecord } from '$lib/ipc/command-records';

/** How every part of the interface tells the browsing views that assets changed. */
export class AssetChangesStore {
  softDeleted = $state.raw<ReadonlySet<string>>(new Set());
  restoreVersion = $state(0);
  purgeVersion = $state(0);
  importVersion = $state(0);
  remoteVersion = $state(0);
  thumbsByAsset = $state.raw<ReadonlyMap<string, ThumbRecord[]>>(new Map());
  editsByAsset = $state.raw<ReadonlyMap<string, boolean>>(new Map());
  favoriteByAsset = $state.raw<ReadonlyMap<string, boolean>>(new Map());

  markSoftDeleted(ids: readonly string[]): void {
    this.softDeleted = new Set([...untrack(() => this.softDeleted), ...ids]);
  }

  notifyRestored(): void {
    this.restoreVersion = untrack(() => this.restoreVersion) + 1;
  }

  notifyPurged(): void {
    this.purgeVersion = untrack(() => this.purgeVersion) + 1;
  }

  // Read without tracking, so a view that notifies from an effect does not re-run on it.
  notifyImportFinished(): void {
    this.importVersion = untrack(() => this.importVersion) + 1;
  }

  notifyRemoteChange(): void {
    this.remoteVersion = untrack(() => this.remoteVersion) + 1;
  }

  markThumbsAdded(id: string, thumbs: ThumbRecord[]): void {
    this.thumbsByAsset = new Map(untrack(() => this.thumbsByAsset)).set(id, thumbs);
  }

  markEditsChanged(id: string, hasEdits: boolean): void {
    this.editsByAsset = new Map(untrack(() => this.editsByAsset)).set(id, hasEdits);
  }

  markFavoriteChanged(id: string, favorite: boolean): void {
    this.favoriteByAsset = new Map(untrack(() => this.favoriteByAsset)).set(id, favorite);
  }
}

/** One asset the grid is asked to scroll to, select and pulse. */
export class RevealRequestStore {
  pending = $state<string | null>(null);

  request(id: string): void {
    this.pending = id;
  }

  clear(): void {
    this.pending = null;
  }
}
