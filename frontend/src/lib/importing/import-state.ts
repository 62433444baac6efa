import type { ImportEvent, ImportStats } from '$lib/ipc/command-records';

export interface ImportedItem {
  path: string;
  outcome: 'imported' | 'restored';
  assetKind?: 'photo' | 'video';
}

export interface ImportState {
  active: boolean;
  scanning: boolean;
  totalFiles: number;
  importedPhotos: number;
  importedVideos: number;
  restored: number;
  skipped: number;
  failed: number;
  notMedia: number;
  notMediaPaths: string[];
  failures: { path: string; error: string }[];
  imported: ImportedItem[];
  currentPath: string | null;
  startedAt: number | null;
  lastFinishedStats: ImportStats | null;
}

export const IDLE: ImportState = {
  active: false,
  scanning: false,
  totalFiles: 0,
  importedPhotos: 0,
  importedVideos: 0,
  restored: 0,
  skipped: 0,
  failed: 0,
  notMedia: 0,
  notMediaPaths: [],
  failures: [],
  imported: [],
  currentPath: null,
  startedAt: null,
  lastFinishedStats: null
};

export const ZERO_STATS: ImportStats = {
  total_files: 0,
  imported_photos: 0,
  imported_videos: 0,
  restored: 0,
  skipped: 0,
  failed: 0,
  not_media: 0,
  cancelled: false
};

/** The state after one import message. */
export function applyImportEvent(state: ImportState, event: ImportEvent): ImportState {
  switch (event.type) {
    case 'scanning':
      return { ...state, scanning: true };
    case 'started':
      return { ...state, scanning: false, totalFiles: event.total_files };
    case 'file_started':
      return { ...state, currentPath: event.path };
    case 'file_imported': {
      const video = event.asset_kind === 'video';
      return {
        ...state,
        imported: [{ path: event.path, outcome: 'imported', assetKind: video ? 'video' : 'photo' }, ...state.imported],
        importedVideos: state.importedVideos + (video ? 1 : 0),
        importedPhotos: state.importedPhotos + (video ? 0 : 1)
      };
    }
    case 'file_restored':
      return { ...state, imported: [{ path: event.path, outcome: 'restored' }, ...state.imported], restored: state.restored + 1 };
    case 'file_skipped':
      return { ...state, skipped: state.skipped + 1 };
    case 'file_failed':
      return { ...state, failed: state.failed + 1, failures: [...state.failures, { path: event.path, error: event.error }] };
    case 'file_not_media':
      return { ...state, notMedia: state.notMedia + 1, notMediaPaths: [...state.notMediaPaths, event.path] };
    case 'finished':
      return { ...state, active: false, scanning: false, currentPath: null, lastFinishedStats: event.stats };
    default:
      return state;
  }
}

/** Files done so far: imported, restored, skipped, failed and not media. */
export function filesDone(state: ImportState): number {
  return state.importedPhotos + state.importedVideos + state.restored + state.skipped + state.failed + state.notMedia;
}
