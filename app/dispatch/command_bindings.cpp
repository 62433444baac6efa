/*
 * Ties each command of the table to the function that runs it. The rows are written by name, but
 * callers look them up by CommandSpec: the first call of command_binding turns them into an array
 * indexed by the command's position in the table, checking names, modes and completeness on the
 * way, and each call after that is one array read. The list of unavailable commands belongs to the
 * same check, because a command has to be either bound or on that list. The dispatcher asks for
 * the binding first, then uses the text built here when there is none.
 */
#include "app/dispatch/command_bindings.h"

#include <algorithm>
#include <array>
#include <span>

#include "app/commands/adopt_commands.h"
#include "app/commands/album_commands.h"
#include "app/commands/asset_actions_commands.h"
#include "app/commands/asset_mutation_commands.h"
#include "app/commands/boot_commands.h"
#include "app/commands/browse_commands.h"
#include "app/commands/derived_commands.h"
#include "app/commands/editor_commands.h"
#include "app/commands/import_commands.h"
#include "app/commands/jobs_commands.h"
#include "app/commands/library_commands.h"
#include "app/commands/library_settings_commands.h"
#include "app/commands/maintenance_commands.h"
#include "app/commands/map_commands.h"
#include "app/commands/model_download.h"
#include "app/commands/ocr_commands.h"
#include "app/commands/people_commands.h"
#include "app/commands/program_commands.h"
#include "app/commands/search_commands.h"
#include "app/commands/sync_commands.h"
#include "app/commands/tags_commands.h"
#include "app/commands/thumbs_commands.h"
#include "app/commands/video_commands.h"
#include "app/dispatch/command_table.h"
#include "core/base/panic.h"

namespace quillory {

namespace {

// Each area's module adds its commands here once its owner is built (and takes them off the
// unavailable list).
constexpr CommandBinding kBindings[] = {
    {"app_theme_get", app_theme_get},
    {"app_theme_remember", app_theme_remember},
    {"background_activity_report", background_activity_report},
    {"background_yield_status", background_yield_status},
    {"job_cancel", job_cancel},
    {"boot_watch", boot_watch},
    {"boot_report", boot_report},
    {"boot_handover", boot_handover},
    {"boot_retry", boot_retry},
    {"boot_quit", boot_quit},
    {"library_status", nullptr, library_status},
    {"library_create", nullptr, library_create},
    {"library_open_at", nullptr, library_open_at},
    {"library_root_open", nullptr, library_root_open},
    {"system_open_url", nullptr, system_open_url},
    {"performance_get", performance_get},
    {"performance_set", performance_set},
    {"crash_reporting_get", crash_reporting_get},
    {"crash_reporting_set", crash_reporting_set},
    {"crash_reporting_dismiss_prompt", crash_reporting_dismiss_prompt},
    {"models_server_get", models_server_get},
    {"models_server_set", models_server_set},
    {"service_addresses_get", service_addresses_get},
    {"service_address_set", service_address_set},
    {"update_check", nullptr, update_check},
    {"library_settings_get", library_settings_get},
    {"library_settings_set", nullptr, library_settings_set},
    {"library_stats", nullptr, library_stats},
    {"library_sync_status", nullptr, library_sync_status},
    {"library_sync_scan", nullptr, library_sync_scan},
    {"library_watch", nullptr, library_watch},
    {"library_assets_page", nullptr, library_assets_page},
    {"library_assets_page_recents", nullptr, library_assets_page_recents},
    {"library_assets_page_deleted", nullptr, library_assets_page_deleted},
    {"library_assets_buckets", nullptr, library_assets_buckets},
    {"library_assets_in_bucket", nullptr, library_assets_in_bucket},
    {"library_assets_on_this_day", nullptr, library_assets_on_this_day},
    {"library_asset_view", nullptr, library_asset_view},
    {"library_asset_thumbs", nullptr, library_asset_thumbs},
    {"library_asset_set_favorite", nullptr, library_asset_set_favorite},
    {"library_asset_soft_delete", nullptr, library_asset_soft_delete},
    {"library_asset_restore", nullptr, library_asset_restore},
    {"library_asset_purge", nullptr, library_asset_purge},
    {"albums_geo_points", nullptr, albums_geo_points},
    {"library_maintenance_status", library_maintenance_status},
    {"library_maintenance_run", nullptr, library_maintenance_run},
    {"library_maintenance_run_if_due", nullptr, library_maintenance_run_if_due},
    {"ml_lease_status", nullptr, ml_lease_status},
    {"library_reaper_run_if_due", nullptr, library_reaper_run_if_due},
    {"thumb_storage_status", nullptr, thumb_storage_status},
    {"thumb_storage_set_capacity", nullptr, thumb_storage_set_capacity},
    {"thumbs_prefetch", nullptr, thumbs_prefetch},
    {"library_asset_copy_image", nullptr, library_asset_copy_image},
    {"library_asset_reveal", nullptr, library_asset_reveal},
    {"library_asset_export", nullptr, library_asset_export},
    {"library_assets_missing_video_thumbs", nullptr, library_assets_missing_video_thumbs},
    {"library_asset_set_video_thumbs", nullptr, library_asset_set_video_thumbs},
    {"clipboard_write_text", nullptr, clipboard_write_text},
    {"library_video_playback_path", nullptr, library_video_playback_path},
    {"library_video_playback_cancel", library_video_playback_cancel},
    {"people_models_download", nullptr, people_models_download},
    // The face pass and what it found (people_commands).
    {"people_processing_status", people_processing_status},
    {"people_pipeline_info", nullptr, people_pipeline_info},
    {"people_scan_run", nullptr, people_scan_run},
    {"people_rescan", nullptr, people_rescan},
    {"people_rescan_full", nullptr, people_rescan_full},
    {"people_pending_count", nullptr, people_pending_count},
    {"people_ties", nullptr, people_ties},
    // People as the user sees them: listing, editing, face crops.
    {"people_list", nullptr, people_list},
    {"people_get", nullptr, people_get},
    {"people_faces", nullptr, people_faces},
    {"people_face_crops_backfill", nullptr, people_face_crops_backfill},
    {"people_rename", nullptr, people_rename},
    {"people_set_cover", nullptr, people_set_cover},
    {"people_hide", nullptr, people_hide},
    {"people_merge", nullptr, people_merge},
    {"people_reassign_faces", nullptr, people_reassign_faces},
    {"people_create_from_faces", nullptr, people_create_from_faces},
    {"people_delete", nullptr, people_delete},
    {"albums_list", nullptr, albums_list},
    {"albums_meta", nullptr, albums_meta},
    {"albums_assets_page", nullptr, albums_assets_page},
    {"albums_create_manual", nullptr, albums_create_manual},
    {"albums_create_smart", nullptr, albums_create_smart},
    {"albums_smart_page", nullptr, albums_smart_page},
    {"albums_smart_count", nullptr, albums_smart_count},
    {"albums_search_query", nullptr, albums_search_query},
    {"albums_search_tags", nullptr, albums_search_tags},
    {"albums_rename", nullptr, albums_rename},
    {"albums_delete", nullptr, albums_delete},
    {"albums_set_sort_order", nullptr, albums_set_sort_order},
    {"albums_add_assets", nullptr, albums_add_assets},
    {"albums_remove_assets", nullptr, albums_remove_assets},
    {"albums_set_position", nullptr, albums_set_position},
    {"albums_set_cover", nullptr, albums_set_cover},
    {"import_paths", nullptr, import_paths},
    {"library_adopt", nullptr, library_adopt},
    {"ocr_status", nullptr, ocr_status},
    {"ocr_asset_texts", nullptr, ocr_asset_texts},
    {"ocr_models_download", nullptr, ocr_models_download},
    {"tags_status", nullptr, tags_status},
    {"tags_for_asset", nullptr, tags_for_asset},
    {"tags_library_list", nullptr, tags_library_list},
    {"tags_models_download", nullptr, tags_models_download},
    {"ocr_scan_run", nullptr, ocr_scan_run},
    {"ocr_recognize_asset", nullptr, ocr_recognize_asset},
    {"tags_scan_run", nullptr, tags_scan_run},
    {"editor_get_stack", nullptr, editor_get_stack},
    {"editor_set_stack", nullptr, editor_set_stack},
    {"editor_revert", nullptr, editor_revert},
    {"editor_save_copy", nullptr, editor_save_copy},
    {"editor_source_rgba", nullptr, editor_source_rgba},
    {"subject_models_status", nullptr, subject_models_status},
    {"subject_models_download", nullptr, subject_models_download},
    {"subject_detect", nullptr, subject_detect},
    {"subject_mask", nullptr, subject_mask},
    {"subject_cutout_copy", nullptr, subject_cutout_copy},
    {"subject_cutout_export", nullptr, subject_cutout_export},
    {"map_resource", nullptr, map_resource},
    {"map_storage_status", nullptr, map_storage_status},
    {"map_cache_clear", nullptr, map_cache_clear},
    {"map_pack_download", nullptr, map_pack_download},
    {"map_upstream_base", nullptr, map_upstream_base},
};

// One slot for each row of the command table, in the table's order. The braces start each slot as
// null, which is what marks a command as unbound, both for the check in build_index and for
// callers of command_binding. The pointers refer to rows of kBindings, which has static storage,
// so they stay valid for the life of the program.
struct BindingIndex {
  std::array<const CommandBinding*, kCommandCount> by_command{};
};

// Works in two passes. The first goes from bindings to the table and fills the slots; the second
// goes from the table to the slots and finds commands that no row has filled. Both are needed: the
// first cannot notice a command nobody bound, and the second cannot notice a row whose name
// matches nothing.
BindingIndex build_index() {
  BindingIndex index;
  for (const CommandBinding& binding : kBindings) {
    const CommandSpec* spec = command_find(binding.name);
    // Names are matched exactly, so a misspelt row or one left behind after a command is renamed
    // in the table ends here.
    if (spec == nullptr) panic("a command binding names no command of the table");
    // Sync mode and a sync handler must go together, since the dispatcher picks the pointer to
    // call by the mode alone. library_settings_get is Sync and fills the second field, so both
    // sides are true and it passes; library_settings_set is async and has nullptr there, so both
    // are false and it passes too. Changing a command's mode in the table therefore means moving
    // its handler to the other field as well.
    if ((spec->mode == Mode::Sync) != (binding.sync != nullptr))
      panic("a command binding has the wrong mode");
    // Stores the address of the row, which is why the loop variable is a reference: the address of
    // a copy would dangle once the loop moved on. A second row for the same command would replace
    // the first.
    index.by_command[command_index(*spec)] = &binding;
  }
  // Runs only after the slots are filled, because an empty slot has a meaning only then.
  for (const CommandSpec& spec : command_table()) {
    const bool bound = index.by_command[command_index(spec)] != nullptr;
    // The two flags have to differ. Bound and not listed, or listed and not bound, gives unequal
    // values and passes; equal values mean either a stale entry in the list or a new command that
    // was added to the table without a handler. While the list is empty, each command needs a row
    // in kBindings.
    if (bound == command_unavailable(spec.name)) panic("a command is both bound and unavailable, or neither");
  }
  return index;
}

}  // namespace

// Takes a spec that is itself a row of the command table, as command_find and command_table hand
// out. A copy of a row has another address, and command_index panics on it.
const CommandBinding* command_binding(const CommandSpec& spec) {
  // Built on first use, so a disagreement between the tables shows at the first lookup and not at
  // program start. Initialisation of a local static is thread-safe in C++, which matters because
  // async commands look up their bindings on runtime threads; afterwards the index is only read.
  static const BindingIndex index = build_index();
  return index.by_command[command_index(spec)];
}

namespace {

// The commands whose owning subsystem is not built yet, by the area module that will hold
// them. They are recognised, their arguments are read, and they answer that they are not
// available. Wiring one means binding it in command_bindings.cpp and taking it off this list.
// Every subsystem is built now, so the list is empty.
constexpr std::array<std::string_view, 0> kUnavailable{};

}  // namespace

// The span refers to static storage, so callers may keep it.
std::span<const std::string_view> unavailable_commands() { return kUnavailable; }

// Compares whole names one after the other. With no entries the answer is false for any name,
// including one that is not in the command table, so false alone does not prove that a command
// exists.
bool command_unavailable(std::string_view name) {
  return std::find(std::begin(kUnavailable), std::end(kUnavailable), name) != std::end(kUnavailable);
}

// The dispatcher sends this only after the arguments have converted, so a call with a bad argument
// gets the argument error instead.
std::string unavailable_text(std::string_view name) {
  return std::string(name) + " is not available in this build";
}

}  // namespace quillory
