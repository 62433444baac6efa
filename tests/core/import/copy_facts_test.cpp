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

// The copy's file holds no EXIF: each computer gives the copy's row the facts of its own row of
// the original (camera and lens texts included), whichever of the operations, the copy's file and
// the original's file reaches the other computer first.
TEST_F(CopyFactsAcross, AnotherComputerGivesTheCopyTheOriginalsFacts) {
  ExifData camera;
  camera.latitude = 52.52;
  camera.longitude = 13.4;
  camera.fields = {{"Primary.Make", "Canon"}, {"Primary.Model", "Canon EOS R"}, {"Primary.LensModel", "RF35mm F1.8"}};
  auto original = photo("located.jpg", 1, &camera, 1'600'000'000'000);
  original.place = Place{"Berlin, Germany", "Berlin, Germany"};
  index(library(), original, false);
  const auto copy = photo("located_edited_1.jpg", 2, nullptr, std::nullopt);
  index(library(), copy, true);
  ASSERT_TRUE(copy_facts_take(library().pool, journal_clock(library()), original.id, copy.id));
  const std::vector<std::string> lines = texts("SELECT op_json FROM sync_outbox ORDER BY id");
  const auto facts_of = [](const std::string& id) {
    return "SELECT capture_time || ' ' || latitude || ' ' || longitude || ' ' || place || ' | ' || make_model || "
           "' | ' || lens || ' | ' || camera_read FROM assets WHERE id = '" + id + "'";
  };
  const std::vector<std::string> expected = {"1600000000000 52.52 13.4 Berlin, Germany | Canon EOS R | RF35mm F1.8 | 1"};
  EXPECT_EQ(texts(facts_of(copy.id.to_string())), expected);

  enum class Arrival { Operations, Copy, Original };
  const std::vector<std::vector<Arrival>> orders = {
      {Arrival::Original, Arrival::Operations, Arrival::Copy},
      {Arrival::Original, Arrival::Copy, Arrival::Operations},
      {Arrival::Operations, Arrival::Copy, Arrival::Original},
      {Arrival::Copy, Arrival::Operations, Arrival::Original},
  };
  for (std::size_t order = 0; order < orders.size(); ++order) {
    SCOPED_TRACE("arrival order " + std::to_string(order));
    auto copy_there = photo(copy.original_path, 2, nullptr, std::nullopt);
    for (const Arrival arrival : orders[order]) {
      switch (arrival) {
        case Arrival::Operations:
          ingest(lines);
          break;
        case Arrival::Copy:
          index(*other_, copy_there, false);
          break;
        case Arrival::Original:
          index(*other_, original, false);
          break;
      }
    }
    const std::string id = copy_there.id.to_string();
    EXPECT_EQ(other_texts(facts_of(id)), expected);
    EXPECT_EQ(other_texts("SELECT json FROM exif WHERE asset_id = '" + id + "'"),
              std::vector<std::string>{
                  R"({"Primary.Make":"Canon","Primary.Model":"Canon EOS R","Primary.LensModel":"RF35mm F1.8"})"});
    auto connection = other_->pool.acquire().value();
    // The next order starts from a computer that has seen none of them.
    for (const std::string& asset : {id, original.id.to_string()}) {
      for (const std::string table : {"exif", "assets_fts_map", "thumbs"}) {
        testing::exec_ok(*connection, "DELETE FROM " + table + " WHERE asset_id = '" + asset + "'");
      }
      testing::exec_ok(*connection, "DELETE FROM assets WHERE id = '" + asset + "'");
    }
    testing::exec_ok(*connection, "DELETE FROM sync_field_clock");
    testing::exec_ok(*connection, "DELETE FROM sync_pending");
  }
}

}  // namespace
}  // namespace quillory
