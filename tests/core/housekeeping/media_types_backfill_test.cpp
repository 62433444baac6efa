/*
 * Checks the backfill that gives pending assets their media types and fills in missing video
 * facts. The fixture creates a catalog in a temporary folder; tests insert assets with EXIF JSON
 * or small hand-built movie files, call run(), and read the outcome back as short strings through
 * labels() and facts(). Movie files go under root_, which the backfill joins with an asset's
 * relative path. The last test covers the EXIF text reader by itself.
 */
#include "core/housekeeping/media_types_backfill.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/compute/task.h"
#include "core/library/catalog.h"
#include "tests/core/library/bytes_fixture.h"
#include "tests/core/library/open_fixture.h"

namespace quillory {
namespace {

using testing::AssetRow;
using testing::ByteList;
using testing::put_be32;
using testing::write_bytes;
using testing::column_texts;
using testing::exec_ok;
using testing::insert_asset;
using testing::photo_at;
using testing::video_at;
using testing::query_int;
using testing::TempDir;

// Wraps a payload in an ISO media box: a big-endian size, a four-character type, then the content.
// The size counts its own eight header bytes, so a 25-byte payload gives 33.
ByteList box(std::string_view type, const ByteList& payload) {
  ByteList b;
  put_be32(b, static_cast<std::uint32_t>(8 + payload.size()));
  b.insert(b.end(), type.begin(), type.end());
  b.insert(b.end(), payload.begin(), payload.end());
  return b;
}

ByteList concat(std::initializer_list<ByteList> parts) {
  ByteList out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A movie of one video track: duration from the movie header, size from the track header.
ByteList movie(std::uint32_t timescale, std::uint32_t duration, std::uint32_t width, std::uint32_t height) {
  // Twelve zero bytes stand for version 0, flags and two dates, which puts the timescale at offset
  // 12 and the duration at 16. The duration is in timescale units: 6000 / 600 is 10 seconds.
  ByteList mvhd(12, 0);
  put_be32(mvhd, timescale);
  put_be32(mvhd, duration);
  mvhd.resize(100, 0);
  ByteList tkhd(40, 0);
  // The identity matrix, so the track has no rotation that could swap width and height. It fills
  // bytes 40 to 75, and the size follows directly.
  for (std::uint32_t m : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u}) put_be32(tkhd, m);
  // Track sizes are 16.16 fixed-point numbers, so the whole pixels go in the upper half.
  put_be32(tkhd, width << 16);
  put_be32(tkhd, height << 16);
  ByteList hdlr(8, 0);
  // The handler type sits after eight bytes and marks the track as video.
  hdlr.insert(hdlr.end(), {'v', 'i', 'd', 'e'});
  hdlr.resize(25, 0);
  return concat({box("ftyp", {'i', 's', 'o', 'm', 0, 0, 0, 0}),
                 box("moov", concat({box("mvhd", mvhd),
                                     box("trak", concat({box("tkhd", tkhd), box("mdia", box("hdlr", hdlr))}))}))});
}

std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out = "0x";
  // The unsigned type keeps bytes from 0x80 up positive; as a signed char they would give a
  // negative index into the digits.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

class MediaBackfill : public ::testing::Test {
 protected:
  MediaBackfill() {
    auto pool = catalog_initialize(tmp_ / "catalog.db");
    EXPECT_TRUE(pool);
    pool_.emplace(std::move(*pool));
  }
  db::PooledConnection connection() { return std::move(*pool_->acquire()); }
  // Adds a photo row and, when exif_json is not empty, its EXIF row. The text is stored as given,
  // so tests can pass broken JSON.
  std::string photo(const std::string& name, const std::string& exif_json = {}, AssetRow row = {}) {
    row.original_path = name;
    row.filename = std::filesystem::path(name).filename().string();
    auto c = connection();
    const std::string id = insert_asset(*c, row);
    if (!exif_json.empty()) {
      auto insert = c->prepare("INSERT INTO exif (asset_id, json) VALUES (?1, ?2)");
      EXPECT_TRUE(insert && insert->bind_text(1, id) && insert->bind_text(2, exif_json) && insert->run());
    }
    return id;
  }
  // Joins the labels in alphabetical order, so a comparison doesn't depend on insertion order.
  // group_concat over no rows gives NULL, which is turned into an empty string here.
  std::string labels(const std::string& id) {
    auto c = connection();
    const auto rows = column_texts(*c, "SELECT group_concat(media_type, ',') FROM (SELECT media_type FROM "
                                       "asset_media_types WHERE asset_id = '" + id + "' ORDER BY media_type)");
    return rows.empty() || rows[0] == "NULL" ? "" : rows[0];
  }
  // Gives status, duration and size, such as "scanned 42 1920x1080". COALESCE is needed because
  // joining a NULL with || would make the whole text NULL.
  std::string facts(const std::string& id) {
    auto c = connection();
    return column_texts(*c, "SELECT media_type_scan_status || ' ' || COALESCE(duration_ms, 'NULL') || ' ' || "
                            "COALESCE(width, 'NULL') || 'x' || COALESCE(height, 'NULL') FROM assets WHERE id = '" +
                                id + "'")
        .at(0);
  }
  // Returns how many assets were marked as scanned. An error fails the test, so a test that
  // expects one calls the backfill directly.
  std::uint64_t run() {
    auto marked = block_on(media_types_backfill(*pool_, root_));
    EXPECT_TRUE(marked);
    EXPECT_TRUE(*marked) << marked->error().message();
    return marked && *marked ? **marked : 0;
  }

  // Declared first because root_ is built from it, and so destroyed last, after the pool has let
  // go of the database inside it.
  TempDir tmp_;
  std::filesystem::path root_ = tmp_ / "photos";
  std::optional<db::Pool> pool_;
};

TEST_F(MediaBackfill, PhotosAreClassifiedFromTheirExifTextsAndKeepTheirSize) {
  // The explicit length keeps the three zero bytes that pad the character code to eight; without
  // it the string would end after "ASCII".
  const std::string ascii_comment = std::string("ASCII\0\0\0", 8) + "Screenshot";
  const auto portrait = photo("a.jpg", R"({"Primary.CustomRendered": "[reserved custom rendered 8]"})");
  const auto empty_reserved = photo("b.jpg", R"({"Primary.CustomRendered": "[reserved custom rendered ]"})");
  const auto commented = photo("c.jpg", R"({"Primary.UserComment": ")" + hex(ascii_comment) + R"("})");
  const auto bare_hex = photo("d.jpg", R"({"Primary.UserComment": "0x"})");
  // Three hex digits don't make whole bytes, so the comment yields no label, and the asset is
  // still marked as scanned.
  const auto odd_hex = photo("e.jpg", R"({"Primary.UserComment": "0x414"})");
  const auto quoted_lens = photo("f.jpg", R"({"Primary.LensModel": "\"Front camera\""})");
  const auto numeric_make = photo("Screenshot 1.png", R"({"Primary.Make": 5})", AssetRow().typed("image/png"));
  // The unreadable EXIF doesn't stop classification: the 3000 by 1000 size is enough for a
  // panorama.
  const auto wide = photo("g.jpg", "not json", AssetRow().sized(3000, 1000));

  EXPECT_EQ(run(), 8u);
  EXPECT_EQ(labels(portrait), "portrait");
  EXPECT_EQ(labels(empty_reserved), "");
  EXPECT_EQ(labels(commented), "screenshot");
  EXPECT_EQ(labels(bare_hex), "");
  EXPECT_EQ(labels(odd_hex), "");
  EXPECT_EQ(labels(quoted_lens), "selfie");
  EXPECT_EQ(labels(wide), "panorama");
  EXPECT_EQ(facts(wide), "scanned NULL 3000x1000");
  EXPECT_EQ(labels(numeric_make), "screenshot");  // a make that is no text is no make
}

TEST_F(MediaBackfill, VideosFillOnlyWhatIsMissingFromTheirMovieHeader) {
  const auto bytes = movie(600, 6000, 1920, 1080);
  write_bytes(root_ / "clip.mov", bytes);
  // The two assets share one file. This one already has a duration, which must survive while the
  // missing size is filled in. The lambda also releases its connection before the backfill starts.
  const auto known_duration = [&] {
    auto c = connection();
    const auto id = insert_asset(*c, video_at("clip.mov"));
    exec_ok(*c, "UPDATE assets SET duration_ms = 42 WHERE id = '" + id + "'");
    return id;
  }();
  const auto fresh = [&] {
    auto c = connection();
    return insert_asset(*c, video_at("clip.mov"));
  }();
  // No such file is written. The asset is still marked as scanned, with its facts left NULL, and
  // its label comes from the name.
  const auto gone = [&] {
    auto c = connection();
    return insert_asset(*c, video_at("gone/my slomo.mov"));
  }();

  EXPECT_EQ(run(), 3u);
  EXPECT_EQ(facts(known_duration), "scanned 42 1920x1080");
  EXPECT_EQ(facts(fresh), "scanned 10000 1920x1080");
  EXPECT_EQ(facts(gone), "scanned NULL NULLxNULL");
  EXPECT_EQ(labels(gone), "slo_mo");
}

TEST_F(MediaBackfill, ManyPendingAssetsAreDoneInBatchesUntilNoneIsLeft) {
  {
    auto c = connection();
    // A single transaction avoids 1201 separate commits.
    exec_ok(*c, "BEGIN");
    for (int i = 0; i < 1201; ++i) insert_asset(*c, photo_at("p" + std::to_string(i) + ".jpg"));
    exec_ok(*c, "COMMIT");
  }
  EXPECT_EQ(run(), 1201u);
  auto c = connection();
  EXPECT_EQ(query_int(*c, "SELECT COUNT(*) FROM assets WHERE media_type_scan_status = 'pending'"), 0);
  // A second run finds nothing pending, so finished assets are not processed again.
  EXPECT_EQ(run(), 0u);
}

TEST_F(MediaBackfill, AFailedWriteLeavesTheBatchPendingAndIsReported) {
  const auto id = photo("a.jpg", R"({"Primary.CustomRendered": "[reserved custom rendered 8]"})");
  {
    auto c = connection();
    // Makes the status update fail inside the batch, whose labels would otherwise include
    // "portrait" for this photo.
    exec_ok(*c, "CREATE TRIGGER refuse BEFORE UPDATE OF media_type_scan_status ON assets "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  auto marked = block_on(media_types_backfill(*pool_, root_));
  // The task itself completes; the database error is in the inner result.
  ASSERT_TRUE(marked);
  ASSERT_FALSE(*marked);
  EXPECT_EQ(marked->error().kind, LibraryErrorKind::Database);
  EXPECT_EQ(labels(id), "");  // the batch's label rows went with its transaction
  EXPECT_EQ(facts(id), "pending NULL NULLxNULL");
}

TEST(ExifJsonText, TakesTopLevelStringsAndOnePairOfQuotes) {
  // The value of b is three quote characters, and removing one outer pair leaves one. The value of
  // d is a single quote, which has no partner and stays.
  const Json object = Json::parse(R"({"a": "\"x\"", "b": "\"\"\"", "c": 5, "d": "\"", "e": {"f": "g"}})");
  EXPECT_EQ(exif_json_text(object, "a"), "x");
  EXPECT_EQ(exif_json_text(object, "b"), "\"");
  EXPECT_EQ(exif_json_text(object, "c"), std::nullopt);
  EXPECT_EQ(exif_json_text(object, "d"), "\"");
  // A dotted name is a literal key, as in "Primary.Make", and not a path into a nested object.
  EXPECT_EQ(exif_json_text(object, "e.f"), std::nullopt);
  EXPECT_EQ(exif_json_text(object, "missing"), std::nullopt);
}

}  // namespace
}  // namespace quillory
