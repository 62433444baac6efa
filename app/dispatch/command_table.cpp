/*
 * Declares the commands the interface can call and finds them by name. Each row of kCommands joins
 * a name to its mode, its parameters, the states it declares and its kind of answer, using the
 * small arrays above it. From those rows the compiler derives an index grouped by name length,
 * which command_find uses to compare only a few candidates. Other modules receive pointers or
 * references to the rows themselves, and command_index turns such a reference back into a row
 * number, so that they can keep arrays parallel to the table.
 */
#include "app/dispatch/command_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "core/base/panic.h"

namespace quillory {

namespace {

using enum ArgType;

// Each entry pairs the key under which a command declares a state with the kind of state. The
// dispatcher copies the whole set of registered states into a call, so these lists declare what a
// command uses and do not limit what its handler can reach.
constexpr Injection kInjectLibrary[] = {{"state", StateKind::Library}};
// The same kind as in kInjectLibrary under another key. The key is not interchangeable:
// CommandCall::library_state puts the key it is given into its error text.
constexpr Injection kInjectLibraryState[] = {{"libraryState", StateKind::Library}};
constexpr Injection kInjectBoot[] = {{"boot", StateKind::Boot}};
constexpr Injection kInjectBuilds[] = {{"builds", StateKind::VideoProxyBuilds}};
// Here `state` is the map and not the library, so the key alone does not tell which kind is meant;
// the second field does.
constexpr Injection kInjectMap[] = {{"state", StateKind::Map}};
constexpr Injection kInjectLibraryBoot[] = {{"state", StateKind::Library}, {"boot", StateKind::Boot}};
constexpr Injection kInjectLibraryBuilds[] = {{"state", StateKind::Library},
                                              {"builds", StateKind::VideoProxyBuilds}};
// With both states declared, `state` again means the map and the library moves to the key
// `library`. This is the reverse of kInjectLibraryBoot and kInjectLibraryBuilds, where `state` is
// the library.
constexpr Injection kInjectLibraryAndMap[] = {{"library", StateKind::Library}, {"state", StateKind::Map}};

// Interface arguments in declared order; the first bad one is the one reported.
constexpr ParamDecl kArgsBootWatch[] = {{"onEvent", Channel, kRequired, ChannelMessage::BootSnapshot}};
// The order decides which error is seen: if both `step` and `report` are bad, the answer is about
// `step`. Reordering the entries changes that answer even though arguments are found by key.
constexpr ParamDecl kArgsBootReport[] = {{"step", BootStepName, kRequired}, {"report", Record, kRequired}};
// Three commands have a parameter called `mode`, each with its own enumeration: ThemeModeName
// here, AdoptModeName for library_adopt and PerformanceModeName for performance_set. The key says
// nothing about the set of names accepted.
constexpr ParamDecl kArgsAppThemeRemember[] = {{"mode", ThemeModeName, kRequired}};
// Unlike library_open_at, the path may be left out. The handler has to ask Arguments::given before
// reading it, because a missing optional argument is held as std::monostate and not as an empty
// string.
constexpr ParamDecl kArgsLibraryCreate[] = {{"path", Path, kOptional}};
constexpr ParamDecl kArgsLibraryOpenAt[] = {{"path", Path, kRequired}};
// The channel stands last, so the plain arguments are converted first and a call with a bad path,
// mode or offset is answered before its channel is opened.
constexpr ParamDecl kArgsLibraryAdopt[] = {{"path", Path, kRequired},
                                           {"mode", AdoptModeName, kRequired},
                                           {"importerOffsetMinutes", I32, kRequired},
                                           {"onEvent", Channel, kRequired, ChannelMessage::ImportEvent}};
// Offsets are signed because local time can lie on either side of UTC, and counted in minutes
// because some zones are not whole hours away: five and a half hours is 330.
constexpr ParamDecl kArgsLibrarySyncScan[] = {
    {"importerOffsetMinutes", I32, kRequired},
    {"onEvent", Channel, kRequired, ChannelMessage::ReconcileEvent}};
// Sends the same kind of message as library_sync_scan, so a change to ReconcileEvent reaches the
// listeners of both commands.
constexpr ParamDecl kArgsLibraryWatch[] = {{"importerOffsetMinutes", I32, kRequired},
                                           {"onEvent", Channel, kRequired, ChannelMessage::ReconcileEvent}};
constexpr ParamDecl kArgsLibrarySettingsGet[] = {{"key", Text, kRequired}};
// The value is declared as plain JSON, since its type depends on which key is being set. Nothing
// in this declaration ties the two together.
constexpr ParamDecl kArgsLibrarySettingsSet[] = {{"key", Text, kRequired}, {"value", JsonValue, kRequired}};
// Both parts of the paging request may be missing, so a call without arguments is valid and the
// handler must supply its own starting point and page size. The lists for the recents and deleted
// pages have the same shape.
constexpr ParamDecl kArgsLibraryAssetsPage[] = {{"cursor", Text, kOptional}, {"limit", U32, kOptional}};
// An absent `sampleKeys` and an empty list are different inputs: Arguments::given is false for the
// first, while the second is a vector with no elements.
constexpr ParamDecl kArgsLibraryAssetsBuckets[] = {{"granularity", BucketGranularityName, kRequired},
                                                   {"viewerOffsetMinutes", I32, kRequired},
                                                   {"sampleKeys", TextList, kOptional}};
constexpr ParamDecl kArgsLibraryAssetsInBucket[] = {{"granularity", BucketGranularityName, kRequired},
                                                    {"bucketKey", Text, kRequired},
                                                    {"viewerOffsetMinutes", I32, kRequired}};
constexpr ParamDecl kArgsLibraryAssetThumbs[] = {{"assetIds", TextList, kRequired}};
// Inside this namespace Uuid is the enumerator of ArgType, brought in by the using declaration,
// and not the class of that name. An id declared this way is converted during extraction, so a
// malformed one is answered there and the handler does not run.
constexpr ParamDecl kArgsLibraryAssetView[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl kArgsLibraryAssetSetFavorite[] = {{"id", Uuid, kRequired}, {"favorite", Bool, kRequired}};
constexpr ParamDecl kArgsLibraryAssetSoftDelete[] = {{"ids", UuidList, kRequired}};
constexpr ParamDecl kArgsLibraryAssetRestore[] = {{"ids", UuidList, kRequired}};
constexpr ParamDecl kArgsLibraryAssetPurge[] = {{"ids", UuidList, kRequired}};
constexpr ParamDecl kArgsLibraryAssetsPageDeleted[] = {{"cursor", Text, kOptional},
                                                       {"limit", U32, kOptional}};
constexpr ParamDecl kArgsLibraryAssetsPageRecents[] = {{"cursor", Text, kOptional},
                                                       {"limit", U32, kOptional}};
// U8 limits month and day to what a byte holds, not to the calendar: 13 fits as a month and 0 as a
// day. Conversion alone therefore does not make the pair a valid date.
constexpr ParamDecl kArgsLibraryAssetsOnThisDay[] = {{"viewerOffsetMinutes", I32, kRequired},
                                                     {"month", U8, kRequired},
                                                     {"day", U8, kRequired},
                                                     {"beforeYear", I32, kRequired}};
constexpr ParamDecl kArgsLibraryAssetSetVideoThumbs[] = {{"assetId", Uuid, kRequired},
                                                         {"payload", RecordList, kRequired}};
constexpr ParamDecl kArgsLibraryAssetReveal[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl kArgsLibraryAssetCopyImage[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl kArgsLibraryAssetExport[] = {{"ids", UuidList, kRequired}, {"destDir", Path, kRequired}};
// An optional Bool has three states. Left out, `decodesHevc` is neither true nor false, and the
// handler has to test Arguments::given to tell "not said" from "no".
constexpr ParamDecl kArgsLibraryVideoPlaybackPath[] = {{"id", Uuid, kRequired}, {"decodesHevc", Bool, kOptional}};
constexpr ParamDecl kArgsLibraryVideoPlaybackCancel[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl kArgsThumbsPrefetch[] = {{"paths", PathList, kRequired}};
// A count of bytes needs the 64-bit type: 32 bits end at 4,294,967,295, just under 4 GiB. It is
// held as uint64, so the handler reads it with unsigned_integer and not signed_integer.
constexpr ParamDecl kArgsThumbStorageSetCapacity[] = {{"capacityBytes", U64, kRequired}};
constexpr ParamDecl kArgsSystemOpenUrl[] = {{"url", Text, kRequired}};
constexpr ParamDecl kArgsBackgroundActivityReport[] = {{"busy", Bool, kRequired}};
constexpr ParamDecl kArgsPerformanceSet[] = {{"mode", PerformanceModeName, kRequired}};
constexpr ParamDecl kArgsCrashReportingSet[] = {{"enabled", Bool, kRequired}};
constexpr ParamDecl kArgsModelsServerSet[] = {{"address", Text, kOptional}};
constexpr ParamDecl kArgsServiceAddressSet[] = {{"service", Text, kRequired}, {"address", Text, kOptional}};
constexpr ParamDecl kArgsJobCancel[] = {{"kind", JobKindName, kRequired}};
// The channel carries ImportEvent, as it does for library_adopt, so one listener format serves
// both ways of bringing files in.
constexpr ParamDecl kArgsImportPaths[] = {{"paths", PathList, kRequired},
                                          {"importerOffsetMinutes", I32, kRequired},
                                          {"onEvent", Channel, kRequired, ChannelMessage::ImportEvent}};
constexpr ParamDecl kArgsClipboardWriteText[] = {{"text", Text, kRequired}};
constexpr ParamDecl kArgsEditorGetStack[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl kArgsEditorSetStack[] = {{"id", Uuid, kRequired}, {"stack", EditStackObject, kRequired}};
constexpr ParamDecl kArgsEditorRevert[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl kArgsEditorSaveCopy[] = {
    {"id", Uuid, kRequired},
    {"stack", EditStackObject, kRequired},
    {"onProgress", Channel, kRequired, ChannelMessage::SaveCopyProgress}};
constexpr ParamDecl kArgsEditorSourceRgba[] = {{"id", Uuid, kRequired}, {"maxEdge", U32, kRequired}};
constexpr ParamDecl kArgsSubjectModelsDownload[] = {
    {"onEvent", Channel, kRequired, ChannelMessage::DownloadEvent}};
constexpr ParamDecl kArgsSubjectDetect[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl kArgsSubjectMask[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl kArgsSubjectCutoutCopy[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl kArgsSubjectCutoutExport[] = {{"id", Uuid, kRequired}, {"destDir", Path, kRequired}};
constexpr ParamDecl kArgsPeopleList[] = {{"includeHidden", Bool, kRequired}};
constexpr ParamDecl kArgsPeopleTies[] = {{"includeHidden", Bool, kRequired}};
// The ids of people, faces and albums are declared as Text, while the library_asset commands take
// single asset ids as Uuid. Argument conversion therefore does not check the form of these ids,
// and a handler sees whatever string was sent.
constexpr ParamDecl kArgsPeopleGet[] = {{"id", Text, kRequired}};
constexpr ParamDecl kArgsPeopleFaces[] = {{"personId", Text, kRequired}};
constexpr ParamDecl kArgsPeopleFaceCropsBackfill[] = {
    {"onEvent", Channel, kRequired, ChannelMessage::CropBackfillEvent}};
constexpr ParamDecl kArgsPeopleRename[] = {{"id", Text, kRequired}, {"name", Text, kRequired}};
// `personId` is needed but `faceId` may be missing, so the handler must treat a call without a
// face as a valid request.
constexpr ParamDecl kArgsPeopleSetCover[] = {{"personId", Text, kRequired}, {"faceId", Text, kOptional}};
constexpr ParamDecl kArgsPeopleHide[] = {{"id", Text, kRequired}, {"hidden", Bool, kRequired}};
constexpr ParamDecl kArgsPeopleMerge[] = {{"src", Text, kRequired}, {"dst", Text, kRequired}};
constexpr ParamDecl kArgsPeopleReassignFaces[] = {{"faceIds", TextList, kRequired},
                                                  {"toPersonId", Text, kRequired}};
constexpr ParamDecl kArgsPeopleCreateFromFaces[] = {{"faceIds", TextList, kRequired},
                                                    {"name", Text, kOptional}};
constexpr ParamDecl kArgsPeopleDelete[] = {{"id", Text, kRequired}};
constexpr ParamDecl kArgsPeopleModelsDownload[] = {
    {"onEvent", Channel, kRequired, ChannelMessage::DownloadEvent}};
constexpr ParamDecl kArgsAlbumsMeta[] = {{"id", Text, kRequired}};
constexpr ParamDecl kArgsAlbumsCreateManual[] = {{"name", Text, kRequired}};
constexpr ParamDecl kArgsAlbumsCreateSmart[] = {{"name", Text, kRequired}, {"rule", SmartRuleObject, kRequired}};
constexpr ParamDecl kArgsAlbumsRename[] = {{"id", Text, kRequired}, {"name", Text, kRequired}};
constexpr ParamDecl kArgsAlbumsDelete[] = {{"id", Text, kRequired}};
// Here even the asset id is Text. Code shared with the library_asset commands has to allow for
// that, because Arguments::uuid on this argument would be a misread and not a conversion.
constexpr ParamDecl kArgsAlbumsSetCover[] = {{"albumId", Text, kRequired}, {"assetId", Text, kRequired}};
constexpr ParamDecl kArgsAlbumsSetSortOrder[] = {{"id", Text, kRequired}, {"sortOrder", I64, kRequired}};
constexpr ParamDecl kArgsAlbumsAddAssets[] = {{"albumId", Text, kRequired},
                                              {"assetIds", TextList, kRequired}};
constexpr ParamDecl kArgsAlbumsRemoveAssets[] = {{"albumId", Text, kRequired},
                                                 {"assetIds", TextList, kRequired}};
constexpr ParamDecl kArgsAlbumsSetPosition[] = {
    {"albumId", Text, kRequired}, {"assetId", Text, kRequired}, {"position", I64, kRequired}};
// Only the paging fields are optional; `albumId` comes first and is required, so its absence is
// reported before anything about the cursor or the limit. albums_smart_page follows the same
// pattern with a rule in place of the id.
constexpr ParamDecl kArgsAlbumsAssetsPage[] = {
    {"albumId", Text, kRequired}, {"cursor", Text, kOptional}, {"limit", U32, kOptional}};
constexpr ParamDecl kArgsAlbumsSmartPage[] = {
    {"rule", SmartRuleObject, kRequired}, {"cursor", Text, kOptional}, {"limit", U32, kOptional}};
constexpr ParamDecl kArgsAlbumsSmartCount[] = {{"rule", SmartRuleObject, kRequired}};
constexpr ParamDecl kArgsAlbumsSearchQuery[] = {{"query", Text, kRequired}};
constexpr ParamDecl kArgsAlbumsSearchTags[] = {{"labels", TextList, kRequired}};
constexpr ParamDecl kArgsMapResource[] = {{"path", Path, kRequired}};
constexpr ParamDecl kArgsMapPackDownload[] = {{"onEvent", Channel, kRequired, ChannelMessage::DownloadEvent}};
// The packs are converted before the channel, so an unknown pack is answered without opening it.
// The progress messages are the same DownloadEvent that the subject, people, map and tags
// downloads send.
constexpr ParamDecl kArgsOcrModelsDownload[] = {
    {"packs", OcrPackList, kRequired}, {"onEvent", Channel, kRequired, ChannelMessage::DownloadEvent}};
// Milliseconds since 1970 passed the 32-bit range long ago: 1,700,000,000,000 is a moment in 2023,
// while a signed 32-bit number ends at 2,147,483,647. The argument is optional, so a scan can be
// asked for without a lower bound.
constexpr ParamDecl kArgsOcrScanRun[] = {{"onEvent", Channel, kRequired, ChannelMessage::ScanEvent},
                                         {"importedSinceUnixMs", I64, kOptional}};
constexpr ParamDecl kArgsOcrAssetTexts[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl kArgsOcrRecognizeAsset[] = {{"id", Uuid, kRequired}};
constexpr ParamDecl kArgsTagsModelsDownload[] = {
    {"onEvent", Channel, kRequired, ChannelMessage::DownloadEvent}};
constexpr ParamDecl kArgsTagsScanRun[] = {{"onEvent", Channel, kRequired, ChannelMessage::ScanEvent},
                                          {"importedSinceUnixMs", I64, kOptional}};
constexpr ParamDecl kArgsTagsForAsset[] = {{"id", Uuid, kRequired}, {"locale", Text, kRequired}};
constexpr ParamDecl kArgsTagsLibraryList[] = {{"locale", Text, kRequired}, {"selected", TextList, kRequired}};

// The columns are name, mode, parameters, declared states and kind of answer, with `{}` for none.
// Sync rows run on the calling thread before command_dispatch returns, so a slow handler there
// holds up its caller; the others run as tasks. A new row needs kCommandCount raised and a binding
// in command_bindings.cpp whose handler fits the mode. Names must be unique, since a lookup stops
// at the earliest match and a later duplicate could not be reached. Rows may be reordered, because
// the indexes are derived from their positions.
constexpr CommandSpec kCommands[] = {
    {"boot_watch", Mode::Sync, kArgsBootWatch, kInjectBoot, Answer::JsonText},
    {"boot_report", Mode::Sync, kArgsBootReport, kInjectBoot, Answer::JsonText},
    {"boot_handover", Mode::Sync, {}, kInjectBoot, Answer::JsonText},
    {"boot_retry", Mode::Sync, {}, kInjectBoot, Answer::JsonText},
    {"boot_quit", Mode::Sync, {}, {}, Answer::JsonText},
    {"app_theme_get", Mode::Sync, {}, kInjectLibrary, Answer::JsonText},
    {"app_theme_remember", Mode::Sync, kArgsAppThemeRemember, kInjectLibrary, Answer::JsonText},
    {"library_status", Mode::Async, {}, kInjectLibraryBoot, Answer::JsonText},
    {"library_create", Mode::Async, kArgsLibraryCreate, kInjectLibrary, Answer::JsonText},
    {"library_open_at", Mode::Async, kArgsLibraryOpenAt, kInjectLibrary, Answer::JsonText},
    {"library_root_open", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"library_adopt", Mode::Async, kArgsLibraryAdopt, kInjectLibraryState, Answer::JsonText},
    {"library_sync_scan", Mode::Async, kArgsLibrarySyncScan, kInjectLibraryState, Answer::JsonText},
    {"library_sync_status", Mode::Async, {}, kInjectLibraryState, Answer::JsonText},
    {"library_watch", Mode::Async, kArgsLibraryWatch, kInjectLibraryState, Answer::JsonText},
    {"library_stats", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"library_settings_get", Mode::Sync, kArgsLibrarySettingsGet, kInjectLibrary, Answer::JsonText},
    {"library_settings_set", Mode::Async, kArgsLibrarySettingsSet, kInjectLibrary, Answer::JsonText},
    {"library_assets_page", Mode::Async, kArgsLibraryAssetsPage, kInjectLibrary, Answer::JsonText},
    {"library_assets_buckets", Mode::Async, kArgsLibraryAssetsBuckets, kInjectLibrary, Answer::JsonText},
    {"library_assets_in_bucket", Mode::Async, kArgsLibraryAssetsInBucket, kInjectLibrary, Answer::JsonText},
    {"library_asset_thumbs", Mode::Async, kArgsLibraryAssetThumbs, kInjectLibrary, Answer::JsonText},
    {"library_asset_view", Mode::Async, kArgsLibraryAssetView, kInjectLibrary, Answer::JsonText},
    {"library_asset_set_favorite", Mode::Async, kArgsLibraryAssetSetFavorite, kInjectLibrary,
     Answer::JsonText},
    {"library_asset_soft_delete", Mode::Async, kArgsLibraryAssetSoftDelete, kInjectLibrary, Answer::JsonText},
    {"library_asset_restore", Mode::Async, kArgsLibraryAssetRestore, kInjectLibrary, Answer::JsonText},
    {"library_asset_purge", Mode::Async, kArgsLibraryAssetPurge, kInjectLibrary, Answer::JsonText},
    {"library_assets_page_deleted", Mode::Async, kArgsLibraryAssetsPageDeleted, kInjectLibrary,
     Answer::JsonText},
    {"library_assets_page_recents", Mode::Async, kArgsLibraryAssetsPageRecents, kInjectLibrary,
     Answer::JsonText},
    {"library_assets_on_this_day", Mode::Async, kArgsLibraryAssetsOnThisDay, kInjectLibrary,
     Answer::JsonText},
    {"library_asset_set_video_thumbs", Mode::Async, kArgsLibraryAssetSetVideoThumbs, kInjectLibrary,
     Answer::JsonText},
    {"library_assets_missing_video_thumbs", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"library_asset_reveal", Mode::Async, kArgsLibraryAssetReveal, kInjectLibrary, Answer::JsonText},
    {"library_asset_copy_image", Mode::Async, kArgsLibraryAssetCopyImage, kInjectLibrary, Answer::JsonText},
    {"library_asset_export", Mode::Async, kArgsLibraryAssetExport, kInjectLibrary, Answer::JsonText},
    {"library_video_playback_path", Mode::Async, kArgsLibraryVideoPlaybackPath, kInjectLibraryBuilds,
     Answer::JsonText},
    {"library_video_playback_cancel", Mode::Sync, kArgsLibraryVideoPlaybackCancel, kInjectBuilds,
     Answer::JsonText},
    {"thumbs_prefetch", Mode::Async, kArgsThumbsPrefetch, kInjectLibrary, Answer::JsonText},
    {"thumb_storage_status", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"thumb_storage_set_capacity", Mode::Async, kArgsThumbStorageSetCapacity, kInjectLibrary,
     Answer::JsonText},
    {"library_maintenance_status", Mode::Sync, {}, kInjectLibrary, Answer::JsonText},
    {"library_maintenance_run", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"library_maintenance_run_if_due", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"library_reaper_run_if_due", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"system_open_url", Mode::Async, kArgsSystemOpenUrl, {}, Answer::JsonText},
    {"background_activity_report", Mode::Sync, kArgsBackgroundActivityReport, kInjectLibrary,
     Answer::JsonText},
    {"background_yield_status", Mode::Sync, {}, kInjectLibrary, Answer::JsonText},
    {"performance_get", Mode::Sync, {}, kInjectLibrary, Answer::JsonText},
    {"performance_set", Mode::Sync, kArgsPerformanceSet, kInjectLibrary, Answer::JsonText},
    {"crash_reporting_get", Mode::Sync, {}, kInjectLibrary, Answer::JsonText},
    {"crash_reporting_set", Mode::Sync, kArgsCrashReportingSet, kInjectLibrary, Answer::JsonText},
    {"crash_reporting_dismiss_prompt", Mode::Sync, {}, kInjectLibrary, Answer::JsonText},
    {"models_server_get", Mode::Sync, {}, kInjectLibrary, Answer::JsonText},
    {"models_server_set", Mode::Sync, kArgsModelsServerSet, kInjectLibrary, Answer::JsonText},
    {"service_addresses_get", Mode::Sync, {}, kInjectLibrary, Answer::JsonText},
    {"service_address_set", Mode::Sync, kArgsServiceAddressSet, kInjectLibrary, Answer::JsonText},
    {"update_check", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"job_cancel", Mode::Sync, kArgsJobCancel, kInjectLibrary, Answer::JsonText},
    {"import_paths", Mode::Async, kArgsImportPaths, kInjectLibraryState, Answer::JsonText},
    {"ml_lease_status", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"clipboard_write_text", Mode::Async, kArgsClipboardWriteText, {}, Answer::JsonText},
    {"editor_get_stack", Mode::Async, kArgsEditorGetStack, kInjectLibrary, Answer::JsonText},
    {"editor_set_stack", Mode::Async, kArgsEditorSetStack, kInjectLibrary, Answer::JsonText},
    {"editor_revert", Mode::Async, kArgsEditorRevert, kInjectLibrary, Answer::JsonText},
    {"editor_save_copy", Mode::Async, kArgsEditorSaveCopy, kInjectLibrary, Answer::JsonText},
    {"editor_source_rgba", Mode::Async, kArgsEditorSourceRgba, kInjectLibrary, Answer::RawBytes},
    {"subject_models_download", Mode::Async, kArgsSubjectModelsDownload, kInjectLibrary, Answer::JsonText},
    {"subject_models_status", Mode::Async, {}, {}, Answer::JsonText},
    {"subject_detect", Mode::Async, kArgsSubjectDetect, kInjectLibrary, Answer::JsonText},
    {"subject_mask", Mode::Async, kArgsSubjectMask, kInjectLibrary, Answer::RawBytes},
    {"subject_cutout_copy", Mode::Async, kArgsSubjectCutoutCopy, kInjectLibrary, Answer::JsonText},
    {"subject_cutout_export", Mode::Async, kArgsSubjectCutoutExport, kInjectLibrary, Answer::JsonText},
    {"people_list", Mode::Async, kArgsPeopleList, kInjectLibrary, Answer::JsonText},
    {"people_ties", Mode::Async, kArgsPeopleTies, kInjectLibrary, Answer::JsonText},
    {"people_get", Mode::Async, kArgsPeopleGet, kInjectLibrary, Answer::JsonText},
    {"people_faces", Mode::Async, kArgsPeopleFaces, kInjectLibrary, Answer::JsonText},
    {"people_face_crops_backfill", Mode::Async, kArgsPeopleFaceCropsBackfill, kInjectLibrary,
     Answer::JsonText},
    {"people_rename", Mode::Async, kArgsPeopleRename, kInjectLibrary, Answer::JsonText},
    {"people_set_cover", Mode::Async, kArgsPeopleSetCover, kInjectLibrary, Answer::JsonText},
    {"people_hide", Mode::Async, kArgsPeopleHide, kInjectLibrary, Answer::JsonText},
    {"people_merge", Mode::Async, kArgsPeopleMerge, kInjectLibrary, Answer::JsonText},
    {"people_reassign_faces", Mode::Async, kArgsPeopleReassignFaces, kInjectLibrary, Answer::JsonText},
    {"people_create_from_faces", Mode::Async, kArgsPeopleCreateFromFaces, kInjectLibrary, Answer::JsonText},
    {"people_delete", Mode::Async, kArgsPeopleDelete, kInjectLibrary, Answer::JsonText},
    {"people_processing_status", Mode::Sync, {}, kInjectLibrary, Answer::JsonText},
    {"people_pipeline_info", Mode::Async, {}, {}, Answer::JsonText},
    {"people_scan_run", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"people_models_download", Mode::Async, kArgsPeopleModelsDownload, kInjectLibrary, Answer::JsonText},
    {"people_rescan", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"people_rescan_full", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"people_pending_count", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"albums_list", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"albums_meta", Mode::Async, kArgsAlbumsMeta, kInjectLibrary, Answer::JsonText},
    {"albums_create_manual", Mode::Async, kArgsAlbumsCreateManual, kInjectLibrary, Answer::JsonText},
    {"albums_create_smart", Mode::Async, kArgsAlbumsCreateSmart, kInjectLibrary, Answer::JsonText},
    {"albums_rename", Mode::Async, kArgsAlbumsRename, kInjectLibrary, Answer::JsonText},
    {"albums_delete", Mode::Async, kArgsAlbumsDelete, kInjectLibrary, Answer::JsonText},
    {"albums_set_cover", Mode::Async, kArgsAlbumsSetCover, kInjectLibrary, Answer::JsonText},
    {"albums_set_sort_order", Mode::Async, kArgsAlbumsSetSortOrder, kInjectLibrary, Answer::JsonText},
    {"albums_add_assets", Mode::Async, kArgsAlbumsAddAssets, kInjectLibrary, Answer::JsonText},
    {"albums_remove_assets", Mode::Async, kArgsAlbumsRemoveAssets, kInjectLibrary, Answer::JsonText},
    {"albums_set_position", Mode::Async, kArgsAlbumsSetPosition, kInjectLibrary, Answer::JsonText},
    {"albums_assets_page", Mode::Async, kArgsAlbumsAssetsPage, kInjectLibrary, Answer::JsonText},
    {"albums_smart_page", Mode::Async, kArgsAlbumsSmartPage, kInjectLibrary, Answer::JsonText},
    {"albums_smart_count", Mode::Async, kArgsAlbumsSmartCount, kInjectLibrary, Answer::JsonText},
    {"albums_search_query", Mode::Async, kArgsAlbumsSearchQuery, kInjectLibrary, Answer::JsonText},
    {"albums_search_tags", Mode::Async, kArgsAlbumsSearchTags, kInjectLibrary, Answer::JsonText},
    {"albums_geo_points", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"map_resource", Mode::Async, kArgsMapResource, kInjectMap, Answer::RawBytes},
    {"map_storage_status", Mode::Async, {}, kInjectMap, Answer::JsonText},
    {"map_cache_clear", Mode::Async, {}, kInjectMap, Answer::JsonText},
    {"map_pack_download", Mode::Async, kArgsMapPackDownload, kInjectLibraryAndMap, Answer::JsonText},
    {"map_upstream_base", Mode::Async, {}, kInjectMap, Answer::JsonText},
    {"ocr_status", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"ocr_models_download", Mode::Async, kArgsOcrModelsDownload, kInjectLibrary, Answer::JsonText},
    {"ocr_scan_run", Mode::Async, kArgsOcrScanRun, kInjectLibrary, Answer::JsonText},
    {"ocr_asset_texts", Mode::Async, kArgsOcrAssetTexts, kInjectLibrary, Answer::JsonText},
    {"ocr_recognize_asset", Mode::Async, kArgsOcrRecognizeAsset, kInjectLibrary, Answer::JsonText},
    {"tags_status", Mode::Async, {}, kInjectLibrary, Answer::JsonText},
    {"tags_models_download", Mode::Async, kArgsTagsModelsDownload, kInjectLibrary, Answer::JsonText},
    {"tags_scan_run", Mode::Async, kArgsTagsScanRun, kInjectLibrary, Answer::JsonText},
    {"tags_for_asset", Mode::Async, kArgsTagsForAsset, kInjectLibrary, Answer::JsonText},
    {"tags_library_list", Mode::Async, kArgsTagsLibraryList, kInjectLibrary, Answer::JsonText},
};

// Fails the build when a row is added or removed without changing kCommandCount. That constant
// also sizes the binding index in command_bindings.cpp and bounds the loops and range check below,
// so all of them rely on this equality.
static_assert(std::size(kCommands) == kCommandCount);

// Computed by the compiler from the rows, so a longer name needs no edit here. At present it is
// 35, the length of library_assets_missing_video_thumbs.
constexpr std::size_t kMaxNameLength = [] {
  std::size_t longest = 0;
  for (const CommandSpec& spec : kCommands) longest = std::max(longest, spec.name.size());
  return longest;
}();

// The commands grouped by name length, so a lookup compares only names of the caller's length.
struct LengthIndex {
  // Row numbers of kCommands, sorted by the length of the name and, within one length, in table
  // order. boot_quit is the only name of nine characters and none is shorter, so order[0] is 4,
  // its row; the ten-character names follow with boot_watch (0) and boot_retry (3).
  std::array<std::uint8_t, kCommandCount> order{};
  // Needs two entries more than the longest length: one because lengths count from 0, and one as
  // the end of the last group. A byte is enough for at most 255 commands, as the final entry
  // equals the number of rows.
  std::array<std::uint8_t, kMaxNameLength + 2> start{};  // order[start[n]..start[n+1]) have length n
};

// Goes over the table once for each length from 0 to the longest, which would be wasteful at run
// time but costs nothing there, since the result is a constant. Each row has exactly one length in
// that range, so it is entered once and `order` ends up full.
constexpr LengthIndex kByLength = [] {
  LengthIndex index;
  std::size_t next = 0;
  for (std::size_t length = 0; length <= kMaxNameLength; ++length) {
    // Noted before the rows of this length are added. A length that no name has gets the same
    // start as the next one, which makes its group empty: start[0] to start[9] are all 0.
    index.start[length] = static_cast<std::uint8_t>(next);
    for (std::size_t i = 0; i < kCommandCount; ++i) {
      // Walking the rows in table order keeps each group in that order. After the single name of
      // length 9, `next` is 1, so start[10] is 1; five names of length 10 then bring start[11] to
      // 6.
      if (kCommands[i].name.size() == length) index.order[next++] = static_cast<std::uint8_t>(i);
    }
  }
  // Closes the group of the longest names. Without it the entry would stay 0 and the loop in
  // command_find would find no name of that length.
  index.start[kMaxNameLength + 1] = static_cast<std::uint8_t>(next);
  return index;
}();

}  // namespace

// Hands out the rows themselves, not copies, so elements of this span can be passed to
// command_index. Their order is the numbering that command_index returns.
std::span<const CommandSpec> command_table() { return kCommands; }

// Matches the exact bytes, with case counting, and returns null for a name that is not in the
// table. The result points into static storage and may be kept, as async calls do until they
// finish. It reads only constants, so any thread may call it without a lock.
const CommandSpec* command_find(std::string_view name) {
  const std::size_t length = name.size();
  // Must come before the index is read: with a longest name of 35, `start` ends at entry 36, and a
  // length of 36 would already need entry 37.
  if (length > kMaxNameLength) return nullptr;
  // Visits one length group. "boot_quit" has length 9, so k runs from 0 to below 1 and one name is
  // compared; a name of length 10 has five candidates. An empty name finds an empty group and
  // falls through to null.
  for (std::size_t k = kByLength.start[length]; k < kByLength.start[length + 1]; ++k) {
    const CommandSpec& spec = kCommands[kByLength.order[k]];
    // Comparing `length` bytes is enough and stays inside both strings, because the names in this
    // group have exactly that length.
    if (std::memcmp(spec.name.data(), name.data(), length) == 0) return &spec;
  }
  return nullptr;
}

// The row number follows from the address, so the argument must be a reference to a row of
// kCommands and not a copy with equal contents. boot_watch gives 0 and boot_report gives 1.
std::size_t command_index(const CommandSpec& spec) {
  const CommandSpec* first = kCommands;
  // Stops a foreign spec before its distance from the table is used as an index, since callers
  // read arrays of kCommandCount entries with the result and do not check it again. The upper
  // bound is exclusive: one past the last row is refused.
  if (&spec < first || &spec >= first + kCommandCount) panic("a command spec outside the table");
  return static_cast<std::size_t>(&spec - first);
}

}  // namespace quillory
