// Snapshot vectors, listing, publishing and the clean-up keep rule.
#include <gtest/gtest.h>

#include <fstream>

#include "core/library/catalog.h"
#include "core/sync/exchange/snapshot_files.h"
#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
// Milliseconds in a day: 24 * 60 * 60 * 1000. Ages in these tests are built from it and subtracted
// from kNow.
constexpr std::int64_t kDay = 86'400'000;
constexpr std::int64_t kNow = 1'700'000'000'000;

// The written text is compared byte for byte: two-space indent and devices in id order, although
// the vector is built with b before a.
TEST(SnapshotVector, WritesTheExactLayoutAndReadsStrictly) {
  const auto a = *Uuid::parse("11111111-2222-4333-8444-555555555555");
  const auto b = *Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8");
  const SnapshotVector vector{20, {{b, 7}, {a, 3}}};
  EXPECT_EQ(snapshot_vector_to_json(vector),
            "{\n  \"catalog_version\": 20,\n  \"devices\": {\n    \"11111111-2222-4333-8444-555555555555\": 3,\n"
            "    \"67e55044-10b1-426f-9247-bb680e5fe0c8\": 7\n  }\n}");
  // With no devices the object closes on the same line as `{}`, and a negative version is written
  // as it stands.
  EXPECT_EQ(snapshot_vector_to_json({-1, {}}), "{\n  \"catalog_version\": -1,\n  \"devices\": {}\n}");
  EXPECT_EQ(snapshot_vector_from_json(snapshot_vector_to_json(vector)).value(), vector);
  // The reader also takes a two-element array, the version first and the devices second.
  EXPECT_EQ(snapshot_vector_from_json("[20, {}]").value(), (SnapshotVector{20, {}}));
  // Key order does not matter, an unknown key is skipped, and a device id may come in braces and
  // upper case; it still equals b.
  EXPECT_EQ(snapshot_vector_from_json(R"({"devices": {"{67E55044-10B1-426F-9247-BB680E5FE0C8}": 7},
                                          "catalog_version": 20, "extra": 1})")
                .value(),
            (SnapshotVector{20, {{b, 7}}}));
  // Each text must be refused as a whole: a repeated key, missing devices, a version given as a
  // string, a version one above the largest signed 64-bit number, a device key that is no UUID, a
  // negative count, text after the end, and an array without its devices.
  for (const char* bad : {R"({"catalog_version": 20, "catalog_version": 20, "devices": {}})",
                          R"({"catalog_version": 20})", R"({"catalog_version": "20", "devices": {}})",
                          R"({"catalog_version": 9223372036854775808, "devices": {}})",
                          R"({"catalog_version": 20, "devices": {"nope": 1}})",
                          R"({"catalog_version": 20, "devices": {"11111111-2222-4333-8444-555555555555": -1}})",
                          R"([20, {}] x)", "[20]"}) {
    EXPECT_FALSE(snapshot_vector_from_json(bad)) << bad;
  }
}

class SnapshotFolder : public ::testing::Test {
 protected:
  // The snapshot folder and the source database must exist first, because the tests publish from
  // the one into the other. The temporary stream closes at the end of its statement, so the bytes
  // are on disk when SetUp returns.
  void SetUp() override {
    fs::create_directories(dir());
    std::ofstream(database_) << "db";
  }
  fs::path dir() const { return temp_ / ".quillory" / "sync" / "snapshots"; }
  // With a version it writes a whole snapshot, database and vector; with nullopt it publishes the
  // database file alone, which is how the tests make an orphan. A failed ASSERT here leaves only
  // this helper, not the calling test.
  void publish(const Hlc& hlc, std::optional<std::int64_t> version) {
    if (version) {
      ASSERT_TRUE(snapshot_vector_write(share_, dir(), hlc, database_, {*version, {}}));
    } else {
      ASSERT_TRUE(share_.publish(dir(), sort_key(hlc) + ".sqlite", "db"));
    }
  }

  // Must stay the first member: share_ and database_ take their paths from it when they are
  // initialised.
  testing::TempDir temp_;
  LocalShareFs share_{temp_ / ".quillory" / "sync"};
  Uuid me_ = Uuid::new_v4();
  fs::path database_ = temp_ / "local.sqlite";
};

TEST_F(SnapshotFolder, ListsPresentSnapshotsInClockOrder) {
  const Hlc later{kNow, 0, me_};
  // Five milliseconds earlier but with the higher counter 9, so the expected order shows that time
  // is compared before the counter. It is published second, so publishing order cannot produce the
  // result either.
  const Hlc earlier{kNow - 5, 9, Uuid::new_v4()};
  publish(later, 20);
  publish(earlier, 20);
  publish({kNow, 1, me_}, std::nullopt);  // a database alone is no snapshot
  // Two names that only resemble a snapshot: here the key lacks its first character, and below it
  // is upper-cased with an extra x. Neither may appear in the list.
  std::ofstream(dir() / (sort_key(later).substr(1) + ".vector.json")) << "{}";
  std::string upper = sort_key(later);
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::ofstream(dir() / (upper + "x.vector.json")) << "{}";
  EXPECT_EQ(snapshot_list(share_, dir()).value(), (std::vector<Hlc>{earlier, later}));
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(snapshot_list(share_, dir() / "missing").value().empty());

  std::ofstream(dir() / (sort_key({kNow, 5, me_}) + ".vector.json")) << "not json";
  const auto read = snapshot_list_with_vectors(share_, dir()).value();
  ASSERT_EQ(read.size(), 2u);  // the undecodable vector is left out
  EXPECT_EQ(read[1].first, later);
  // A snapshot is not overwritten: a second write with the same clock value ends in an "already
  // exists" error.
  EXPECT_EQ(snapshot_vector_write(share_, dir(), later, database_, {20, {}}).error().is_already_exists(), true);
  EXPECT_EQ(platform::read_file(dir() / (sort_key(later) + ".sqlite")).value(), "db");
}

// The file is stretched to one byte over the limit. The read then succeeds with nullopt instead of
// returning an error, so a caller has to check both layers.
TEST_F(SnapshotFolder, AnOversizedVectorIsNotRead) {
  const Hlc hlc{kNow, 0, me_};
  publish(hlc, 20);
  fs::resize_file(dir() / (sort_key(hlc) + ".vector.json"), kSnapshotVectorMaxBytes + 1);
  EXPECT_EQ(snapshot_vector_read(share_, dir(), hlc).value(), std::nullopt);
}

// Usable means the candidate has the catalogue version passed in, 20 here. In the last case ages
// 1, 2 and 3 ms are the three newest, 30 days is the oldest usable one within the limit, 31 days
// the youngest usable one beyond it, and 32 days is left to go.
TEST(SnapshotKeep, KeepsTheThreeNewestAndTheTwoUsableKeepers) {
  const auto device = Uuid::new_v4();
  // Builds a candidate that is the given number of milliseconds older than kNow. A nullopt version
  // stands for a snapshot whose version is not known.
  const auto aged = [&](std::int64_t age, std::optional<std::int64_t> version = 20) {
    return SnapshotCandidate{version, {static_cast<std::uint64_t>(kNow - age), 0, device}};
  };
  // Four young usable ones: the oldest is the young keeper.
  EXPECT_TRUE(snapshot_keep_select({aged(1), aged(2), aged(3), aged(4)}, 20, kNow).empty());
  // 40 days is the old keeper, 3 days the young one; 50 days goes.
  EXPECT_EQ(snapshot_keep_select({aged(50 * kDay), aged(kDay), aged(40 * kDay), aged(2 * kDay), aged(3 * kDay)}, 20,
                                 kNow),
            std::vector<Hlc>{aged(50 * kDay).hlc});
  // Another catalogue version: only the three newest stay.
  EXPECT_EQ(snapshot_keep_select({aged(1, 19), aged(2, 19), aged(3, 19), aged(4, 19), aged(5, std::nullopt)}, 20, kNow),
            (std::vector<Hlc>{aged(4).hlc, aged(5).hlc}));
  // Exactly 30 days is not older than 30 days.
  EXPECT_EQ(snapshot_keep_select({aged(1), aged(2), aged(3), aged(30 * kDay), aged(31 * kDay), aged(32 * kDay)}, 20,
                                 kNow),
            std::vector<Hlc>{aged(32 * kDay).hlc});
}

TEST_F(SnapshotFolder, CleanUpTouchesOnlyThisComputersFiles) {
  const Uuid other = Uuid::new_v4();
  // Ages 50, 100, 150, 200 and 250 days at version 19, while the clean-up runs for version 20. No
  // keeper applies, so the three newest stay and the 200 and 250 day ones go.
  for (int i = 1; i <= 5; ++i) publish({static_cast<std::uint64_t>(kNow - i * 50 * kDay), 0, me_}, 19);
  publish({kNow - 400 * kDay, 0, other}, 19);
  publish({kNow - kDay, 0, other}, std::nullopt);  // another computer's orphan stays
  publish({kNow - kDay, 0, me_}, std::nullopt);    // ours goes
  ASSERT_TRUE(share_.publish(dir(), sort_key({kNow, 0, me_}) + ".sqlite.tmp-x", "tmp"));
  // The 2 counts the removed snapshots; the orphaned database that goes as well is not part of it.
  EXPECT_EQ(snapshot_cleanup(share_, me_, 20, kNow, dir()).value(), 2u);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir())) left.push_back(entry.path().filename().string());
  // Three own snapshots of two files each, the other computer's 400-day-old snapshot with two, its
  // orphan, and the temporary file: ten names.
  EXPECT_EQ(left.size(), 3u * 2 + 2 + 1 + 1);
  EXPECT_FALSE(fs::exists(dir() / (sort_key({kNow - kDay, 0, me_}) + ".sqlite")));
  EXPECT_TRUE(fs::exists(dir() / (sort_key({kNow - kDay, 0, other}) + ".sqlite")));
}

TEST(CatalogVersion, IsTheHighestAppliedMigration) {
  testing::TempDir temp;
  auto pool = catalog_initialize(temp / "catalog.db").value();
  {
    auto connection = pool.acquire().value();
    // A lower bound, so adding a migration does not break the test.
    EXPECT_GE(store_catalog_version(*connection).value(), 20);
  }
  pool.close();
}

}  // namespace
}  // namespace quillory
