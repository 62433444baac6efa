import type { FaceScanStore } from '$lib/faces/face-scan-store.svelte';
import type { PeopleCommands } from './people-store.svelte';

/**
 * The people commands with the face pass started and stopped through the interface's one
 * `FaceScanStore`, which the header's activity ring follows; a pass started elsewhere (Settings)
 * is the one the people screens then show.
 */
export function throughFaceScan(base: PeopleCommands, faceScan: FaceScanStore): PeopleCommands {
  return {
    ...base,
    scan: (kind) => faceScan.run(kind),
    scanRunning: () => faceScan.snapshot.running,
    cancel: (kind) => (kind === 'face_scan' ? faceScan.cancel() : base.cancel(kind))
  };
}
