import type { FaceScanStore } from '$lib/faces/face-scan-store.svelte';
import type { ImportStore } from '$lib/importing/import-store.svelte';
import { filesDone } from '$lib/importing/import-state';
import type { ReconcileTracker } from '$lib/sync/reconcile-tracker.svelte';
import type { VideoThumbStore } from '$lib/video/video-thumb-store.svelte';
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

export function reconcileSource(tracker: ReconcileTracker): ActivitySource {
  return {
    read: () => {
      const scan = tracker.snapshot;
      return {
        active: scan.state === 'scanning',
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

export function faceScanSource(store: FaceScanStore): ActivitySource {
  return {
    read: () => {
      const scan = store.snapshot;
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
    },
    cancel: () => store.cancel()
  };
}
