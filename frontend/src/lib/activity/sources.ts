import type { ModelDownload } from '$lib/downloads/model-download.svelte';
import type { FaceScanStore } from '$lib/faces/face-scan-store.svelte';
import type { ImportStore } from '$lib/importing/import-store.svelte';
import { filesDone } from '$lib/importing/import-state';
import type { LibraryScan } from '$lib/ml/library-scan.svelte';
import type { PeopleStore } from '$lib/people/people-store.svelte';
import type { ReconcileTracker } from '$lib/sync/reconcile-tracker.svelte';
import { scansWaitForShare, type SyncStatusStore } from '$lib/sync/sync-status-store.svelte';
import type { VideoThumbStore } from '$lib/video/video-thumb-store.svelte';
import type { SourceSnapshot } from './activity-logic';
import type { ActivitySource } from './activity-monitor.svelte';

// Each owner's state in the one shape the activity monitor reads.

export function importSource(store: ImportStore): ActivitySource {
  return {
    read: () => {
      const state = store.state;
      return {
        active: state.active,
        indeterminate: state.scanning || state.totalFiles === 0,
        cancelling: store.cancelling,
        done: filesDone(state),
        total: state.totalFiles,
        unit: 'items',
        failed: (state.lastFinishedStats?.failed ?? 0) > 0,
        cancellable: true
      };
    },
    cancel: () => store.cancel()
  };
}

export function videoThumbSource(store: VideoThumbStore): ActivitySource {
  return {
    read: () => {
      const run = store.snapshot;
      return {
        active: run.state === 'active',
        indeterminate: run.total === 0,
        cancelling: run.cancelRequested,
        done: run.done,
        total: run.total,
        unit: 'items',
        failed: run.state === 'failed' || run.failed > 0,
        cancellable: true
      };
    },
    cancel: () => store.requestCancel()
  };
}

/** The sync scans, shown waiting while the share they need does not answer. */
export function reconcileSource(tracker: ReconcileTracker, sync: SyncStatusStore): ActivitySource {
  return {
    read: () => {
      const scan = tracker.snapshot;
      const waiting = scan.state !== 'scanning' && scansWaitForShare(sync.status);
      return {
        active: scan.state === 'scanning' || waiting,
        waiting,
        indeterminate: scan.candidates === 0,
        cancelling: scan.cancelling,
        done: scan.processed,
        total: scan.candidates,
        unit: 'items',
        failed: false,
        cancellable: true
      };
    },
    cancel: () => tracker.cancel()
  };
}

/** A pass over items that counts them once it knows how many there are. */
interface ItemScan {
  running: boolean;
  cancelling: boolean;
  done: number;
  total: number;
  failed: boolean;
}

function itemScanSnapshot(scan: ItemScan): SourceSnapshot {
  return {
    active: scan.running,
    indeterminate: scan.total === 0,
    cancelling: scan.cancelling,
    done: scan.done,
    total: scan.total,
    unit: 'items',
    failed: scan.failed,
    cancellable: true
  };
}

export function faceScanSource(store: FaceScanStore): ActivitySource {
  return { read: () => itemScanSnapshot(store.snapshot), cancel: () => store.cancel() };
}

/** A text or tag scan of the library. */
export function libraryScanSource(scan: LibraryScan): ActivitySource {
  return { read: () => itemScanSnapshot(scan), cancel: () => scan.cancel() };
}

/** The people store's pass that writes the face previews that are missing. */
export function faceCropsSource(people: PeopleStore): ActivitySource {
  return {
    read: () => {
      const crops = people.faceCrops;
      return itemScanSnapshot({ ...crops, failed: crops.lastError !== null });
    },
    cancel: () => people.cancelFaceCrops()
  };
}

const NO_DOWNLOAD: SourceSnapshot = {
  active: false,
  indeterminate: false,
  cancelling: false,
  done: 0,
  total: 0,
  unit: 'bytes',
  failed: false,
  cancellable: true
};

/**
 * The model downloads, checked in the order given; the last one seen running stays the source
 * until another runs, so a download that just ended shows how it ended.
 */
export function modelDownloadSource(downloads: readonly ModelDownload[]): ActivitySource {
  let current: ModelDownload | null = null;
  return {
    read: () => {
      current = downloads.find((download) => download.running) ?? current;
      if (current === null) return NO_DOWNLOAD;
      const expected = current.expectedBytes;
      return {
        active: current.running,
        indeterminate: expected === 0,
        cancelling: current.cancelling,
        done: Math.min(current.downloadedBytes, expected),
        total: expected,
        unit: 'bytes',
        failed: current.lastError !== null,
        cancellable: true
      };
    },
    cancel: () => current?.cancel()
  };
}
