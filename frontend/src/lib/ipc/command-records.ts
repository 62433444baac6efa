// The JSON records the program's commands take and answer (keys snake case, as the program
// writes them). A record of a subsystem that is not built yet is an open `JsonRecord` under its
// own name; its fields are written here when the subsystem lands.

export type JsonValue = string | number | boolean | null | JsonValue[] | { [key: string]: JsonValue };
export type JsonRecord = { [key: string]: JsonValue };

// Start-up

export type BootStepName = 'starting' | 'open_library' | 'migrate_database' | 'repair_details' | 'load_library_data';

export type BootFailure =
  | 'main_window_unresponsive'
  | 'library_open_failed'
  | 'library_in_use'
  | 'migration_failed'
  | 'load_failed';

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

/** The model server the downloads use: the saved address, QUILLORY_MODELS_URL (which wins), the built-in one. */
/** A server's address as the settings show it: the saved one, and the variable's, which wins. */
export interface ServerAddress {
  address: string | null;
  environment: string | null;
}

export interface ModelsServer extends ServerAddress {
  builtin: string;
}

export type ServiceName = 'updates' | 'crash';

export type ServiceAddresses = Record<ServiceName, ServerAddress>;

export interface CrashReportingStatus {
  opt_in: boolean;
  prompted: boolean;
  service_set: boolean;
}

export type UpdateInfo =
  | { kind: 'up_to_date'; current_version: string; download_url: string }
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

export interface ImportStats {
  total_files: number;
  imported_photos: number;
  imported_videos: number;
  restored: number;
  skipped: number;
  failed: number;
  not_media: number;
  cancelled: boolean;
}

export type ImportEvent =
  | { type: 'scanning' }
  | { type: 'started'; total_files: number }
  | { type: 'file_started'; path: string }
  | { type: 'file_imported'; asset_id: string; path: string; asset_kind: string }
  | { type: 'file_restored'; asset_id: string; path: string }
  | { type: 'file_skipped'; path: string; existing_asset_id: string }
  | { type: 'file_failed'; path: string; error: string }
  | { type: 'file_not_media'; path: string }
  | { type: 'finished'; stats: ImportStats };

export interface ReconcileReport {
  new_indexed: number;
  repointed: number;
  marked_missing: number;
  cleared_missing: number;
  restored: number;
  unchanged: number;
  failed: number;
  skipped_new: number;
  removed_rows: number;
  cancelled: boolean;
  /** The first files counted in `failed`, each with why it could not be indexed. */
  failures: { path: string; reason: string }[];
  /** Why the run stopped early, when `cancelled`. */
  stop_reason: string | null;
}

export type ReconcileEvent =
  | { type: 'scanning' }
  | { type: 'started'; candidates: number }
  | { type: 'progress'; processed: number }
  | { type: 'finished'; report: ReconcileReport };

export interface ShareStatus {
  volume_kind: 'local' | 'network';
  link: 'online' | 'unanswered' | 'offline' | 'draining';
  waiting_changes: number;
  synced_at_ms: number | null;
  remote_changes: number;
  /** Why the last pull of other computers' changes failed; null once one succeeded. */
  pull_error: string | null;
  /** Why the last sync scan failed, stopped early or left files unindexed, or that scans wait for the share; null once one ran through. */
  scan_error: string | null;
  /** Why the library folder failed the last poll (no answer, or an error it returned); null once a poll ran through. */
  share_error: string | null;
}

// Browsing

export type BucketGranularity = 'year' | 'month' | 'day';
export interface AssetRow {
  id: string;
  kind: AssetKind;
  width: number | null;
  height: number | null;
  duration_ms: number | null;
  capture_time_unix_ms: number | null;
  orientation: number | null;
  favorite: boolean;
  has_edits: boolean;
  missing: boolean;
}

export interface AssetsPage {
  rows: AssetRow[];
  next_cursor: string | null;
  thumbs: Record<string, ThumbRecord[]>;
  /** Recents pages: import time per asset id. */
  imported_at_unix_ms?: Record<string, number>;
  /** Trash pages: trash time per asset id. */
  deleted_at_unix_ms?: Record<string, number>;
}

export interface TimeBucket {
  key: string;
  count: number;
  sample_asset_ids: string[];
}

export interface TimeBuckets {
  buckets: TimeBucket[];
  thumbs: Record<string, ThumbRecord[]>;
}

export interface OnThisDay {
  rows: AssetRow[];
  thumbs: Record<string, ThumbRecord[]>;
  capture_year_by_id: Record<string, number>;
}

export type AssetKind = 'photo' | 'video' | 'live_photo' | 'other';

export interface AssetView {
  id: string;
  kind: AssetKind;
  original_path: string;
  filename: string;
  mime_type: string | null;
  size_bytes: number | null;
  width: number | null;
  height: number | null;
  duration_ms: number | null;
  capture_time_unix_ms: number | null;
  orientation: number | null;
  favorite: boolean;
  latitude: number | null;
  longitude: number | null;
  /** The town and country of the position ("Berlin, Germany"), found on this computer. */
  place: string | null;
  has_thumbs: boolean;
  missing_since_unix_ms: number | null;
  /** A camera RAW whose image data is missing or damaged, shown by its embedded preview. */
  raw_data_damaged?: boolean;
  /** A video's streams as a media type's codecs parameter names them ("avc1.64001F, mp4a.40.2"). */
  codecs?: string | null;
  /** Text values keyed by IFD and tag name, such as "Primary.Make". */
  exif: JsonRecord;
}

export interface ThumbRecord {
  size: number;
  path: string;
  width: number;
  height: number;
}
export interface ExportReport {
  exported: number;
  failed: { id: string; error: string }[];
}
export interface SearchResults {
  photos: AssetsPage;
  people: { id: string; name: string; face_count: number }[];
  places: { place: string; asset_count: number }[];
  albums: { id: string; name: string; kind: 'manual' | 'smart'; asset_count: number }[];
  files: Record<string, { filename: string; folder: string }>;
}

export interface LibraryTag {
  id: string;
  name: string;
  names: string[];
  count: number;
  theme: string;
  theme_name: string;
  theme_rank: number;
}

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

export interface Album {
  id: string;
  name: string;
  kind: 'manual' | 'smart';
  cover_asset_id: string | null;
  sort_order: number;
  created_at_unix_ms: number;
  rule_json: string | null;
  asset_count: number;
}
export type SmartRule = JsonRecord;

export interface AlbumMeta {
  id: string;
  asset_count: number;
  cover_asset_id: string | null;
}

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

export type DownloadFailureCode = 'network' | 'checksum' | 'disk' | 'cancelled';
export type DownloadEvent =
  | { type: 'started'; files: number; total_bytes: number }
  | { type: 'progress'; file: string; downloaded_bytes: number; total_bytes: number }
  | { type: 'file_done'; file: string; skipped: boolean }
  | { type: 'failed'; file: string; code: DownloadFailureCode; message: string; http_status?: number }
  | { type: 'finished' };
export type ScanEvent =
  | { type: 'started'; total: number }
  | { type: 'progress'; done: number; total: number }
  | { type: 'finished'; scanned: number; cancelled: boolean }
  | { type: 'failed'; message: string };
export type OcrPack = 'latin' | 'cjk' | 'cyrillic';
export type OcrResult = JsonRecord;
export interface MapStorageStatus {
  pack_installed: boolean;
  pack_size_bytes: number;
  cache_bytes: number;
  cache_capacity_bytes: number;
}
