import type { ProgressChannel } from './progress-channel';
import type * as R from './command-records';

// Every command the page can call: its arguments (camelCase keys, as the program reads them)
// and its answer. A call with a name, an argument or an answer not written here fails the type
// check, so a new command is one entry below. Optional arguments may be left out or null.

type Call<Args, Result> = { args: Args; result: Result };
type None = Record<string, never>;
type Opt<T> = T | null | undefined;
type Page = { cursor?: Opt<string>; limit?: Opt<number> };
type Channel<T> = ProgressChannel<T>;
type Id = { id: string };
type Ids = { ids: string[] };
type Scan = { onEvent: Channel<R.ScanEvent>; importedSinceUnixMs?: Opt<number> };
type Download = { onEvent: Channel<R.DownloadEvent> };
/** Raw-byte answers: width and height as unsigned 32-bit little-endian integers, then the pixels. */
type Bytes = Uint8Array;

export interface CommandMap {
  // Start-up, windows and configuration
  boot_watch: Call<{ onEvent: Channel<R.BootSnapshot> }, null>;
  boot_report: Call<{ step: R.BootStepName; report: R.BootStepState }, null>;
  boot_handover: Call<None, null>;
  boot_retry: Call<None, null>;
  boot_quit: Call<None, null>;
  app_theme_get: Call<None, R.ThemeMode>;
  app_theme_remember: Call<{ mode: R.ThemeMode }, null>;

  // Libraries, sync and settings
  library_status: Call<None, R.LibraryStatus>;
  library_create: Call<{ path?: Opt<string> }, R.LibraryStatus>;
  library_open_at: Call<{ path: string }, R.LibraryStatus>;
  library_root_open: Call<None, null>;
  library_adopt: Call<
    { path: string; mode: R.AdoptMode; importerOffsetMinutes: number; onEvent: Channel<R.ImportEvent> },
    R.LibraryStatus
  >;
  library_sync_scan: Call<{ importerOffsetMinutes: number; onEvent: Channel<R.ReconcileEvent> }, R.ReconcileReport>;
  library_sync_status: Call<None, R.ShareStatus>;
  library_watch: Call<{ importerOffsetMinutes: number; onEvent: Channel<R.ReconcileEvent> }, null>;
  library_stats: Call<None, R.LibraryStats>;
  library_settings_get: Call<{ key: string }, R.JsonValue>;
  library_settings_set: Call<{ key: string; value: R.JsonValue }, null>;

  // Browsing and asset actions
  library_assets_page: Call<Page, R.AssetsPage>;
  library_assets_buckets: Call<
    { granularity: R.BucketGranularity; viewerOffsetMinutes: number; sampleKeys?: string[] },
    R.TimeBuckets
  >;
  library_assets_in_bucket: Call<
    { granularity: R.BucketGranularity; bucketKey: string; viewerOffsetMinutes: number },
    string[]
  >;
  library_asset_thumbs: Call<{ assetIds: string[] }, Record<string, R.ThumbRecord[]>>;
  library_asset_view: Call<Id, R.AssetView | null>;
  library_asset_set_favorite: Call<{ id: string; favorite: boolean }, null>;
  library_asset_soft_delete: Call<Ids, null>;
  library_asset_restore: Call<Ids, null>;
  library_asset_purge: Call<Ids, null>;
  library_assets_page_deleted: Call<Page, R.AssetsPage>;
  library_assets_page_recents: Call<Page, R.AssetsPage>;
  library_assets_on_this_day: Call<
    { viewerOffsetMinutes: number; month: number; day: number; beforeYear: number },
    R.OnThisDay
  >;
  library_asset_set_video_thumbs: Call<{ assetId: string; payload: R.VideoThumbPayload[] }, R.ThumbRecord[]>;
  library_assets_missing_video_thumbs: Call<None, R.MissingVideoThumb[]>;
  library_asset_reveal: Call<Id, null>;
  library_asset_copy_image: Call<Id, null>;
  library_asset_export: Call<{ ids: string[]; destDir: string }, R.ExportReport>;

  // Video, thumbnails and maintenance
  library_video_playback_path: Call<Id & { decodesHevc: boolean | null }, string>;
  library_video_playback_cancel: Call<Id, null>;
  thumbs_prefetch: Call<{ paths: string[] }, null>;
  thumb_storage_status: Call<None, R.ThumbStorageStatus>;
  thumb_storage_set_capacity: Call<{ capacityBytes: number }, R.ThumbStorageStatus>;
  library_maintenance_status: Call<None, R.MaintenanceStatus>;
  library_maintenance_run: Call<None, R.MaintenanceResult>;
  library_maintenance_run_if_due: Call<None, R.MaintenanceResult | null>;
  library_reaper_run_if_due: Call<None, number | null>;

  // Program services
  system_open_url: Call<{ url: string }, null>;
  background_activity_report: Call<{ busy: boolean }, R.ActivityStatus>;
  background_yield_status: Call<None, R.ActivityStatus>;
  performance_get: Call<None, R.PerformanceInfo>;
  performance_set: Call<{ mode: R.PerformanceMode }, R.PerformanceInfo>;
  crash_reporting_get: Call<None, R.CrashReportingStatus>;
  crash_reporting_set: Call<{ enabled: boolean }, R.CrashReportingStatus>;
  crash_reporting_dismiss_prompt: Call<None, R.CrashReportingStatus>;
  models_server_get: Call<None, R.ModelsServer>;
  models_server_set: Call<{ address: string | null }, R.ModelsServer>;
  service_addresses_get: Call<None, R.ServiceAddresses>;
  service_address_set: Call<{ service: R.ServiceName; address: string | null }, R.ServiceAddresses>;
  update_check: Call<None, R.UpdateInfo>;
  job_cancel: Call<{ kind: R.JobKind }, null>;
  import_paths: Call<
    { paths: string[]; importerOffsetMinutes: number; onEvent: Channel<R.ImportEvent> },
    R.ImportStats
  >;
  ml_lease_status: Call<None, { held_by: string | null }>;
  clipboard_write_text: Call<{ text: string }, null>;

  // Editor and subject cut-out
  editor_get_stack: Call<Id, R.EditStack | null>;
  editor_set_stack: Call<{ id: string; stack: R.EditStack }, null>;
  editor_revert: Call<Id, null>;
  editor_save_copy: Call<
    { id: string; stack: R.EditStack; onProgress: Channel<R.SaveCopyProgress> },
    R.SavedCopy | null
  >;
  editor_source_rgba: Call<{ id: string; maxEdge: number }, Bytes>;
  subject_models_download: Call<Download, null>;
  subject_models_status: Call<None, R.JsonRecord>;
  subject_detect: Call<Id, { width: number; height: number }>;
  subject_mask: Call<Id, Bytes>;
  subject_cutout_copy: Call<Id, null>;
  subject_cutout_export: Call<{ id: string; destDir: string }, string>;

  // People and faces
  people_list: Call<{ includeHidden: boolean }, R.Person[]>;
  people_ties: Call<{ includeHidden: boolean }, R.PersonTie[]>;
  people_get: Call<Id, R.Person | null>;
  people_faces: Call<{ personId: string }, R.PersonFace[]>;
  people_face_crops_backfill: Call<{ onEvent: Channel<R.CropBackfillEvent> }, number>;
  people_rename: Call<{ id: string; name: string }, null>;
  people_set_cover: Call<{ personId: string; faceId?: Opt<string> }, null>;
  people_hide: Call<{ id: string; hidden: boolean }, null>;
  people_merge: Call<{ src: string; dst: string }, null>;
  people_reassign_faces: Call<{ faceIds: string[]; toPersonId: string }, null>;
  people_create_from_faces: Call<{ faceIds: string[]; name?: Opt<string> }, string>;
  people_delete: Call<Id, null>;
  people_processing_status: Call<None, R.ProcessingStatus>;
  people_pipeline_info: Call<None, R.JsonRecord>;
  people_scan_run: Call<None, number>;
  people_models_download: Call<Download, null>;
  people_rescan: Call<None, number>;
  people_rescan_full: Call<None, number>;
  people_pending_count: Call<None, number>;

  // Albums and search
  albums_list: Call<None, R.Album[]>;
  albums_meta: Call<Id, R.AlbumMeta>;
  albums_create_manual: Call<{ name: string }, R.Album>;
  albums_create_smart: Call<{ name: string; rule: R.SmartRule }, R.Album>;
  albums_rename: Call<{ id: string; name: string }, null>;
  albums_delete: Call<Id, null>;
  albums_set_cover: Call<{ albumId: string; assetId: string }, null>;
  albums_set_sort_order: Call<{ id: string; sortOrder: number }, null>;
  albums_add_assets: Call<{ albumId: string; assetIds: string[] }, number>;
  albums_remove_assets: Call<{ albumId: string; assetIds: string[] }, number>;
  albums_set_position: Call<{ albumId: string; assetId: string; position: number }, null>;
  albums_assets_page: Call<{ albumId: string } & Page, R.AssetsPage>;
  albums_smart_page: Call<{ rule: R.SmartRule } & Page, R.AssetsPage>;
  albums_smart_count: Call<{ rule: R.SmartRule }, number>;
  albums_search_query: Call<{ query: string }, R.SearchResults>;
  albums_search_tags: Call<{ labels: string[] }, R.SearchResults>;
  albums_geo_points: Call<None, R.GeoPoint[]>;

  // Map
  map_resource: Call<{ path: string }, Bytes>;
  map_storage_status: Call<None, R.MapStorageStatus>;
  map_cache_clear: Call<None, R.MapStorageStatus>;
  map_pack_download: Call<Download, null>;
  map_upstream_base: Call<None, string>;

  // Text recognition and tags
  ocr_status: Call<None, R.JsonRecord>;
  ocr_models_download: Call<{ packs: R.OcrPack[] } & Download, null>;
  ocr_scan_run: Call<Scan, null>;
  ocr_asset_texts: Call<Id, R.OcrResult | null>;
  ocr_recognize_asset: Call<Id, R.OcrResult>;
  tags_status: Call<None, R.JsonRecord>;
  tags_models_download: Call<Download, null>;
  tags_scan_run: Call<Scan, number>;
  tags_for_asset: Call<{ id: string; locale: string }, string[]>;
  tags_library_list: Call<{ locale: string; selected: string[] }, R.LibraryTag[]>;

  // The shell's own operations that the page uses
  'app:version': Call<None, string>;
  'dialog:open': Call<
    { directory: boolean; multiple: boolean; filters?: { name: string; extensions: string[] }[] },
    string | string[] | null
  >;
  'dialog:answer': Call<{ request: number; paths: string[] | null }, null>;
}

export type CommandName = keyof CommandMap;
export type CommandArgs<K extends CommandName> = CommandMap[K]['args'];
export type CommandResult<K extends CommandName> = CommandMap[K]['result'];

/** The arguments of a call: optional when the command takes none or only optional ones. */
export type ArgsParameter<K extends CommandName> =
  Record<string, never> extends CommandArgs<K> ? [args?: CommandArgs<K>] : [args: CommandArgs<K>];
