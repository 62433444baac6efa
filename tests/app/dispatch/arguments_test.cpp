/*
 * Tests how the arguments of a page's call are checked against what its command declares and
 * turned into typed values. extract looks the command up in the real command table and runs
 * arguments_extract on a fake call, so the tests lean on the declared keys and types of real
 * commands while no handler runs. One test walks a table of accepted and refused input with exact
 * error texts; the others read converted values, follow a channel to the page that opened it and
 * send a binary body.
 */
#include "app/dispatch/arguments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "app/dispatch/command_table.h"
#include "app/state/job_kind.h"
#include "app/state/app_config.h"
#include "tests/app/dispatch/fake_call_peer.h"

namespace quillory {
namespace {

using testing::fake_call;
using testing::FakeCallPeer;

// The default peer is made anew for each call. A test that wants to see which channels were opened
// passes its own and keeps a reference to it.
Result<Arguments, std::string> extract(
    const std::string& command, const Json& args, bool binary_body = false,
    std::shared_ptr<FakeCallPeer> peer = std::make_shared<FakeCallPeer>()) {
  const CommandSpec* spec = command_find(command);
  EXPECT_NE(spec, nullptr) << command;
  return arguments_extract(*spec, fake_call(command, args, std::move(peer), binary_body));
}

// The opening that the argument errors share. The text for a missing key names the command once
// more after it, so both parts carry the name.
std::string prefix(const std::string& key, const std::string& command) {
  return "invalid argument `" + key + "` of command `" + command + "`: ";
}

// One row of the table below. Arguments are kept as text so that numbers stay as a page would
// write them, with 2.0 different from 2, and so that a failure can show them.
struct Case {
  const char* command;
  const char* args;
  const char* error;  // the whole text after the prefix; null when the arguments are accepted
  // Read only when error is set, so accepted rows leave it out.
  const char* bad_key = nullptr;
};

TEST(Arguments, AcceptsAndRefusesByTypeRangeAndPresence) {
  // Ranges are tried on both sides of an edge: maxEdge takes 4294967295 and refuses 4294967296,
  // month takes 255 and refuses 256. That month 255 and day 0 pass shows that only the range of
  // the type is checked here, not the calendar. The channel id 9007199254740991 is 2^53 - 1, the
  // top of the range in which a JavaScript number holds each integer exactly.
  const Case cases[] = {
      // Presence: a missing required key, a snake_case key, null for a required text.
      {"library_open_at", R"({})", "command `library_open_at` is missing the required key `path`", "path"},
      {"library_open_at", R"({"path": null})", "expected a string, found null", "path"},
      {"library_sync_scan", R"({"importer_offset_minutes": 5, "onEvent": {"channel": 1}})",
       "command `library_sync_scan` is missing the required key `importerOffsetMinutes`",
       "importerOffsetMinutes"},
      {"library_open_at", R"({"path": "/x", "unknown": [1, 2]})", nullptr},
      // Optional: missing and null both mean not given.
      {"library_create", R"({})", nullptr},
      {"library_create", R"({"path": null})", nullptr},
      {"library_assets_page", R"({"cursor": null})", nullptr},
      {"ocr_scan_run", R"({"onEvent": {"channel": 3}, "importedSinceUnixMs": null})", nullptr},
      // Integers: ranges, negatives, fractions (also whole ones written as fractions).
      {"editor_source_rgba", R"({"id": "0b6f3e4e-8d1c-4a6b-9f00-1c2d3e4f5a6b", "maxEdge": 2.5})",
       "expected an integer from 0 to 4294967295, found the number 2.5", "maxEdge"},
      {"editor_source_rgba", R"({"id": "0b6f3e4e-8d1c-4a6b-9f00-1c2d3e4f5a6b", "maxEdge": -1})",
       "expected an integer from 0 to 4294967295, found the number -1", "maxEdge"},
      {"editor_source_rgba", R"({"id": "0b6f3e4e-8d1c-4a6b-9f00-1c2d3e4f5a6b", "maxEdge": 2.0})",
       "expected an integer from 0 to 4294967295, found the number 2.0", "maxEdge"},
      {"editor_source_rgba", R"({"id": "0b6f3e4e-8d1c-4a6b-9f00-1c2d3e4f5a6b", "maxEdge": 4294967296})",
       "expected an integer from 0 to 4294967295, found the number 4294967296", "maxEdge"},
      {"editor_source_rgba", R"({"id": "0b6f3e4e-8d1c-4a6b-9f00-1c2d3e4f5a6b", "maxEdge": 4294967295})",
       nullptr},
      {"library_assets_page", R"({"limit": 2.5})",
       "expected an integer from 0 to 4294967295, found the number 2.5", "limit"},
      {"library_assets_on_this_day",
       R"({"viewerOffsetMinutes": 0, "month": 256, "day": 1, "beforeYear": 2024})",
       "expected an integer from 0 to 255, found the number 256", "month"},
      {"library_assets_on_this_day",
       R"({"viewerOffsetMinutes": -2147483649, "month": 1, "day": 1, "beforeYear": 2024})",
       "expected an integer from -2147483648 to 2147483647, found the number -2147483649",
       "viewerOffsetMinutes"},
      {"library_assets_on_this_day",
       R"({"viewerOffsetMinutes": -2147483648, "month": 255, "day": 0, "beforeYear": 2147483647})", nullptr},
      {"albums_set_sort_order", R"({"id": "a", "sortOrder": 9223372036854775808})",
       "expected an integer from -9223372036854775808 to 9223372036854775807, found the number "
       "9223372036854775808",
       "sortOrder"},
      {"albums_set_sort_order", R"({"id": "a", "sortOrder": -9223372036854775808})", nullptr},
      {"thumb_storage_set_capacity", R"({"capacityBytes": 18446744073709551615})", nullptr},
      {"thumb_storage_set_capacity", R"({"capacityBytes": -1})",
       "expected an integer from 0 to 18446744073709551615, found the number -1", "capacityBytes"},
      // Other scalar types.
      {"library_asset_view", R"({"id": "not-a-uuid"})",
       "expected a UUID string, found the string \"not-a-uuid\"", "id"},
      {"people_list", R"({"includeHidden": "true"})", "expected true or false, found the string \"true\"",
       "includeHidden"},
      {"library_asset_soft_delete", R"({"ids": ["0b6f3e4e-8d1c-4a6b-9f00-1c2d3e4f5a6b", 7]})",
       "element 1: expected a UUID string, found the number 7", "ids"},
      {"thumbs_prefetch", R"({"paths": "a"})", "expected an array of strings, found the string \"a\"",
       "paths"},
      // Paths: the system would read one only up to a NUL, so it is refused before any file is touched.
      {"library_open_at", R"({"path": "/photos\u0000/../etc"})", "a path may not hold a NUL character", "path"},
      {"library_create", R"({"path": "\u0000"})", "a path may not hold a NUL character", "path"},
      {"thumbs_prefetch", R"({"paths": ["/a", "/b\u0000c"]})", "element 1: a path may not hold a NUL character",
       "paths"},
      {"import_paths", R"({"paths": ["/a"], "importerOffsetMinutes": 0, "onEvent": {"channel": 1}})", nullptr},
      {"library_settings_set", R"({"key": "k", "value": null})", nullptr},
      {"albums_smart_count", R"({"rule": 5})", "invalid type: integer `5`, expected struct SmartRule", "rule"},
      {"albums_smart_count", R"({"rule": {"version": 1, "root": {"kind": "group", "op": "and", "children": []}}})", nullptr},
      {"library_asset_set_video_thumbs",
       R"({"assetId": "0b6f3e4e-8d1c-4a6b-9f00-1c2d3e4f5a6b", "payload": [1]})",
       "element 0: expected an object or an array, found the number 1", "payload"},
      // Enumerations: exact member names.
      {"app_theme_remember", R"({"mode": "Light"})",
       "unknown name `Light`, expected one of `light`, `dark`, `system`", "mode"},
      {"job_cancel", R"({"kind": "imports"})",
       "unknown name `imports`, expected one of `import`, `face_scan`, `model_download`, `sync`, "
       "`save_copy`, "
       "`ocr_scan`, `face_crops`, `tag_scan`",
       "kind"},
      {"job_cancel", R"({"kind": {"import": null}})", nullptr},
      {"job_cancel", R"({"kind": {"import": 1}})",
       "expected one of `import`, `face_scan`, `model_download`, `sync`, `save_copy`, `ocr_scan`, "
       "`face_crops`, "
       "`tag_scan`, found an object",
       "kind"},
      {"performance_set", R"({"mode": "turbo"})",
       "unknown name `turbo`, expected one of `auto`, `light`, `full`", "mode"},
      {"library_assets_buckets", R"({"granularity": "week", "viewerOffsetMinutes": 0})",
       "unknown name `week`, expected one of `year`, `month`, `day`", "granularity"},
      {"ocr_models_download", R"({"packs": ["latin", "greek"], "onEvent": {"channel": 1}})",
       "element 1: unknown name `greek`, expected one of `latin`, `cjk`, `cyrillic`", "packs"},
      {"library_adopt",
       R"({"path": "/p", "mode": "copy", "importerOffsetMinutes": 0, "onEvent": {"channel": 1}})",
       "unknown name `copy`, expected one of `index_in_place`, `reorganize`", "mode"},
      {"boot_report", R"({"step": "starting", "report": {"kind": "done"}})", nullptr},
      // Channels.
      {"library_watch", R"({"importerOffsetMinutes": 0, "onEvent": 5})",
       "expected a channel reference {\"channel\": <integer>}, found the number 5", "onEvent"},
      {"library_watch", R"({"importerOffsetMinutes": 0, "onEvent": {"channel": "x"}})",
       "expected a channel reference {\"channel\": <integer>}, found an object", "onEvent"},
      {"library_watch", R"({"importerOffsetMinutes": 0})",
       "command `library_watch` is missing the required key `onEvent`", "onEvent"},
      // A channel id the page's numbers cannot hold exactly would be echoed as another number.
      {"library_watch", R"({"importerOffsetMinutes": 0, "onEvent": {"channel": 18446744073709551615}})",
       "expected a channel reference {\"channel\": <integer>}, found an object", "onEvent"},
      {"library_watch", R"({"importerOffsetMinutes": 0, "onEvent": {"channel": 9007199254740991}})", nullptr},
      // The first bad argument in declared order is the one named.
      {"library_assets_on_this_day",
       R"({"viewerOffsetMinutes": 0, "month": 300, "day": -1, "beforeYear": 1})",
       "expected an integer from 0 to 255, found the number 300", "month"},
      {"library_assets_on_this_day", R"({"day": -1, "month": 300, "beforeYear": 1})",
       "command `library_assets_on_this_day` is missing the required key `viewerOffsetMinutes`",
       "viewerOffsetMinutes"},
  };
  for (const Case& c : cases) {
    // Adds the row's command and arguments to a failure, since all rows share the same assertion
    // lines.
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    // The parser keeps a whole number above the signed 64-bit range as unsigned, so
    // 9223372036854775808 reaches the range check intact and is quoted digit for digit. 2.0 is
    // parsed as a floating-point number and is therefore refused although its value is whole.
    Result<Arguments, std::string> args = extract(c.command, Json::parse(c.args));
    if (c.error == nullptr) {
      // The streamed part runs only when the expectation fails, so error() is not read on an
      // accepted row, which has none.
      EXPECT_TRUE(args.has_value()) << args.error();
    } else {
      // Ends the whole test, not just this row, since a result that was accepted has no error to
      // compare next.
      ASSERT_FALSE(args.has_value());
      // With null for path, the prefix names path and library_open_at and the rest is: expected a
      // string, found null. The whole text must match, so a reworded message has to be changed
      // here too.
      EXPECT_EQ(args.error(), prefix(c.bad_key, c.command) + c.error);
    }
  }
}

TEST(Arguments, ConvertsValuesToTheirTypes) {
  // Values are read through wider accessors than their declared range: month may only be 0 to 255,
  // yet it comes from unsigned_integer just like the 32-bit limit below. The offset has to keep
  // its sign.
  Result<Arguments, std::string> day =
      extract("library_assets_on_this_day", R"({"viewerOffsetMinutes": -90, "month": 12, "day": 31,
                                                "beforeYear": 2025})"_json);
  ASSERT_TRUE(day.has_value()) << day.error();
  EXPECT_EQ(day->signed_integer("viewerOffsetMinutes"), -90);
  EXPECT_EQ(day->unsigned_integer("month"), 12u);
  EXPECT_EQ(day->signed_integer("beforeYear"), 2025);

  Result<Arguments, std::string> page = extract("library_assets_page", R"({"limit": 50})"_json);
  ASSERT_TRUE(page.has_value());
  // given tells a handler that an optional key was left out; this call carried only limit.
  EXPECT_FALSE(page->given("cursor"));
  EXPECT_EQ(page->unsigned_integer("limit"), 50u);

  Result<Arguments, std::string> cancel = extract("job_cancel", R"({"kind": "tag_scan"})"_json);
  ASSERT_TRUE(cancel.has_value());
  // The caller supplies both the enumeration and its table of names, so the two have to fit the
  // argument. The read after this one passes a pair that does not.
  EXPECT_EQ(cancel->member<JobKind>("kind", kJobKindNames), JobKind::TagScan);
  // Read as an enumeration it is not a member of, it is an error, never a value outside its members.
  Result<ThemeMode, std::string> theme = cancel->member<ThemeMode>("kind", kThemeModeNames);
  ASSERT_FALSE(theme);
  EXPECT_EQ(theme.error(), prefix("kind", "job_cancel") + "`tag_scan` is not one of `light`, `dark`, `system`");
  // A handler reading what it did not get is a fault it answers with, not one that ends the program.
  EXPECT_THROW((void)page->text("cursor"), ArgumentMisread);
  // The three reads fail for different reasons: cursor is an optional key that was not given,
  // limit was given but is a number, and the last key is not in the call at all.
  EXPECT_THROW((void)page->text("limit"), ArgumentMisread);
  EXPECT_THROW((void)page->text("nothing"), ArgumentMisread);

  // Capital hex digits are accepted and come back as small ones, so an id prints the same
  // whichever way the page wrote it.
  Result<Arguments, std::string> view =
      extract("library_asset_view", R"({"id": "0B6F3E4E-8D1C-4A6B-9F00-1C2D3E4F5A6B"})"_json);
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->uuid("id").to_string(), "0b6f3e4e-8d1c-4a6b-9f00-1c2d3e4f5a6b");
}

// The test and the call share one peer, so the channel held by the arguments can be compared with
// the one the page side opened for id 7.
TEST(Arguments, OpensChannelReferencesOnTheCallingPage) {
  auto peer = std::make_shared<FakeCallPeer>();
  Result<Arguments, std::string> args = extract(
      "library_watch", R"({"importerOffsetMinutes": 60, "onEvent": {"channel": 7}})"_json, false, peer);
  ASSERT_TRUE(args.has_value()) << args.error();
  // Without this check, a null channel would equal a null from the peer and the next line would
  // pass with nothing opened.
  ASSERT_NE(peer->opened(7), nullptr);
  EXPECT_EQ(args->channel("onEvent"), peer->opened(7));
}

// The JSON passed is an empty object, yet the error speaks of bytes and not of a missing key: the
// kind of body decides before any key is looked for.
TEST(Arguments, ABinaryBodyFailsOnTheFirstInterfaceArgument) {
  Result<Arguments, std::string> args = extract("library_open_at", Json::object(), true);
  ASSERT_FALSE(args.has_value());
  EXPECT_EQ(args.error(),
            prefix("path", "library_open_at") + "expected a value for this key, but the call carried bytes");
  // A command that requires nothing from the page still accepts a binary body, as there is no key
  // to miss.
  EXPECT_TRUE(extract("app_theme_get", Json::object(), true).has_value());
}

}  // namespace
}  // namespace quillory
