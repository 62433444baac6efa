// New photos and videos are read and tagged as soon as they are catalogued, when the models are
// installed (the stores check that); otherwise they wait for "Index library".
import type { ImportStats } from '$lib/ipc/command-records';

export interface NewImportScanner {
  scanNewImports(sinceUnixMs: number): Promise<void>;
}

/** After an import that began at `startedAt`: text in new photos, tags in new photos and videos. */
export function scanAfterImport(stats: ImportStats, startedAt: number, text: NewImportScanner, tags: NewImportScanner): void {
  if (stats.imported_photos > 0) void text.scanNewImports(startedAt);
  if (stats.imported_photos + stats.imported_videos > 0) void tags.scanNewImports(startedAt);
}

/** After a reconcile that began at `sinceUnixMs` and catalogued new files. */
export function scanAfterReconcile(sinceUnixMs: number, text: NewImportScanner, tags: NewImportScanner): void {
  void text.scanNewImports(sinceUnixMs);
  void tags.scanNewImports(sinceUnixMs);
}
