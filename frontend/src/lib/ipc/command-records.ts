// The JSON records the program's commands take and answer (keys snake case, as the program
// writes them). A record of a subsystem that is not built yet is an open `JsonRecord` under its
// own name; its fields are written here when the subsystem lands.

export type JsonValue = string | number | boolean | null | JsonValue[] | { [key: string]: JsonValue };
export type JsonRecord = { [key: string]: JsonValue };

// Start-up

export type BootStepName = 'starting' | 'open_library' | 'migrate_database' | 'repair_details' | 'load_library_data';

export type BootFailure = 'main_window_unresponsive' | 'library_open_failed' | 'migration_failed' | 'load_failed';

export type BootStepState =
  | { kind: 'pending' }
  | { kind: 'running' }
  | { kind: 'done' }
  | { kind: 'skipped' }
  | { kind: 'failed'; failure: BootFailure };

export interface BootSnapshot {
  steps: { step: BootStepName; state: BootStepState }[];
  outcome: 'in_progress' | 'ready' | 'failed' | 'handed_over';
}

// Program configuration and services

export type ThemeMode = 'light' | 'dark' | 'system';

export type PerformanceMode = 'auto' | 'light' | 'full';

export interface PerformanceInfo {
  mode: PerformanceMode;
  auto_profile: 'light' | 'full';
  logical_cores: number;
  total_memory_bytes: number;
}

export interface CrashReportingStatus {
  opt_in: boolean;
  prompted: boolean;
}

export type UpdateInfo =
  | { kind: 'up_to_date'; current_version: string }
  | { kind: 'available'; current_version: string; latest_version: string; download_url: string };

export interface ActivityStatus {
  paused: boolean;
  resumes_in_ms: number | null;
}

export type JobKind =
  | 'import'
  | 'face_scan'
  | 'model_download'
  | 'sync'
  | 'save_copy'
  | 'ocr_scan'
  | 'face_crops'
  | 'tag_scan';

// Libraries

export interface LibraryStats {
  library_uuid: string;
  schema_version: number;
  asset_count: number;
  total_size_bytes: number;
}

export type LibraryStatus =
  | { kind: 'no_library_configured'; default_location: string }
  | { kind: 'not_initialized' }
  | { kind: 'library_missing'; configured_root: string }
  | { kind: 'incompatible'; schema_version: number }
  | { kind: 'ready'; stats: LibraryStats; root: string };

export type AdoptMode = 'index_in_place' | 'reorganize';

export interface MaintenanceStatus {
  last_run_unix_ms: number | null;
  integrity_ok: boolean | null;
}

export interface MaintenanceResult {
  integrity_ok: boolean;
}

export interface ThumbStorageStatus {
  volume_kind: 'local' | 'network';
  used_bytes: number;
  capacity_bytes: number;
  capacity_options_bytes: number[];
}

export type ImportEvent = JsonRecord;
export type ImportStats = JsonRecord;
export type ReconcileEvent = JsonRecord;
export type ReconcileReport = JsonRecord;
export type ShareStatus = JsonRecord;

// Browsing

export type BucketGranularity = 'year' | 'month' | 'day';
export type AssetsPage = JsonRecord;
export type AssetView = JsonRecord;
export type ThumbRecord = JsonRecord;
export type ExportReport = JsonRecord;
export type SearchResults = JsonRecord;

export interface MissingVideoThumb {
  id: string;
  original_path: string;
  mime_type: string | null;
}

// One thumbnail the interface rendered for a video: a WebP file whose long edge is at most `size`.
export interface VideoThumbPayload {
  size: number;
  width: number;
  height: number;
  bytes: number[];
}

export interface GeoPoint {
  asset_id: string;
  latitude: number;
  longitude: number;
}

// Albums

export type Album = JsonRecord;
export type SmartRule = JsonRecord;

// Editor and subject cut-out

export type EditStack = JsonRecord;
export type SaveCopyProgress = JsonRecord;

export interface SavedCopy {
  dest: string;
  asset_id: string;
}

// People

export type Person = JsonRecord;
export type PersonTie = JsonRecord;
export type PersonFace = JsonRecord;
export type ProcessingStatus = JsonRecord;
export type CropBackfillEvent = JsonRecord;

// Models, scans, text recognition and the map

export type DownloadEvent = JsonRecord;
export type ScanEvent = JsonRecord;
export type OcrPack = 'latin' | 'cjk' | 'cyrillic';
export type OcrResult = JsonRecord;
export type MapStorageStatus = JsonRecord;
