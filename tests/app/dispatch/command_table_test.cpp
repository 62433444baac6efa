/*
 * Holds the command table to lists written out by hand, so that adding, removing or changing a
 * command fails here until the lists and counts are changed with it. The first tests compare
 * names, modes and raw-bytes answers as whole sets and try the lookup with near misses. Others
 * look at the parameters and injected states of chosen rows, and check that a command has either a
 * binding or a place on the unavailable list. The last one reads the frontend's TypeScript command
 * map from the source tree and compares its entries with the table, which ties both sides of the
 * interface together.
 */
#include "app/dispatch/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/dispatch/command_bindings.h"

namespace quillory {
namespace {

// The interface's contract, written out independently of the table.
const std::set<std::string> kAllNames = {"boot_watch",
                                         "boot_report",
                                         "boot_handover",
                                         "boot_retry",
                                         "boot_quit",
                                         "app_theme_get",
                                         "app_theme_remember",
                                         "library_status",
                                         "library_create",
                                         "library_open_at",
                                         "library_root_open",
                                         "library_adopt",
                                         "library_sync_scan",
                                         "library_sync_status",
                                         "library_watch",
                                         "library_stats",
                                         "library_settings_get",
                                         "library_settings_set",
                                         "library_assets_page",
                                         "library_assets_buckets",
                                         "library_assets_in_bucket",
                                         "library_asset_thumbs",
                                         "library_asset_view",
                                         "library_asset_set_favorite",
                                         "library_asset_soft_delete",
                                         "library_asset_restore",
                                         "library_asset_purge",
                                         "library_assets_page_deleted",
                                         "library_assets_page_recents",
                                         "library_assets_on_this_day",
                                         "library_asset_set_video_thumbs",
                                         "library_assets_missing_video_thumbs",
                                         "library_asset_reveal",
                                         "library_asset_copy_image",
                                         "library_asset_export",
                                         "library_video_playback_path",
                                         "library_video_playback_cancel",
                                         "thumbs_prefetch",
                                         "thumb_storage_status",
                                         "thumb_storage_set_capacity",
                                         "library_maintenance_status",
                                         "library_maintenance_run",
                                         "library_maintenance_run_if_due",
                                         "library_reaper_run_if_due",
                                         "system_open_url",
                                         "background_activity_report",
                                         "background_yield_status",
                                         "performance_get",
                                         "performance_set",
                                         "crash_reporting_get",
                                         "crash_reporting_set",
                                         "crash_reporting_dismiss_prompt",
                                         "models_server_get",
                                         "models_server_set",
                                         "service_addresses_get",
                                         "service_address_set",
                                         "update_check",
                                         "job_cancel",
                                         "import_paths",
                                         "ml_lease_status",
                                         "clipboard_write_text",
                                         "editor_get_stack",
                                         "editor_set_stack",
                                         "editor_revert",
                                         "editor_save_copy",
                                         "editor_source_rgba",
                                         "subject_models_download",
                                         "subject_models_status",
                                         "subject_detect",
                                         "subject_mask",
                                         "subject_cutout_copy",
                                         "subject_cutout_export",
                                         "people_list",
                                         "people_ties",
                                         "people_get",
                                         "people_faces",
                                         "people_face_crops_backfill",
                                         "people_rename",
                                         "people_set_cover",
                                         "people_hide",
                                         "people_merge",
                                         "people_reassign_faces",
                                         "people_create_from_faces",
                                         "people_delete",
                                         "people_processing_status",
                                         "people_pipeline_info",
                                         "people_scan_run",
                                         "people_models_download",
                                         "people_rescan",
                                         "people_rescan_full",
                                         "people_pending_count",
                                         "albums_list",
                                         "albums_meta",
                                         "albums_create_manual",
                                         "albums_create_smart",
                                         "albums_rename",
                                         "albums_delete",
                                         "albums_set_cover",
                                         "albums_set_sort_order",
                                         "albums_add_assets",
                                         "albums_remove_assets",
                                         "albums_set_position",
                                         "albums_assets_page",
                                         "albums_smart_page",
                                         "albums_smart_count",
                                         "albums_search_query",
                                         "albums_search_tags",
                                         "albums_geo_points",
                                         "map_resource",
                                         "map_storage_status",
                                         "map_cache_clear",
                                         "map_pack_download",
                                         "map_upstream_base",
                                         "ocr_status",
                                         "ocr_models_download",
                                         "ocr_scan_run",
                                         "ocr_asset_texts",
                                         "ocr_recognize_asset",
                                         "tags_status",
                                         "tags_models_download",
                                         "tags_scan_run",
                                         "tags_for_asset",
                                         "tags_library_list"};

// The commands that must have Mode::Sync, 23 of the 123. The sets are compared whole, so a command
// that changes its mode has to be added or removed here too, and one left out is thereby required
// not to be synchronous.
const std::set<std::string> kSyncNames = {"boot_watch",
                                          "boot_report",
                                          "boot_handover",
                                          "boot_retry",
                                          "boot_quit",
                                          "app_theme_get",
                                          "app_theme_remember",
                                          "library_settings_get",
                                          "library_video_playback_cancel",
                                          "library_maintenance_status",
                                          "background_activity_report",
                                          "background_yield_status",
                                          "performance_get",
                                          "performance_set",
                                          "crash_reporting_get",
                                          "crash_reporting_set",
                                          "crash_reporting_dismiss_prompt",
                                          "models_server_get",
                                          "models_server_set",
                                          "service_addresses_get",
                                          "service_address_set",
                                          "job_cancel",
                                          "people_processing_status"};

// Sets drop duplicates, so comparing names alone would not notice a row that is in the table
// twice. The count closes that gap: 124 rows with one name repeated still give the right 123
// names, but fail the check on the table's size.
TEST(CommandTable, HoldsExactlyTheInterfaceCommandsWithTheirModes) {
  // Guards the list above in the same way: a name typed twice there would shrink the set to 122
  // and stop the test before the comparisons.
  ASSERT_EQ(kAllNames.size(), 123u);
  std::set<std::string> names;
  std::set<std::string> sync;
  std::set<std::string> bytes;
  for (const CommandSpec& spec : command_table()) {
    names.insert(std::string(spec.name));
    if (spec.mode == Mode::Sync) sync.insert(std::string(spec.name));
    if (spec.answer == Answer::RawBytes) bytes.insert(std::string(spec.name));
  }
  EXPECT_EQ(command_table().size(), 123u);
  EXPECT_EQ(names, kAllNames);
  EXPECT_EQ(sync, kSyncNames);
  // The extra parentheses are needed because the macro would otherwise split its arguments at the
  // commas inside the braces. A command whose answer becomes raw bytes, or stops being so, has to
  // be changed here as well.
  EXPECT_EQ(bytes, (std::set<std::string>{"editor_source_rgba", "subject_mask", "map_resource"}));
}

// The lookup must neither fold case, nor trim spaces, nor accept a prefix. Each name is therefore
// tried once as it is and then in four slightly altered forms, which must all give null.
TEST(CommandTable, FindsEveryNameExactlyAndNoOtherForm) {
  for (const std::string& name : kAllNames) {
    const CommandSpec* spec = command_find(name);
    // Stops the test on null, because the next line reads through the pointer.
    ASSERT_NE(spec, nullptr) << name;
    EXPECT_EQ(spec->name, name);
    std::string upper = name;
    // Capitalizes the first letter only, so boot_quit becomes Boot_quit. The arithmetic expects a
    // lower-case ASCII letter there: 'b' is 98, and 98 - 97 + 65 gives 66, which is 'B'.
    upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
    EXPECT_EQ(command_find(upper), nullptr) << upper;
    EXPECT_EQ(command_find(name + " "), nullptr) << name;
    EXPECT_EQ(command_find(" " + name), nullptr) << name;
    // Drops the last letter, as in people_ge for people_get. This relies on no command being
    // another command's name plus one letter; adding such a pair would fail here although the
    // lookup was right.
    EXPECT_EQ(command_find(name.substr(0, name.size() - 1)), nullptr) << name;
  }
  // Near misses that the loop above does not produce: another separator, none at all, a letter too
  // many after library_assets_page, and a text longer than the longest name, for a lookup that
  // goes by length.
  for (const char* other :
       {"", "Job_cancel", "job_cancel ", "job-cancel", "jobcancel", "library_assets_pages",
        "a_name_that_is_longer_than_every_command_name_of_the_table"}) {
    EXPECT_EQ(command_find(other), nullptr) << other;
  }
}

// Looks at a few rows that between them cover the order of parameters, channel message types,
// optional parameters and injected states. The rule that links channels to message types is then
// checked over the whole table.
TEST(CommandTable, DeclaresArgumentsInOrderWithChannelsAndStates) {
  const CommandSpec* adopt = command_find("library_adopt");
  ASSERT_NE(adopt, nullptr);
  // The sizes are asserted rather than expected, since the indexing that follows would read past
  // the end of a shorter list.
  ASSERT_EQ(adopt->params.size(), 4u);
  EXPECT_EQ(adopt->params[0].key, "path");
  EXPECT_EQ(adopt->params[1].type, ArgType::AdoptModeName);
  EXPECT_EQ(adopt->params[2].type, ArgType::I32);
  EXPECT_EQ(adopt->params[3].type, ArgType::Channel);
  EXPECT_EQ(adopt->params[3].message, ChannelMessage::ImportEvent);
  // Injected states are listed apart from the parameters, so this command has four of the one and
  // one of the other. The key matters beyond the table: the dispatcher's error for a state that is
  // not registered names it.
  ASSERT_EQ(adopt->injected.size(), 1u);
  EXPECT_EQ(adopt->injected[0].key, "libraryState");

  const CommandSpec* save = command_find("editor_save_copy");
  ASSERT_NE(save, nullptr);
  // Takes the last parameter instead of a numbered one, so the channel has to come last but the
  // number of parameters before it is left open.
  EXPECT_EQ(save->params.back().key, "onProgress");
  EXPECT_EQ(save->params.back().message, ChannelMessage::SaveCopyProgress);

  const CommandSpec* pack = command_find("map_pack_download");
  ASSERT_NE(pack, nullptr);
  // With two states the order counts as well: the library comes first and the map second.
  ASSERT_EQ(pack->injected.size(), 2u);
  EXPECT_EQ(pack->injected[0].key, "library");
  EXPECT_EQ(pack->injected[0].state, StateKind::Library);
  EXPECT_EQ(pack->injected[1].state, StateKind::Map);

  const CommandSpec* page = command_find("albums_assets_page");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->params.size(), 3u);
  // Only the first parameter is required; a call may leave out the other two.
  EXPECT_FALSE(page->params[0].optional);
  EXPECT_TRUE(page->params[1].optional);
  EXPECT_TRUE(page->params[2].optional);
  EXPECT_EQ(page->params[2].type, ArgType::U32);

  int channels = 0;
  for (const CommandSpec& spec : command_table()) {
    for (const ParamDecl& param : spec.params) {
      // Both sides must agree: a channel names the message type it carries, and any other
      // parameter has None. A channel with None compares true with false and fails, while a U32
      // with None compares false with false and passes.
      EXPECT_EQ(param.type == ArgType::Channel, param.message != ChannelMessage::None) << spec.name;
      if (param.type == ArgType::Channel) ++channels;
    }
  }
  // Counted over all commands, so a new command that takes a channel raises this number.
  EXPECT_EQ(channels, 14);
}

// A command with neither a binding nor a place on the list would have no defined answer, and one
// with both would contradict itself. When a handler is bound, its name has to leave the
// unavailable list in the same change.
TEST(CommandTable, EveryCommandIsEitherBoundOrListedUnavailable) {
  std::set<std::string> bound;
  for (const CommandSpec& spec : command_table()) {
    const bool has_binding = command_binding(spec) != nullptr;
    // Not-equal on two booleans is an exclusive or: it fails when both are true and when both are
    // false.
    EXPECT_NE(has_binding, command_unavailable(spec.name)) << spec.name;
    // Collected for the sum below, which catches what this loop cannot see. A listed name that the
    // table lacks is never visited here, but it makes the sum one larger than the table.
    if (has_binding) bound.insert(std::string(spec.name));
  }
  // Areas are wired one by one: whatever is bound is off the unavailable list, and nothing else.
  EXPECT_EQ(bound.size() + unavailable_commands().size(), command_table().size());
  // Without this the test would also pass with nothing bound at all, since every command could
  // then be on the unavailable list and the sum would still come out right.
  EXPECT_TRUE(bound.count("app_theme_get") && bound.count("app_theme_remember"));
  // The same wording that the dispatcher's error answer for such a command must have.
  EXPECT_EQ(unavailable_text("library_asset_export"), "library_asset_export is not available in this build");
}

TEST(CommandTable, TheInterfacesCommandMapHasAnEntryForEveryCommandAndNoOther) {
  // The page's calls are type-checked against this map, so a command missing from it cannot be
  // called and an entry the program lacks would pass the check and fail at run time.
  std::ifstream file(std::string(QUILLORY_SOURCE_DIR) + "/frontend/src/lib/ipc/command-map.ts");
  // Stops here if the file cannot be opened; otherwise the source would be empty and the failure
  // would show up as every command missing from the map.
  ASSERT_TRUE(file) << "no frontend/src/lib/ipc/command-map.ts";
  std::stringstream text;
  text << file.rdbuf();
  const std::string source = text.str();
  std::set<std::string> entries;
  // Depends on how the map is laid out: a line break, exactly two spaces, a name of lower-case
  // letters and underscores, a colon, one space and "Call<". From "  job_cancel: Call<" it takes
  // job_cancel. An entry with a deeper indent, a quoted key or a digit in its name would not be
  // found and would be reported as missing.
  const std::regex entry(R"(\n  ([a-z_]+): Call<)");
  // The iterator refers to the text and to the expression without copying them, so both have to be
  // named variables that outlive the loop. A default-constructed iterator marks the end.
  for (auto it = std::sregex_iterator(source.begin(), source.end(), entry); it != std::sregex_iterator(); ++it) {
    // Group 1 is the bare name, without the indent and the type.
    entries.insert((*it)[1].str());
  }
  std::set<std::string> names;
  for (const CommandSpec& spec : command_table()) names.insert(std::string(spec.name));
  // Compared as sets, so the order of entries in the map is free, and the comparison fails for a
  // missing entry as well as for a surplus one.
  EXPECT_EQ(entries, names);
}

}  // namespace
}  // namespace quillory
