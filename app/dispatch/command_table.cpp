#include "app/dispatch/command_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "core/base/panic.h"

namespace quillory {

namespace {

using enum ArgType;

constexpr Injection kInjectLibrary[] = {{"state", StateKind::Library}};
constexpr Injection kInjectLibraryState[] = {{"libraryState", StateKind::Library}};
constexpr Injection kInjectBoot[] = {{"boot", StateKind::Boot}};
constexpr Injection kInjectBuilds[] = {{"builds", StateKind::VideoProxyBuilds}};
constexpr Injection kInjectMap[] = {{"state", StateKind::Map}};
constexpr Injection kInjectLibraryBoot[] = {{"state", StateKind::Library}, {"boot", StateKind::Boot}};
constexpr Injection kInjectLibraryBuilds[] = {{"state", StateKind::Library},
                                              {"builds", StateKind::VideoProxyBuilds}};
constexpr Injection kInjectLibraryAndMap[] = {{"library", StateKind::Library}, {"state", StateKind::Map}};

// Interface arguments in declared order; the first bad one is the one reported.
constexpr ParamDecl k_boot_watch[] = {{"onEvent", Channel, kRequired, ChannelMessage::BootSnapshot}};
constexpr ParamDecl k_boot_report[] = {{"step", BootStepName, kRequired}, {"report", Record, kRequired}};
constexpr ParamDecl k_app_theme_remember[] = {{"mode", ThemeModeName, kRequired}};
constexpr ParamDecl k_library_create[] = {{"path", Text, kOptional}};
constexpr ParamDecl k_library_open_at[] = {{"path", Text, kRequired}};
constexpr ParamDecl k_library_adopt[] = {{"path", Text, kRequired},
                                         {"mode", AdoptModeName, kRequired},
                                         {"importerOffsetMinutes", I32, kRequired},
                                         {"onEvent", Channel, kRequired, ChannelMessage::ImportEvent}};
constexpr ParamDecl k_library_sync_scan[] = {{"importerOffsetMinutes", I32, kRequired},
                                             {"onEvent", Channel, kRequired, ChannelMessage::ReconcileEvent}};
constexpr ParamDecl k_library_watch[] = {{"importerOffsetMinutes", I32, kRequired},
                                         {"onEvent", Channel, kRequired, ChannelMessage::ReconcileEvent}};
constexpr ParamDecl k_library_settings_get[] = {{"key", Text, kRequired}};
constexpr ParamDecl k_library_settings_set[] = {{"key", Text, kRequired}, {"value", JsonValue, kRequired}};
constexpr ParamDecl k_library_assets_page[] = {{"cursor", Text, kOptional}, {"limit", U32, kOptional}};
constexpr ParamDecl k_library_assets_buckets[] = {{"granularity", BucketGranularityName, kRequired},
                                                  {"viewerOffsetMinutes", I32, kRequired}};
constexpr ParamDecl k_library_assets_in_bucket[] = {{"granularity", BucketGranularityName, kRequired},
                                                    {"bucketKey", Text, kRequired},
                                                    {"viewerOffsetMinutes", I32, kRequired}};
constexpr ParamDecl k_library_asset_thumbs[] = {{"assetIds", TextList, kRequired}};
constexpr ParamDecl k_library_asset_view[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl k_library_asset_set_favorite[] = {{"id", Uuid, kRequired}, {"favorite", Bool, kRequired}};
constexpr ParamDecl k_library_asset_soft_delete[] = {{"ids", UuidList, kRequired}};
constexpr ParamDecl k_library_asset_restore[] = {{"ids", UuidList, kRequired}};
constexpr ParamDecl k_library_asset_purge[] = {{"ids", UuidList, kRequired}};
constexpr ParamDecl k_library_assets_page_deleted[] = {{"cursor", Text, kOptional},
                                                       {"limit", U32, kOptional}};
constexpr ParamDecl k_library_assets_page_recents[] = {{"cursor", Text, kOptional},
                                                       {"limit", U32, kOptional}};
constexpr ParamDecl k_library_assets_on_this_day[] = {{"viewerOffsetMinutes", I32, kRequired},
                                                      {"month", U8, kRequired},
                                                      {"day", U8, kRequired},
                                                      {"beforeYear", I32, kRequired}};
constexpr ParamDecl k_library_asset_set_video_thumbs[] = {{"assetId", Uuid, kRequired},
                                                          {"payload", RecordList, kRequired}};
constexpr ParamDecl k_library_asset_reveal[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl k_library_asset_copy_image[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl k_library_asset_export[] = {{"ids", UuidList, kRequired}, {"destDir", Text, kRequired}};
constexpr ParamDecl k_library_video_playback_path[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl k_library_video_playback_cancel[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl k_thumbs_prefetch[] = {{"paths", TextList, kRequired}};
constexpr ParamDecl k_thumb_storage_set_capacity[] = {{"capacityBytes", U64, kRequired}};
constexpr ParamDecl k_system_open_url[] = {{"url", Text, kRequired}};
constexpr ParamDecl k_background_activity_report[] = {{"busy", Bool, kRequired}};
constexpr ParamDecl k_performance_set[] = {{"mode", PerformanceModeName, kRequired}};
constexpr ParamDecl k_crash_reporting_set[] = {{"enabled", Bool, kRequired}};
constexpr ParamDecl k_job_cancel[] = {{"kind", JobKindName, kRequired}};
constexpr ParamDecl k_import_paths[] = {{"paths", TextList, kRequired},
                                        {"importerOffsetMinutes", I32, kRequired},
                                        {"onEvent", Channel, kRequired, ChannelMessage::ImportEvent}};
constexpr ParamDecl k_clipboard_write_text[] = {{"text", Text, kRequired}};
constexpr ParamDecl k_editor_get_stack[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl k_editor_set_stack[] = {{"id", Uuid, kRequired}, {"stack", Record, kRequired}};
constexpr ParamDecl k_editor_revert[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl k_editor_save_copy[] = {
    {"id", Uuid, kRequired},
    {"stack", Record, kRequired},
    {"onProgress", Channel, kRequired, ChannelMessage::SaveCopyProgress}};
constexpr ParamDecl k_editor_source_rgba[] = {{"id", Uuid, kRequired}, {"maxEdge", U32, kRequired}};
constexpr ParamDecl k_subject_models_download[] = {
    {"onEvent", Channel, kRequired, ChannelMessage::DownloadEvent}};
constexpr ParamDecl k_subject_detect[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl k_subject_mask[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl k_subject_cutout_copy[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl k_subject_cutout_export[] = {{"id", Uuid, kRequired}, {"destDir", Text, kRequired}};
constexpr ParamDecl k_people_list[] = {{"includeHidden", Bool, kRequired}};
constexpr ParamDecl k_people_ties[] = {{"includeHidden", Bool, kRequired}};
constexpr ParamDecl k_people_get[] = {{"id", Text, kRequired}};
constexpr ParamDecl k_people_faces[] = {{"personId", Text, kRequired}};
constexpr ParamDecl k_people_face_crops_backfill[] = {
    {"onEvent", Channel, kRequired, ChannelMessage::CropBackfillEvent}};
constexpr ParamDecl k_people_rename[] = {{"id", Text, kRequired}, {"name", Text, kRequired}};
constexpr ParamDecl k_people_set_cover[] = {{"personId", Text, kRequired}, {"faceId", Text, kOptional}};
constexpr ParamDecl k_people_hide[] = {{"id", Text, kRequired}, {"hidden", Bool, kRequired}};
constexpr ParamDecl k_people_merge[] = {{"src", Text, kRequired}, {"dst", Text, kRequired}};
constexpr ParamDecl k_people_reassign_faces[] = {{"faceIds", TextList, kRequired},
                                                 {"toPersonId", Text, kRequired}};
constexpr ParamDecl k_people_create_from_faces[] = {{"faceIds", TextList, kRequired},
                                                    {"name", Text, kOptional}};
constexpr ParamDecl k_people_delete[] = {{"id", Text, kRequired}};
constexpr ParamDecl k_people_models_download[] = {
    {"onEvent", Channel, kRequired, ChannelMessage::DownloadEvent}};
constexpr ParamDecl k_albums_meta[] = {{"id", Text, kRequired}};
constexpr ParamDecl k_albums_create_manual[] = {{"name", Text, kRequired}};
constexpr ParamDecl k_albums_create_smart[] = {{"name", Text, kRequired}, {"rule", Record, kRequired}};
constexpr ParamDecl k_albums_rename[] = {{"id", Text, kRequired}, {"name", Text, kRequired}};
constexpr ParamDecl k_albums_delete[] = {{"id", Text, kRequired}};
constexpr ParamDecl k_albums_set_cover[] = {{"albumId", Text, kRequired}, {"assetId", Text, kRequired}};
constexpr ParamDecl k_albums_set_sort_order[] = {{"id", Text, kRequired}, {"sortOrder", I64, kRequired}};
constexpr ParamDecl k_albums_add_assets[] = {{"albumId", Text, kRequired}, {"assetIds", TextList, kRequired}};
constexpr ParamDecl k_albums_remove_assets[] = {{"albumId", Text, kRequired},
                                                {"assetIds", TextList, kRequired}};
constexpr ParamDecl k_albums_set_position[] = {
    {"albumId", Text, kRequired}, {"assetId", Text, kRequired}, {"position", I64, kRequired}};
constexpr ParamDecl k_albums_assets_page[] = {
    {"albumId", Text, kRequired}, {"cursor", Text, kOptional}, {"limit", U32, kOptional}};
constexpr ParamDecl k_albums_smart_page[] = {
    {"rule", Record, kRequired}, {"cursor", Text, kOptional}, {"limit", U32, kOptional}};
constexpr ParamDecl k_albums_smart_count[] = {{"rule", Record, kRequired}};
constexpr ParamDecl k_albums_search_query[] = {{"query", Text, kRequired}};
constexpr ParamDecl k_albums_search_tags[] = {{"labels", TextList, kRequired}};
constexpr ParamDecl k_map_resource[] = {{"path", Text, kRequired}};
constexpr ParamDecl k_map_pack_download[] = {{"onEvent", Channel, kRequired, ChannelMessage::DownloadEvent}};
constexpr ParamDecl k_ocr_models_download[] = {
    {"packs", OcrPackList, kRequired}, {"onEvent", Channel, kRequired, ChannelMessage::DownloadEvent}};
constexpr ParamDecl k_ocr_scan_run[] = {{"onEvent", Channel, kRequired, ChannelMessage::ScanEvent},
                                        {"importedSinceUnixMs", I64, kOptional}};
constexpr ParamDecl k_ocr_asset_texts[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl k_ocr_recognize_asset[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl k_tags_models_download[] = {
    {"onEvent", Channel, kRequired, ChannelMessage::DownloadEvent}};
constexpr ParamDecl k_tags_scan_run[] = {{"onEvent", Channel, kRequired, ChannelMessage::ScanEvent},
                                         {"importedSinceUnixMs", I64, kOptional}};
constexpr ParamDecl k_tags_for_asset[] = {{"id", Uuid, kRequired}, {"locale", Text, kRequired}};
constexpr ParamDecl k_tags_library_list[] = {{"locale", Text, kRequired}, {"selected", TextList, kRequired}};

constexpr CommandSpec kCommands[] = {
    {"boot_watch", Mode::Sync, k_boot_watch, kInjectBoot, Answer::JsonText},
    {"boot_report", Mode::Sync, k_boot_report, kInjectBoot, Answer::JsonText},
    {"boot_handover", Mode::Sync, {}, kInjectBoot, Answer::JsonText},
    {"boot_retry", Mode::Sync, {}, kInjectBoot, Answer::JsonText},
    {"boot_quit", Mode::Sync, {}, {}, Answer::JsonText},
    {"app_theme_get", Mode::Sync, {}, kInjectLibrary, Answer::JsonText},
    {"app_theme_remember", Mode::Sync, k_app_theme_remember, kInjectLibrary, Answer::JsonText},
    {"library_status", Mode::Async, {}, kInjectLibraryBoot, Answer::JsonText},
    {"library_create", Mode::Async, k_library_create, kInjectLibrary, Answer::JsonText},
    {"library_open_at", Mode::Async, k_library_open_at, kInjectLibrary, Answer::JsonText},
    {"library_root_open", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"library_adopt", Mode::Async, k_library_adopt, kInjectLibraryState, Answer::JsonText},
    {"library_sync_scan", Mode::Async, k_library_sync_scan, kInjectLibraryState, Answer::JsonText},
    {"library_sync_status", Mode::Async, {}, kInjectLibraryState, Answer::JsonText},
    {"library_watch", Mode::Async, k_library_watch, kInjectLibraryState, Answer::JsonText},
    {"library_stats", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"library_settings_get", Mode::Sync, k_library_settings_get, kInjectLibrary, Answer::JsonText},
    {"library_settings_set", Mode::Async, k_library_settings_set, kInjectLibrary, Answer::JsonText},
    {"library_assets_page", Mode::Async, k_library_assets_page, kInjectLibrary, Answer::JsonText},
    {"library_assets_buckets", Mode::Async, k_library_assets_buckets, kInjectLibrary, Answer::JsonText},
    {"library_assets_in_bucket", Mode::Async, k_library_assets_in_bucket, kInjectLibrary, Answer::JsonText},
    {"library_asset_thumbs", Mode::Async, k_library_asset_thumbs, kInjectLibrary, Answer::JsonText},
    {"library_asset_view", Mode::Async, k_library_asset_view, kInjectLibrary, Answer::JsonText},
    {"library_asset_set_favorite", Mode::Async, k_library_asset_set_favorite, kInjectLibrary, Answer::JsonText},
    {"library_asset_soft_delete", Mode::Async, k_library_asset_soft_delete, kInjectLibrary, Answer::JsonText},
    {"library_asset_restore", Mode::Async, k_library_asset_restore, kInjectLibrary, Answer::JsonText},
    {"library_asset_purge", Mode::Async, k_library_asset_purge, kInjectLibrary, Answer::JsonText},
    {"library_assets_page_deleted", Mode::Async, k_library_assets_page_deleted, kInjectLibrary, Answer::JsonText},
    {"library_assets_page_recents", Mode::Async, k_library_assets_page_recents, kInjectLibrary, Answer::JsonText},
    {"library_assets_on_this_day", Mode::Async, k_library_assets_on_this_day, kInjectLibrary, Answer::JsonText},
    {"library_asset_set_video_thumbs", Mode::Async, k_library_asset_set_video_thumbs, kInjectLibrary,
     Answer::JsonText},
    {"library_assets_missing_video_thumbs", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"library_asset_reveal", Mode::Async, k_library_asset_reveal, kInjectLibrary, Answer::JsonText},
    {"library_asset_copy_image", Mode::Async, k_library_asset_copy_image, kInjectLibrary, Answer::JsonText},
    {"library_asset_export", Mode::Async, k_library_asset_export, kInjectLibrary, Answer::JsonText},
    {"library_video_playback_path", Mode::Async, k_library_video_playback_path, kInjectLibraryBuilds,
     Answer::JsonText},
    {"library_video_playback_cancel", Mode::Sync, k_library_video_playback_cancel, kInjectBuilds,
     Answer::JsonText},
    {"thumbs_prefetch", Mode::Async, k_thumbs_prefetch, kInjectLibrary, Answer::JsonText},
    {"thumb_storage_status", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"thumb_storage_set_capacity", Mode::Async, k_thumb_storage_set_capacity, kInjectLibrary, Answer::JsonText},
    {"library_maintenance_status", Mode::Sync, {}, kInjectLibrary, Answer::JsonText},
    {"library_maintenance_run", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"library_maintenance_run_if_due", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"library_reaper_run_if_due", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"system_open_url", Mode::Async, k_system_open_url, {}, Answer::JsonText},
    {"background_activity_report", Mode::Sync, k_background_activity_report, kInjectLibrary, Answer::JsonText},
    {"background_yield_status", Mode::Sync, {}, kInjectLibrary, Answer::JsonText},
    {"performance_get", Mode::Sync, {}, kInjectLibrary, Answer::JsonText},
    {"performance_set", Mode::Sync, k_performance_set, kInjectLibrary, Answer::JsonText},
    {"crash_reporting_get", Mode::Sync, {}, kInjectLibrary, Answer::JsonText},
    {"crash_reporting_set", Mode::Sync, k_crash_reporting_set, kInjectLibrary, Answer::JsonText},
    {"crash_reporting_dismiss_prompt", Mode::Sync, {}, kInjectLibrary, Answer::JsonText},
    {"update_check", Mode::Async, {}, {}, Answer::JsonText},
    {"job_cancel", Mode::Sync, k_job_cancel, kInjectLibrary, Answer::JsonText},
    {"import_paths", Mode::Async, k_import_paths, kInjectLibraryState, Answer::JsonText},
    {"ml_lease_status", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"clipboard_write_text", Mode::Async, k_clipboard_write_text, {}, Answer::JsonText},
    {"editor_get_stack", Mode::Async, k_editor_get_stack, kInjectLibrary, Answer::JsonText},
    {"editor_set_stack", Mode::Async, k_editor_set_stack, kInjectLibrary, Answer::JsonText},
    {"editor_revert", Mode::Async, k_editor_revert, kInjectLibrary, Answer::JsonText},
    {"editor_save_copy", Mode::Async, k_editor_save_copy, kInjectLibrary, Answer::JsonText},
    {"editor_source_rgba", Mode::Async, k_editor_source_rgba, kInjectLibrary, Answer::RawBytes},
    {"subject_models_download", Mode::Async, k_subject_models_download, kInjectLibrary, Answer::JsonText},
    {"subject_models_status", Mode::Async, {}, {}, Answer::JsonText},
    {"subject_detect", Mode::Async, k_subject_detect, kInjectLibrary, Answer::JsonText},
    {"subject_mask", Mode::Async, k_subject_mask, kInjectLibrary, Answer::RawBytes},
    {"subject_cutout_copy", Mode::Async, k_subject_cutout_copy, kInjectLibrary, Answer::JsonText},
    {"subject_cutout_export", Mode::Async, k_subject_cutout_export, kInjectLibrary, Answer::JsonText},
    {"people_list", Mode::Async, k_people_list, kInjectLibrary, Answer::JsonText},
    {"people_ties", Mode::Async, k_people_ties, kInjectLibrary, Answer::JsonText},
    {"people_get", Mode::Async, k_people_get, kInjectLibrary, Answer::JsonText},
    {"people_faces", Mode::Async, k_people_faces, kInjectLibrary, Answer::JsonText},
    {"people_face_crops_backfill", Mode::Async, k_people_face_crops_backfill, kInjectLibrary, Answer::JsonText},
    {"people_rename", Mode::Async, k_people_rename, kInjectLibrary, Answer::JsonText},
    {"people_set_cover", Mode::Async, k_people_set_cover, kInjectLibrary, Answer::JsonText},
    {"people_hide", Mode::Async, k_people_hide, kInjectLibrary, Answer::JsonText},
    {"people_merge", Mode::Async, k_people_merge, kInjectLibrary, Answer::JsonText},
    {"people_reassign_faces", Mode::Async, k_people_reassign_faces, kInjectLibrary, Answer::JsonText},
    {"people_create_from_faces", Mode::Async, k_people_create_from_faces, kInjectLibrary, Answer::JsonText},
    {"people_delete", Mode::Async, k_people_delete, kInjectLibrary, Answer::JsonText},
    {"people_processing_status", Mode::Sync, {}, kInjectLibrary, Answer::JsonText},
    {"people_pipeline_info", Mode::Sync, {}, {}, Answer::JsonText},
    {"people_scan_run", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"people_models_download", Mode::Async, k_people_models_download, kInjectLibrary, Answer::JsonText},
    {"people_rescan", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"people_rescan_full", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"people_pending_count", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"albums_list", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"albums_meta", Mode::Async, k_albums_meta, kInjectLibrary, Answer::JsonText},
    {"albums_create_manual", Mode::Async, k_albums_create_manual, kInjectLibrary, Answer::JsonText},
    {"albums_create_smart", Mode::Async, k_albums_create_smart, kInjectLibrary, Answer::JsonText},
    {"albums_rename", Mode::Async, k_albums_rename, kInjectLibrary, Answer::JsonText},
    {"albums_delete", Mode::Async, k_albums_delete, kInjectLibrary, Answer::JsonText},
    {"albums_set_cover", Mode::Async, k_albums_set_cover, kInjectLibrary, Answer::JsonText},
    {"albums_set_sort_order", Mode::Async, k_albums_set_sort_order, kInjectLibrary, Answer::JsonText},
    {"albums_add_assets", Mode::Async, k_albums_add_assets, kInjectLibrary, Answer::JsonText},
    {"albums_remove_assets", Mode::Async, k_albums_remove_assets, kInjectLibrary, Answer::JsonText},
    {"albums_set_position", Mode::Async, k_albums_set_position, kInjectLibrary, Answer::JsonText},
    {"albums_assets_page", Mode::Async, k_albums_assets_page, kInjectLibrary, Answer::JsonText},
    {"albums_smart_page", Mode::Async, k_albums_smart_page, kInjectLibrary, Answer::JsonText},
    {"albums_smart_count", Mode::Async, k_albums_smart_count, kInjectLibrary, Answer::JsonText},
    {"albums_search_query", Mode::Async, k_albums_search_query, kInjectLibrary, Answer::JsonText},
    {"albums_search_tags", Mode::Async, k_albums_search_tags, kInjectLibrary, Answer::JsonText},
    {"albums_geo_points", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"map_resource", Mode::Async, k_map_resource, kInjectMap, Answer::RawBytes},
    {"map_storage_status", Mode::Async, {}, kInjectMap, Answer::JsonText},
    {"map_cache_clear", Mode::Async, {}, kInjectMap, Answer::JsonText},
    {"map_pack_download", Mode::Async, k_map_pack_download, kInjectLibraryAndMap, Answer::JsonText},
    {"ocr_status", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"ocr_models_download", Mode::Async, k_ocr_models_download, kInjectLibrary, Answer::JsonText},
    {"ocr_scan_run", Mode::Async, k_ocr_scan_run, kInjectLibrary, Answer::JsonText},
    {"ocr_asset_texts", Mode::Async, k_ocr_asset_texts, kInjectLibrary, Answer::JsonText},
    {"ocr_recognize_asset", Mode::Async, k_ocr_recognize_asset, kInjectLibrary, Answer::JsonText},
    {"tags_status", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"tags_models_download", Mode::Async, k_tags_models_download, kInjectLibrary, Answer::JsonText},
    {"tags_scan_run", Mode::Async, k_tags_scan_run, kInjectLibrary, Answer::JsonText},
    {"tags_for_asset", Mode::Async, k_tags_for_asset, kInjectLibrary, Answer::JsonText},
    {"tags_library_list", Mode::Async, k_tags_library_list, kInjectLibrary, Answer::JsonText},
};

static_assert(std::size(kCommands) == kCommandCount);

constexpr std::size_t kMaxNameLength = [] {
  std::size_t longest = 0;
  for (const CommandSpec& spec : kCommands) longest = std::max(longest, spec.name.size());
  return longest;
}();

// The commands grouped by name length, so a lookup compares only names of the caller's length.
struct LengthIndex {
  std::array<std::uint8_t, kCommandCount> order{};
  std::array<std::uint8_t, kMaxNameLength + 2> start{};  // order[start[n]..start[n+1]) have length n
};

constexpr LengthIndex kByLength = [] {
  LengthIndex index;
  std::size_t next = 0;
  for (std::size_t length = 0; length <= kMaxNameLength; ++length) {
    index.start[length] = static_cast<std::uint8_t>(next);
    for (std::size_t i = 0; i < kCommandCount; ++i) {
      if (kCommands[i].name.size() == length) index.order[next++] = static_cast<std::uint8_t>(i);
    }
  }
  index.start[kMaxNameLength + 1] = static_cast<std::uint8_t>(next);
  return index;
}();

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

const CommandSpec* command_find(std::string_view name) {
  const std::size_t length = name.size();
  if (length > kMaxNameLength) return nullptr;
  for (std::size_t k = kByLength.start[length]; k < kByLength.start[length + 1]; ++k) {
    const CommandSpec& spec = kCommands[kByLength.order[k]];
    if (std::memcmp(spec.name.data(), name.data(), length) == 0) return &spec;
  }
  return nullptr;
}

std::size_t command_index(const CommandSpec& spec) {
  const CommandSpec* first = kCommands;
  if (&spec < first || &spec >= first + kCommandCount) panic("a command spec outside the table");
  return static_cast<std::size_t>(&spec - first);
}

}  // namespace quillory
