// Video thumbnails that the page rendered, handed in and listed over the page's WebSocket.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/content_hash.h"
#include "core/library/library.h"
#include "core/library/library_paths.h"
#include "core/thumbnails/make/thumb_make.h"
#include "platform/files.h"
#include "tests/app/commands/wire_program.h"
#include "tests/app/library_install/library_fixture.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

const std::string kHashHex = "ab" + std::string(62, '1');

std::vector<std::uint8_t> webp(std::uint32_t width, std::uint32_t height) {
  return thumb_webp_encode(DecodedImage{std::vector<std::uint8_t>(std::size_t{width} * height * 4, 90), width, height})
      .value();
}

// Takes the claimed size, width and height apart from the bytes, so a test can send claims that
// the picture does not meet.
Json item(std::uint32_t size, std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& bytes) {
  return Json{{"size", size}, {"width", width}, {"height", height}, {"bytes", bytes}};
}
Json item(std::uint32_t size, std::uint32_t width, std::uint32_t height) {
  return item(size, width, height, webp(width, height));
}

// Opens a library for each test through the real command, then puts assets straight into its
// database. Tests act through commands and check the answer, the thumbs rows and the files on
// disk.
class VideoThumbCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(program.ok("library_create", R"({"path":null})"_json)["kind"], "ready"); }

  fs::path root() { return program.state->current_library()->root; }
  // Inserts the asset row directly, so no video file has to exist. deleted_at is pasted in as SQL
  // text, which makes the default a real NULL. mime_type is video/mp4 for a live photo too, so
  // only kind tells the two apart.
  std::string add(const std::string& kind, const std::string& path, int imported_at, const std::string& hash_hex,
                  const std::string& deleted_at = "NULL") {
    const std::string id = Uuid::new_v4().to_string();
    sql("INSERT INTO assets (id, kind, original_path, original_hash, filename, mime_type, imported_at, deleted_at) "
        "VALUES ('" +
        id + "', '" + kind + "', '" + path + "', X'" + hash_hex + "', 'f', 'video/mp4', " +
        std::to_string(imported_at) + ", " + deleted_at + ")");
    return id;
  }
  // Counts up a byte for the hash, so the first video gets 01 repeated and the second 02.
  // Thumbnail files are named by hash, so videos with equal hashes would share them.
  std::string add_video(const std::string& path, int imported_at = 1) {
    return add("video", path, imported_at, content_hash_fill(static_cast<std::uint8_t>(++hashes_)));
  }
  // 64 hex digits: the byte's two, 32 times.
  static std::string content_hash_fill(std::uint8_t byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // For byte 200 the high half is 12 and the low half 8, which appends c8.
    for (int i = 0; i < 32; ++i) hex += {kHex[byte >> 4], kHex[byte & 15]};
    return hex;
  }
  // The assertion tests that the step succeeded, not that it gave a row, since an INSERT or UPDATE
  // gives none. A failure leaves only this helper, and the calling test runs on.
  void sql(const std::string& statement) {
    auto connection = program.state->current_library()->pool.acquire().value();
    ASSERT_TRUE(connection->prepare(statement).value().step());
  }
  // Gives one line per stored thumbnail, smallest size first: size, path, 256x144, time. The time
  // comes last so that tests can match the start of a line and leave it out.
  std::vector<std::string> rows(const std::string& id) {
    auto connection = program.state->current_library()->pool.acquire().value();
    auto statement = connection
                         ->prepare(
                             "SELECT size || ' ' || path || ' ' || width || 'x' || height || ' ' || "
                             "generated_at FROM thumbs WHERE asset_id = ?1 ORDER BY size")
                         .value();
    EXPECT_TRUE(statement.bind_text(1, id));
    std::vector<std::string> out;
    while (statement.step().value()) out.push_back(statement.column_text(0));
    return out;
  }
  // Walks subfolders too, as the files lie in folders named by hash. The iterator throws if the
  // thumbnails folder is missing, so a count of 0 also means that the folder is there.
  std::size_t thumbnail_files() {
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root() / ".quillory" / "thumbnails")) {
      count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
  }
  fs::path thumb_path(const std::string& hash_hex, std::uint32_t size) {
    return thumb_file_path(root(), *ContentHash::from_hex(hash_hex), size);
  }
  Json set(const std::string& id, Json payload) {
    return program.ok("library_asset_set_video_thumbs", Json{{"assetId", id}, {"payload", std::move(payload)}});
  }
  std::string refused(const std::string& id, Json payload) {
    return program.error("library_asset_set_video_thumbs", Json{{"assetId", id}, {"payload", std::move(payload)}});
  }

  // Declared before program, which is built from its state and so has to be destroyed first.
  testing::TestComputer computer;
  testing::WireProgram program{computer.state()};
  int hashes_ = 0;
};

// Does not use the fixture, whose SetUp opens a library. The id and the empty payload are valid,
// so the missing library is the only thing left to refuse.
TEST(VideoThumbCommandsWithoutALibrary, AnswerThatNoneIsOpen) {
  testing::TestComputer computer;
  testing::WireProgram program(computer.state());
  EXPECT_EQ(program.error("library_assets_missing_video_thumbs"), "no library is currently open");
  EXPECT_EQ(program.error("library_asset_set_video_thumbs",
                          Json{{"assetId", Uuid::new_v4().to_string()}, {"payload", Json::array()}}),
            "no library is currently open");
}

// Newest import first, the five rows would stand 9, 8, 7, 5, 2. The trashed one, the one outside
// the library and the live photo must drop out, which leaves 5 and then 2.
TEST_F(VideoThumbCommands, ListedVideosGetTheirThumbnailsOnceAndLeaveTheList) {
  const std::string video = add("video", "clips/a.mp4", 5, kHashHex);
  const std::string older = add_video("clips/b.mp4", 2);
  const std::string trashed = add_video("clips/c.mp4", 9);
  sql("UPDATE assets SET deleted_at = 10 WHERE id = '" + trashed + "'");
  add("live_photo", "clips/live.mov", 7, content_hash_fill(200));
  add_video("../outside.mp4", 8);  // its file is no one's to read

  const Json missing = program.ok("library_assets_missing_video_thumbs");
  ASSERT_EQ(missing.size(), 2u) << missing;
  EXPECT_EQ(
      missing[0],
      (Json{{"id", video}, {"original_path", (root() / "clips" / "a.mp4").string()}, {"mime_type", "video/mp4"}}));
  EXPECT_EQ(missing[1]["id"], older);

  // An empty payload still needs the video's hash, writes nothing and leaves it listed.
  EXPECT_EQ(set(older, Json::array()), Json::array());
  const Json stored = set(video, {item(256, 256, 144), item(1024, 1024, 576)});
  EXPECT_EQ(stored,
            (Json{{{"size", 256}, {"path", thumb_path(kHashHex, 256).string()}, {"width", 256}, {"height", 144}},
                  {{"size", 1024}, {"path", thumb_path(kHashHex, 1024).string()}, {"width", 1024}, {"height", 576}}}));
  // The rows keep paths relative to the library root, while the answer above gave full ones.
  const std::vector<std::string> recorded = rows(video);
  ASSERT_EQ(recorded.size(), 2u);
  const std::string relative = ".quillory/thumbnails/ab/" + kHashHex;
  EXPECT_TRUE(recorded[0].starts_with("256 " + relative + ".256.webp 256x144 ")) << recorded[0];
  EXPECT_TRUE(recorded[1].starts_with("1024 " + relative + ".1024.webp 1024x576 ")) << recorded[1];
  // The text after the last space is generated_at: both thumbnails of one call carry the same
  // time.
  EXPECT_EQ(recorded[0].substr(recorded[0].rfind(' ')), recorded[1].substr(recorded[1].rfind(' ')));

  // From now on the payload is ignored and the stored records are the answer.
  EXPECT_EQ(set(video, Json::array({item(512, 512, 288)})), stored);
  EXPECT_EQ(thumbnail_files(), 2u);
  // Being in the trash takes a video off the list but does not stop it from taking thumbnails.
  EXPECT_EQ(set(trashed, Json::array({item(512, 512, 288)})).size(), 1u);
  const Json after = program.ok("library_assets_missing_video_thumbs");
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0]["id"], older);
}

// Goes through the refusals by the command itself, then those of its arguments, whose errors start
// differently. The counts of rows and files show what a refused call left behind.
TEST_F(VideoThumbCommands, WhatIsNotAThumbnailOfThisVideoIsRefusedAndNothingIsWritten) {
  const std::string video = add_video("v.mp4");
  const std::string live = add("live_photo", "l.mov", 1, content_hash_fill(201));
  const std::string unknown = Uuid::new_v4().to_string();
  std::vector<std::uint8_t> not_webp{0xff, 0xd8, 0xff, 0xe0, 1, 2, 3};
  std::vector<std::uint8_t> cut = webp(64, 64);
  // Half the file still begins as a WebP, so it passes the first check and fails only when
  // decoded.
  cut.resize(cut.size() / 2);
  Json too_many = Json::array();
  // Nine items of 8 to 72 pixels, each valid alone, so only their number can be the reason.
  for (std::uint32_t size = 1; size <= 9; ++size) too_many.push_back(item(size * 8, size * 8, size * 8));
  const std::string at = "io error at : ";
  const std::string sizes = " is outside the thumbnail sizes 1 to 2048";
  // The case with two items pairs a good one with a bad one: the call is refused as a whole, and
  // the good item may not leave a file either.
  const std::vector<std::pair<Json, std::string>> cases = {
      {Json::array({item(64, 64, 64, not_webp)}), at + "the video thumbnail of size 64 is not a WebP image"},
      {Json::array({item(64, 64, 64, cut)}), at + "the video thumbnail of size 64 does not decode: "},
      {Json::array({item(64, 64, 32, webp(64, 64))}),
       at + "the video thumbnail of size 64 is 64 x 64 pixels, not the 64 x 32 it was sent as"},
      {Json::array({item(32, 64, 36)}), at + "the video thumbnail of size 32 is 64 x 36 pixels, longer than its size"},
      {Json::array({item(0, 16, 16, webp(16, 16))}), at + "the video thumbnail of size 0" + sizes},
      {Json::array({item(4096, 16, 16)}), at + "the video thumbnail of size 4096" + sizes},
      {Json::array({item(16, 16, 16), item(64, 64, 64, not_webp)}),
       at + "the video thumbnail of size 64 is not a WebP image"},
      {too_many, at + "9 video thumbnails were sent, more than the 8 one call may store"},
  };
  // Only the start is compared, because more text follows the colon when an image does not decode.
  for (const auto& [payload, expected] : cases) {
    const std::string error = refused(video, payload);
    EXPECT_TRUE(error.starts_with(expected)) << error;
  }
  EXPECT_EQ(thumbnail_files(), 0u);
  EXPECT_TRUE(rows(video).empty());

  EXPECT_EQ(refused(unknown, Json::array({item(16, 16, 16)})), at + "no asset with id " + unknown);
  EXPECT_EQ(refused(live, Json::array({item(16, 16, 16)})), at + "set_video_thumbs called for kind=live_photo asset " + live);
  const std::string argument = "invalid argument `payload` of command `library_asset_set_video_thumbs`: ";
  Json byte_too_large = item(16, 16, 16);
  byte_too_large["bytes"][0] = 256;
  Json no_bytes = item(16, 16, 16);
  no_bytes.erase("bytes");
  Json negative = item(16, 16, 16);
  negative["width"] = -1;
  EXPECT_EQ(refused(video, Json::array({byte_too_large})),
            argument + "element 0: field `bytes`: invalid value: integer `256`, expected u8");
  EXPECT_EQ(refused(video, {item(16, 16, 16), no_bytes}), argument + "element 1: missing field `bytes`");
  EXPECT_EQ(refused(video, Json::array({negative})),
            argument + "element 0: field `width`: invalid value: integer `-1`, expected u32");
  // An inner array is not stopped by the check that refuses a plain number as neither object nor
  // array, so it gets the error about the struct instead.
  EXPECT_EQ(refused(video, Json::array({Json::array()})),
            argument + "element 0: invalid type: sequence, expected struct VideoThumbPayload");
  EXPECT_EQ(thumbnail_files(), 0u);
}

// Both items are valid alone and share one file path, as hash and size are equal. The 128x72
// picture is written and stays, but neither row is kept, so the video ends with one file and no
// record.
TEST_F(VideoThumbCommands, ATwiceSentSizeStoresNoRowAndTheFileIsRecordedLater) {
  const std::string video = add("video", "v.mp4", 1, kHashHex);
  const std::string error = refused(video, {item(128, 128, 72), item(128, 128, 96)});
  EXPECT_TRUE(error.starts_with("database error: ")) << error;
  EXPECT_TRUE(rows(video).empty());
  EXPECT_EQ(thumbnail_files(), 1u);
  // The leftover file stays as it was and is recorded with its own size, not the one sent.
  const std::string before = platform::read_file(thumb_path(kHashHex, 128)).value();
  // Three heights were sent for size 128: 72, 96 and now 100. The answer is 72, which belongs to
  // the file already there and not to the new item.
  const Json stored = set(video, Json::array({item(128, 128, 100)}));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["height"], 72);
  EXPECT_EQ(platform::read_file(thumb_path(kHashHex, 128)).value(), before);
}

}  // namespace
}  // namespace quillory
