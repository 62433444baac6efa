#include "core/import/copy_facts.h"

#include <gtest/gtest.h>

#include "core/db/transaction.h"
#include "core/import/asset_rows.h"
#include "core/oplog/apply.h"
#include "core/oplog/oplog.h"
#include "tests/core/assets/open_library_fixture.h"

namespace quillory {
namespace {

using testing::hash_of;

// Two computers, each with its own library folder and catalogue: what the first journals reaches
// the second as the lines of its outbox.
class CopyFactsAcross : public testing::OpenLibraryTest {
 protected:
  void SetUp() override {
    OpenLibraryTest::SetUp();
    copy_facts_install();
    other_context_ = testing::make_context(dir_ / "other-local");
    other_context_.clock = clock_;
    testing::make_library_root(dir_ / "other-library");
    auto opened = testing::open_library_stages(dir_ / "other-library", other_context_);
    ASSERT_TRUE(opened) << opened.error().message();
    other_ = *opened;
  }
  void TearDown() override {
    other_.reset();
    apply_copy_facts_install(nullptr);
    OpenLibraryTest::TearDown();
  }

  // The same photo, found by each computer in its own folder, with its position and camera.
  ImportedAssetFacts photo(std::string path, std::uint8_t seed, const ExifData* exif,
                           std::optional<std::int64_t> capture_time) {
    ImportedAssetFacts f;
    f.id = Uuid::new_v4();
    f.original_path = path;
    f.hash = hash_of(seed);
    f.filename = std::move(path);
    f.capture_time = capture_time;
    f.imported_at = kStart;
    f.exif = exif;
    f.mime_type = "image/jpeg";
    return f;
  }
  static void index(Library& library, const ImportedAssetFacts& f, bool journal) {
    auto written = import_rows_write(library.pool, f, journal_clock(library), journal);
    ASSERT_TRUE(written) << written.error().message();
  }
  void ingest(const std::vector<std::string>& lines) {
    auto connection = other_->pool.acquire().value();
    auto transaction = db::Transaction::begin(*connection, db::TransactionKind::Immediate).value();
    ApplyStats stats;
    for (const std::string& line : lines) {
      auto op = op_from_json(line);
      ASSERT_TRUE(op) << op.error();
      ASSERT_TRUE(apply_op_batch(*connection, *op, stats));
    }
    ASSERT_TRUE(transaction.commit());
  }
  std::vector<std::string> other_texts(const std::string& sql) {
    auto connection = other_->pool.acquire().value();
    return testing::column_texts(*connection, sql);
  }

  DeviceContext other_context_;
  LibraryHandle other_;
};

// The copy's file holds no EXIF: a computer that indexes it takes the facts from its own row of
// the original, whether the copy's file or the operations reach it first.
TEST_F(CopyFactsAcross, AnotherComputerGivesTheCopyTheOriginalsFacts) {
  ExifData camera;
  camera.latitude = 52.52;
  camera.longitude = 13.4;
  camera.fields = {{"Primary.Make", "Canon"}, {"Primary.Model", "Canon EOS R"}};
  const auto original = photo("located.jpg", 1, &camera, 1'600'000'000'000);
  for (Library* computer : {&library(), other_.get()}) {
    index(*computer, original, false);
    auto connection = computer->pool.acquire().value();
    testing::exec_ok(*connection, "UPDATE assets SET place = 'Berlin, Germany'");
  }
  const auto copy = photo("located_edited_1.jpg", 2, nullptr, std::nullopt);
  index(library(), copy, true);
  ASSERT_TRUE(copy_facts_take(library().pool, journal_clock(library()), original.id, copy.id));
  const std::vector<std::string> lines = texts("SELECT op_json FROM sync_outbox ORDER BY id");

  for (const bool file_first : {false, true}) {
    SCOPED_TRACE(file_first ? "the copy's file indexed first" : "the operations ingested first");
    auto copy_there = photo(copy.original_path, 2, nullptr, std::nullopt);
    if (file_first) index(*other_, copy_there, false);
    ingest(lines);
    if (!file_first) index(*other_, copy_there, false);
    const std::string id = copy_there.id.to_string();
    EXPECT_EQ(other_texts("SELECT capture_time || ' ' || latitude || ' ' || longitude || ' ' || place "
                          "FROM assets WHERE id = '" + id + "'"),
              std::vector<std::string>{"1600000000000 52.52 13.4 Berlin, Germany"});
    EXPECT_EQ(other_texts("SELECT json FROM exif WHERE asset_id = '" + id + "'"),
              std::vector<std::string>{R"({"Primary.Make":"Canon","Primary.Model":"Canon EOS R"})"});
    auto connection = other_->pool.acquire().value();
    // The next case starts from a computer that has seen neither.
    for (const std::string table : {"exif", "assets_fts_map", "thumbs"}) {
      testing::exec_ok(*connection, "DELETE FROM " + table + " WHERE asset_id = '" + id + "'");
    }
    testing::exec_ok(*connection, "DELETE FROM assets WHERE id = '" + id + "'");
    testing::exec_ok(*connection, "DELETE FROM sync_field_clock");
    testing::exec_ok(*connection, "DELETE FROM sync_pending");
  }
}

}  // namespace
}  // namespace quillory
