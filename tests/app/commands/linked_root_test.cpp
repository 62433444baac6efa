// A library whose own path holds a link (~/Pictures on another disk): <dir>/Pictures is a link to
// <dir>/disk/Pictures. Every reader of an original works there through the page's socket as it
// does under a plain path: renditions, thumbnails rebuilt from the original, the editor's source
// and its saved copy, export, the clipboard, a video's playback copy and the asset protocol.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/commands/rendition_scheme.h"
#include "app/commands/thumbs_commands.h"
#include "app/shell/clipboard.h"
#include "core/library/library.h"
#include "core/library/library_paths.h"
#include "tests/app/commands/library_watch_calls.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/opening/library_fixture.h"
#include "tests/support/real_fixtures.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

// Builds a library whose root is the link itself and fills it with three photos and one video
// imported in place. The ids are gathered from the import's own progress messages, and the test
// then reads each original through them.
class LinkedLibraryRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = testing::real_fixtures_missing()) {
      // Missing fixtures fail the test on CI, where a skip could go unnoticed, and skip it
      // elsewhere. Both macros return from SetUp at once.
      if (testing::ci_run()) FAIL() << *missing;
      GTEST_SKIP() << *missing;
    }
    // As the program sets them up at start.
    thumb_scheme_register(program.state);
    rendition_scheme_register(program.state);
    fs::create_directories(computer.dir / "disk" / "Pictures");
    fs::create_directory_symlink(computer.dir / "disk" / "Pictures", linked);
    ASSERT_EQ(program.ok("library_create", Json{{"path", linked.native()}})["kind"], "ready");
    // The root must keep the link's spelling. If it were resolved to disk/Pictures on creation,
    // the readers would work under a plain path and the test would prove nothing about links.
    ASSERT_EQ(program.state->current_library()->root, linked);
    // Placed in the library by hand, as the user keeps them, and imported where they lie.
    testing::write_jpeg(linked / "photo.jpg", 7);
    fs::copy_file(testing::real_fixtures_dir() / "heif-single-nonapple.heic", linked / "photo.heic");
    fs::copy_file(testing::real_fixtures_dir() / "tiff-rgb-lzw.tiff", linked / "photo.tiff");
    fs::copy_file(testing::real_fixtures_dir() / "mp4-portrait-h264.mp4", linked / "clip.mp4");
    // Drops what library_create may have sent, so the loop below sees the messages of this import
    // only.
    program.messages().clear();
    Json paths = Json::array();
    for (const char* name : {"photo.jpg", "photo.heic", "photo.tiff", "clip.mp4"}) paths.push_back((linked / name).native());
    const Json stats = program.ok("import_paths", Json{{"paths", paths},
                                                        {"importerOffsetMinutes", 0},
                                                        {"onEvent", {{"channel", 1}}}});
    // The default of -1 makes an answer without the field fail here instead of passing as zero
    // failures.
    ASSERT_EQ(stats.value("failed", -1), 0) << stats;
    for (const Json& frame : program.messages()) {
      // A frame without a message, such as a plain answer, becomes an empty object and is passed
      // over by the type check.
      const Json& message = frame.value("message", Json::object());
      if (message.value("type", "") != "file_imported") continue;
      (message.value("asset_kind", "") == "video" ? videos : photos).push_back(message["asset_id"]);
    }
    // Exact counts matter because the test loops over these lists: an empty one would let it pass
    // without reading anything.
    ASSERT_EQ(photos.size(), 3u) << stats;
    ASSERT_EQ(videos.size(), 1u);
  }

  // Adds the main page's token to the query. A target that already has one, like "?edge=512", gets
  // "&token=", and a bare path gets "?token=".
  testing::HttpAnswer get(const std::string& target) {
    const char joint = target.find('?') == std::string::npos ? '?' : '&';
    return testing::http_get(program.fixture->port(), target + joint + "token=" + program.fixture->main_token());
  }
  // The catalogue's path is relative to the library root, so callers join it to `linked` to reach
  // the file. An unknown id gives no row, and at(0) throws.
  std::string original_of(const std::string& id) {
    return testing::catalogue_rows(*program.state, "SELECT original_path FROM assets WHERE id = '" + id + "'").at(0);
  }

  // The order of these members matters: program and linked are both initialised from computer.
  testing::TestComputer computer;
  testing::WireProgram program{computer.state()};
  fs::path linked = computer.dir / "Pictures";
  std::vector<std::string> photos;
  std::vector<std::string> videos;
};

TEST_F(LinkedLibraryRoot, EveryReaderOfAnOriginalWorks) {
  // Installed before the loop because library_asset_copy_image needs a clipboard that works
  // without a desktop session.
  shell::clipboard_install(std::make_unique<shell::HeadlessClipboard>());
  const fs::path exported = computer.dir / "exported";
  fs::create_directories(exported);
  // One operation with only the exposure changed, enough to make the later export and the saved
  // copy go through an edit.
  const Json edited = Json::parse(
      R"({"ops":[{"type":"adjust","exposure":0.5,"highlights":0.0,"shadows":0.0,"contrast":0.0,"brightness":0.0,)"
      R"("saturation":0.0,"vibrance":0.0,"warmth":0.0,"tint":0.0,"sharpness":0.0}]})");
  const std::shared_ptr<Library> library = program.state->current_library();
  for (const std::string& id : photos) {
    const std::string original = original_of(id);
    SCOPED_TRACE(original);
    const testing::HttpAnswer rendition = get("/quillory-render/" + id + "?edge=512");
    EXPECT_EQ(rendition.status, 200u) << rendition.body;
    EXPECT_EQ(rendition.header("content-type"), "image/webp");

    // Gone, so that asking for it makes it again from the original.
    const std::string hash = testing::catalogue_rows(*program.state, "SELECT hex(original_hash) FROM assets WHERE id = '" + id + "'").at(0);
    // The path is built from the content hash and the 512 edge under `linked`, so the request
    // below also names the thumbnail through the link.
    const fs::path thumb = thumb_file_path(linked, *ContentHash::from_hex(hash), 512);
    // remove() is true only if the file was there, so this also checks that the import had already
    // made the thumbnail.
    ASSERT_TRUE(fs::remove(thumb)) << thumb;
    EXPECT_EQ(get("/quillory-thumb/" + testing::encode_component(thumb.native())).status, 200u);

    EXPECT_EQ(get("/asset/" + testing::encode_component((linked / original).native())).status, 200u);
    EXPECT_FALSE(program.bytes("editor_source_rgba", {{"id", id}, {"maxEdge", 256}}).empty());
    EXPECT_TRUE(program.ok("library_asset_copy_image", {{"id", id}}).is_null());
    // Exported twice into the same folder: here before a stack is stored, and again after
    // editor_set_stack. Each must count 1, so the file left by the first export may not stop the
    // second.
    EXPECT_EQ(program.ok("library_asset_export", {{"ids", {id}}, {"destDir", exported.native()}})["exported"], 1);
    program.ok("editor_set_stack", {{"id", id}, {"stack", edited}});
    EXPECT_EQ(program.ok("library_asset_export", {{"ids", {id}}, {"destDir", exported.native()}})["exported"], 1);
    // call() hands back the whole reply, so a failure prints the error it carries.
    const Json saved = program.page->call("editor_save_copy", {{"id", id}, {"stack", edited}, {"onProgress", {{"channel", 2}}}});
    EXPECT_TRUE(saved.contains("ok")) << saved;
  }
  for (const std::string& id : videos) {
    SCOPED_TRACE(original_of(id));
    EXPECT_EQ(get("/asset/" + testing::encode_component((linked / original_of(id)).native())).status, 200u);
    // Asks as a page that cannot decode HEVC. Only success is checked, not which path comes back.
    const Json playback = program.page->call("library_video_playback_path", {{"id", id}, {"decodesHevc", false}});
    EXPECT_TRUE(playback.contains("ok")) << playback;
  }
}

}  // namespace
}  // namespace quillory
