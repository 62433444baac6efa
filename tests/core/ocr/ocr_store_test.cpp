// Text recognition statuses, candidates and the stored text of a photo.
#include "core/ocr/ocr_store.h"

#include <gtest/gtest.h>

#include "tests/core/assets/open_library_fixture.h"

namespace quillory {
namespace {

class OcrStore : public testing::OpenLibraryTest {
 protected:
  std::string asset(std::string_view kind, std::int64_t imported_at, std::string orientation = "NULL") {
    const std::string id = Uuid::new_v4().to_string();
    exec("INSERT INTO assets (id, kind, original_path, original_hash, filename, imported_at, orientation) VALUES ('" +
         id + "', '" + std::string(kind) + "', 'o/" + id + ".jpg', x'" + testing::hash_of(++assets_).to_hex() +
         "', 'f', " + std::to_string(imported_at) + ", " + orientation + ")");
    return id;
  }
  void stored(const std::string& id, std::vector<std::string> quads) {
    exec("INSERT INTO asset_ocr (asset_id, source_w, source_h, scanned_at) VALUES ('" + id + "', 640, 480, 5)");
    for (std::size_t i = 0; i < quads.size(); ++i) {
      exec("INSERT INTO asset_texts (asset_id, line_index, text, confidence, quad_json) VALUES ('" + id + "', " +
           std::to_string(i) + ", 'line " + std::to_string(i) + "', 0.75, '" + quads[i] + "')");
    }
  }
  int assets_ = 0;
};

TEST_F(OcrStore, CandidatesArePendingLivePhotosOldestFirst) {
  EXPECT_EQ(ocr_pending_count(library().pool, std::nullopt).value(), 0u);
  const std::string late = asset("photo", 30, "6");
  const std::string early = asset("live_photo", 10);
  const std::string negative = asset("photo", 20, "-3");
  asset("video", 5);
  const std::string trashed = asset("photo", 5);
  const std::string missing = asset("photo", 5);
  const std::string scanned = asset("photo", 5);
  exec("UPDATE assets SET deleted_at = 1 WHERE id = '" + trashed + "'");
  exec("UPDATE assets SET missing_since = 1 WHERE id = '" + missing + "'");
  ASSERT_TRUE(scan_status_set(library().pool, kOcrStatus, *Uuid::parse(scanned), OcrStatus::Scanned));
  ASSERT_TRUE(scan_status_set(library().pool, kOcrStatus, Uuid::new_v4(), OcrStatus::Scanned));  // no row: nothing happens

  EXPECT_EQ(ocr_pending_count(library().pool, std::nullopt).value(), 3u);
  EXPECT_EQ(ocr_pending_count(library().pool, 20).value(), 2u);
  EXPECT_EQ(ocr_pending_count(library().pool, 21).value(), 1u);
  auto batch = ocr_pending_batch(library().pool, 32, std::nullopt);
  ASSERT_TRUE(batch) << batch.error().message();
  ASSERT_EQ(batch->size(), 3u);
  EXPECT_EQ((*batch)[0].id.to_string(), early);
  EXPECT_EQ((*batch)[0].orientation, 1u);
  EXPECT_EQ((*batch)[1].orientation, 1u);  // negative
  EXPECT_EQ((*batch)[2].orientation, 6u);
  EXPECT_EQ((*batch)[2].original_path, "o/" + late + ".jpg");
  EXPECT_EQ(ocr_pending_batch(library().pool, 2, 20)->size(), 2u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets WHERE ocr_status = 'pending'"), 6);
  (void)negative;
}

TEST_F(OcrStore, LoadsStoredLinesAndRefusesMalformedQuads) {
  const std::string never = asset("photo", 1);
  EXPECT_EQ(ocr_result_load(library().pool, *Uuid::parse(never)).value(), std::nullopt);

  const std::string empty = asset("photo", 1);
  stored(empty, {});
  auto loaded = ocr_result_load(library().pool, *Uuid::parse(empty));
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_TRUE((*loaded)->lines.empty());
  EXPECT_EQ((*loaded)->source_w, 640u);

  const std::string spaced = asset("photo", 1);
  stored(spaced, {"[1,2,3,4,5,6,7,8]", " [ 1.5,\n 2 , 3,4,5,6,7, 8 ] "});
  loaded = ocr_result_load(library().pool, *Uuid::parse(spaced));
  ASSERT_TRUE(loaded && *loaded) << loaded.error().message();
  ASSERT_EQ((*loaded)->lines.size(), 2u);
  EXPECT_EQ((*loaded)->lines[1].quad[0], 1.5f);
  EXPECT_EQ((*loaded)->lines[1].text, "line 1");
  EXPECT_FLOAT_EQ((*loaded)->lines[1].confidence, 0.75f);

  for (const std::string bad : {"[1,2,3,4,5,6,7]", "[1,2,3,4,5,6,7,8] x", "[1,2,3,4,5,6,7,\"8\"]", "{}"}) {
    const std::string id = asset("photo", 1);
    stored(id, {"[0,0,0,0,0,0,0,0]", bad});
    auto failed = ocr_result_load(library().pool, *Uuid::parse(id));
    ASSERT_FALSE(failed) << bad;
    EXPECT_EQ(failed.error().message(), "stored quad of asset " + id + " line 1 is malformed");
  }
}

TEST(OcrResultJson, WritesKeysInOrderWithShortestNumbers) {
  OcrResult result;
  result.source_w = 640;
  result.source_h = 480;
  result.lines.push_back(OcrLine{"Hi", {0.1f, 2, 3, 4, 5, 6, 7, 8.875f}, 0.9f});
  EXPECT_EQ(ocr_result_to_json(result).dump(),
            R"({"source_w":640,"source_h":480,"lines":[{"quad":[0.1,2.0,3.0,4.0,5.0,6.0,7.0,8.875],"text":"Hi","confidence":0.9}]})");
  EXPECT_EQ(ocr_quad_json({0.1f, 2, 3, 4, 5, 6, 7, 8.875f}), "[0.1,2,3,4,5,6,7,8.875]");
  EXPECT_EQ(ocr_quad_parse(ocr_quad_json({0.1f, 2, 3, 4, 5, 6, 7, 1e-7f}))->at(7), 1e-7f);
}

}  // namespace
}  // namespace quillory
