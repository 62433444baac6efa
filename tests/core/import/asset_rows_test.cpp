#include "core/import/asset_rows.h"

#include <gtest/gtest.h>

#include "tests/core/assets/open_library_fixture.h"

namespace quillory {
namespace {

using testing::hash_of;

class AssetRows : public testing::OpenLibraryTest {
 protected:
  ImportedAssetFacts facts(std::uint8_t seed) {
    ImportedAssetFacts f;
    f.id = Uuid::new_v4();
    f.original_path = "2019/2019-05-03 Party/beach.jpg";
    f.hash = hash_of(seed);
    f.filename = "beach.jpg";
    f.width = 500;
    f.height = 375;
    f.capture_time = 1'560'085'052'000;
    f.imported_at = kStart;
    exif_.latitude = 50.5;
    exif_.longitude = 8.25;
    exif_.orientation = 1;
    exif_.fields = {{"Primary.Make", "Apple"}, {"Primary.Model", "iPhone SE"}};
    f.exif = &exif_;
    f.mime_type = "image/jpeg";
    f.size_bytes = 59059;
    f.file_mtime_ms = 1'600'000'000'000;
    f.labels.insert(MediaType::Panorama);
    f.thumbs.push_back(ThumbRow{".quillory/thumbnails/01/x.512.webp", 512, 512, 384, kStart});
    return f;
  }
  Result<RowsOutcome, LibraryError> write(const ImportedAssetFacts& f, bool journal = true) {
    return import_rows_write(library().pool, f, journal_clock(library()), journal);
  }
  ExifData exif_;
};

TEST_F(AssetRows, OneTransactionWritesTheAssetAndEverythingAboutIt) {
  const auto f = facts(1);
  const auto written = write(f);
  ASSERT_TRUE(written) << written.error().message();
  EXPECT_TRUE(std::holds_alternative<RowsCommitted>(*written));
  const std::string id = f.id.to_string();
  EXPECT_EQ(texts("SELECT kind || ' ' || width || 'x' || height || ' ' || orientation || ' ' || mime_type || ' ' || "
                  "size_bytes || ' ' || latitude || ' ' || longitude || ' ' || file_mtime_ms || ' ' || "
                  "media_type_scan_status || ' ' || (duration_ms IS NULL) FROM assets WHERE id = '" + id + "'"),
            std::vector<std::string>{"photo 500x375 1 image/jpeg 59059 50.5 8.25 1600000000000 scanned 1"});
  EXPECT_EQ(texts("SELECT json FROM exif"), std::vector<std::string>{R"({"Primary.Make":"Apple","Primary.Model":"iPhone SE"})"});
  // The camera texts that smart rules compare are stored with the row.
  EXPECT_EQ(texts("SELECT make_model || '|' || (lens IS NULL) || camera_read FROM assets"),
            std::vector<std::string>{"Apple iPhone SE|11"});
  EXPECT_EQ(texts("SELECT media_type FROM asset_media_types"), std::vector<std::string>{"panorama"});
  EXPECT_EQ(texts("SELECT path || ' ' || width || 'x' || height FROM thumbs"),
            std::vector<std::string>{".quillory/thumbnails/01/x.512.webp 512x384"});
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets_fts WHERE assets_fts MATCH 'iphone'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets_fts WHERE assets_fts MATCH 'beach'"), 1);
  EXPECT_EQ(texts("SELECT json_extract(op_json, '$.field') FROM sync_outbox"), std::vector<std::string>{"file_added"});
}

TEST_F(AssetRows, WithoutTheJournalNoOperationIsRecorded) {
  ASSERT_TRUE(write(facts(1), false));
  EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 1);
}

TEST_F(AssetRows, ContentCataloguedMeanwhileIsReportedWithItsAsset) {
  const std::string existing = add_asset(hash_of(1), "other.jpg");
  const auto written = write(facts(1));
  ASSERT_TRUE(written);
  ASSERT_TRUE(std::holds_alternative<AlreadyCatalogued>(*written));
  EXPECT_EQ(std::get<AlreadyCatalogued>(*written).existing.to_string(), existing);
  EXPECT_EQ(count("SELECT COUNT(*) FROM assets"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM exif"), 0);
}

TEST_F(AssetRows, AFailingStepLeavesNoRowAtAll) {
  exec("CREATE TRIGGER refuse BEFORE INSERT ON thumbs BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const auto written = write(facts(1));
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().message().find("refused"), std::string::npos);
  for (const char* table : {"assets", "exif", "asset_media_types", "assets_fts_map", "sync_outbox"}) {
    EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
  }
}

}  // namespace
}  // namespace quillory
