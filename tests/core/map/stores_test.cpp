// The cache and pack databases: opening, the pack's checks, touching reads, eviction, status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "core/map/cache.h"
#include "core/map/pack.h"
#include "core/map/read_times.h"
#include "core/map/status.h"
#include "mlrt/model_store.h"
#include "tests/core/map/map_fixture.h"
#include "tests/support/captured_log.h"

namespace quillory {
namespace {

using testing::MapFixture;
using testing::bytes_of;
using testing::gzipped;
using testing::kDayMs;

TEST(MapStores, TheFirstOpeningCreatesTheCacheAndALaterOneKeepsItsRows) {
  MapFixture fixture;
  {
    auto stores = fixture.open();
    ASSERT_TRUE(map_cache_store(*stores, "planet/1/2/3", gzipped("tile")));
    auto connection = stores->cache().acquire().value();
    auto index = connection->prepare("SELECT name FROM sqlite_master WHERE type = 'index' AND name = 'resources_used_at'").value();
    EXPECT_TRUE(index.step().value());
  }
  auto again = fixture.open();
  EXPECT_EQ(MapFixture::cache_keys(*again), std::vector<std::string>{"planet/1/2/3"});
}

TEST(MapStores, ACacheThatCannotBeCreatedFailsWithAStorageText) {
  MapFixture fixture;
  std::filesystem::create_directories(fixture.dir / "blocked");
  { std::ofstream(fixture.dir / "blocked" / "file") << "x"; }
  fixture.paths.cache_db = fixture.dir / "blocked" / "file" / "map-cache.sqlite";
  auto opened = map_stores_open(fixture.paths, MapStoresOptions{"http://127.0.0.1:1", {}, kMapCacheCapacityBytes});
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().starts_with("map storage: ")) << opened.error();
}

TEST(MapStores, WithoutAHomeTheStoresLieInAFolderOfThisUsersOwn) {
  const std::filesystem::path& folder = map_private_folder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(map_private_folder(), folder) << "one folder for the whole run";
  EXPECT_EQ(folder.parent_path(), std::filesystem::temp_directory_path());
  EXPECT_NE(folder.filename(), "quillory") << "a name another user can take first";
  struct stat info {};
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, ::getuid());
  std::filesystem::remove_all(folder);

  MapPaths nowhere;
  auto refused = map_stores_open(nowhere, MapStoresOptions{"http://127.0.0.1:1", {}, kMapCacheCapacityBytes});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "map storage: no private folder for the map cache");
}

TEST(MapStores, OnlyADatabaseWithAResourcesTableIsInstalledAsThePack) {
  testing::CapturedLog& log = testing::CapturedLog::instance();
  MapFixture fixture;
  const std::filesystem::path pack = fixture.pack_file();
  auto stores = fixture.open();

  std::filesystem::create_directories(pack);  // a folder by the pack's name
  EXPECT_FALSE(fixture.open()->pack());
  std::filesystem::remove(pack);

  { std::ofstream(pack) << "not a database at all, just some text that is long enough"; }
  log.take();
  EXPECT_FALSE(map_pack_open(*stores, pack, file_sha256_hex(pack).value()));
  EXPECT_EQ(testing::CapturedLog::count(log.take(), "could not open the basemap pack path=" + pack.native()), 1u);
  std::filesystem::remove(pack);

  fixture.write_pack({}, false);
  EXPECT_FALSE(map_pack_open(*stores, pack, fixture.pack_digest()));
  EXPECT_FALSE(stores->pack());

  fixture.write_pack({});
  EXPECT_TRUE(map_pack_open(*stores, pack, fixture.pack_digest()));
  EXPECT_TRUE(stores->pack());
  EXPECT_TRUE(fixture.open()->pack()) << "an existing pack opens with the stores";
}

// A pack put in the folder by hand is used only when its bytes are the published ones; a pack
// that is not is never opened, whatever it holds.
TEST(MapStores, APackWithOtherBytesThanThePublishedOnesIsNotOpened) {
  testing::CapturedLog& log = testing::CapturedLog::instance();
  MapFixture fixture;
  fixture.write_pack({{"planet/0/0/0", "world"}});
  const std::string published = fixture.pack_digest();
  fixture.paths.pack.specs.at(0).sha256 = std::string(64, 'a');
  log.take();
  EXPECT_FALSE(fixture.open()->pack());
  const auto lines = log.take();
  ASSERT_EQ(testing::CapturedLog::count(lines, "could not open the basemap pack"), 1u);
  EXPECT_NE(lines.front().find("is not the published file"), std::string::npos) << lines.front();
  fixture.paths.pack.specs.at(0).sha256 = published;
  EXPECT_TRUE(fixture.open()->pack());
}

// What lookups read must be a stored table: a view named "resources" runs a query of its own at
// each lookup (an endless recursive one held a thread for ever), a virtual table runs a module,
// and a computed column is worked out at every read.
TEST(MapStores, APackWhoseResourcesAreNotAStoredTableIsNotOpened) {
  testing::CapturedLog& log = testing::CapturedLog::instance();
  const struct {
    std::vector<std::string> schema;
    std::string error;
  } cases[] = {
      {{"CREATE VIEW resources AS WITH RECURSIVE r(key, data) AS (SELECT 'a', x'00' UNION ALL SELECT key || 'a', data "
        "FROM r) SELECT key, data FROM r"},
       "resources is a view, not a table"},
      {{"CREATE VIRTUAL TABLE resources USING fts5(key, data)"}, "resources is a virtual, not a table"},
      {{"CREATE TABLE resources (key TEXT PRIMARY KEY, size INTEGER, data BLOB AS (zeroblob(size)))",
        "INSERT INTO resources (key, size) VALUES ('planet/0/0/0', 900000000)"},
       "resources has no stored column data"},
      {{"CREATE TABLE resources (name TEXT, data BLOB)"}, "resources has no stored column key"},
  };
  for (const auto& c : cases) {
    MapFixture fixture;
    fixture.write_pack_sql(c.schema);
    auto stores = fixture.open();
    log.take();
    EXPECT_FALSE(map_pack_open(*stores, fixture.pack_file(), fixture.pack_digest())) << c.error;
    EXPECT_FALSE(stores->pack()) << c.error;
    const auto lines = log.take();
    EXPECT_TRUE(lines.size() == 1 && lines.front().find("err=" + c.error) != std::string::npos) << c.error;
  }
}

// One resource larger than the pack allows is refused from its stored length, without reading
// it; a value that is not bytes likewise.
TEST(MapStores, APackResourcePastItsBoundOrNotBytesIsRefusedAsCorrupt) {
  MapFixture fixture;
  const std::string bound = std::to_string(kMapPackResourceMaxBytes);
  fixture.write_pack_sql({"CREATE TABLE resources (key TEXT PRIMARY KEY, data BLOB NOT NULL)",
                          "INSERT INTO resources VALUES ('largest', zeroblob(" + bound + "))",
                          "INSERT INTO resources VALUES ('too large', zeroblob(" + bound + " + 1))",
                          "INSERT INTO resources VALUES ('text', 'some text')"});
  auto stores = fixture.open();
  ASSERT_TRUE(stores->pack());
  EXPECT_EQ(map_pack_get(*stores, "largest").value()->size(), kMapPackResourceMaxBytes);
  const struct {
    std::string key, message;
  } refused[] = {
      {"too large", "map resource too large is corrupt: it holds " + std::to_string(kMapPackResourceMaxBytes + 1) +
                        " bytes, more than the " + bound + " a resource of the pack may hold"},
      {"text", "map resource text is corrupt: it is not stored as bytes"},
  };
  for (const auto& r : refused) {
    auto read = map_pack_get(*stores, r.key);
    ASSERT_FALSE(read) << r.key;
    EXPECT_EQ(read.error().message(), r.message);
  }
}

TEST(MapStores, PackReadsFindKeysAndMissNothingElse) {
  MapFixture fixture;
  auto stores = fixture.open();
  EXPECT_EQ(map_pack_get(*stores, "planet/0/0/0").value(), std::nullopt) << "no pack";
  fixture.write_pack({{"planet/0/0/0", "world"}});
  ASSERT_TRUE(map_pack_open(*stores, fixture.pack_file(), fixture.pack_digest()));
  EXPECT_EQ(map_pack_get(*stores, "planet/0/0/0").value(), gzipped("world"));
  EXPECT_EQ(map_pack_get(*stores, "planet/0/0/1").value(), std::nullopt);
}

TEST(MapStores, ATouchingReadReturnsAnOldCopyAndItsReadTimeIsWrittenWithTheNextBatch) {
  MapFixture fixture;
  auto stores = fixture.open();
  const std::int64_t now = map_now_ms();
  const std::int64_t old = now - 40 * kDayMs;
  MapFixture::cache_put(*stores, "fonts/a/0-255.pbf", gzipped("glyphs"), old, old);
  MapFixture::cache_put(*stores, "fonts/c/0-255.pbf", gzipped("more"), old, old);
  const auto copy = map_cache_touch_get(*stores, "fonts/a/0-255.pbf", now).value();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->data, gzipped("glyphs"));
  EXPECT_EQ(copy->stored_at, old);
  EXPECT_EQ(MapFixture::cache_times(*stores, "fonts/a/0-255.pbf"), std::make_pair(old, old)) << "no write per read";
  EXPECT_EQ(map_cache_touch_get(*stores, "fonts/b/0-255.pbf", now).value(), std::nullopt);
  ASSERT_TRUE(map_cache_touch_get(*stores, "fonts/a/0-255.pbf", now + 1).value());
  // A read once the first unwritten one is old enough writes them all, the latest per copy.
  ASSERT_TRUE(map_cache_touch_get(*stores, "fonts/c/0-255.pbf", now + kMapReadTimesWriteMs).value());
  EXPECT_EQ(MapFixture::cache_times(*stores, "fonts/a/0-255.pbf"), std::make_pair(old, now + 1));
  EXPECT_EQ(MapFixture::cache_times(*stores, "fonts/c/0-255.pbf"), std::make_pair(old, now + kMapReadTimesWriteMs));
}

TEST(MapReadTimes, AreDueOnceTheOldestIsOldOrTheClockWentBackOrManyWaitAndComeBackAfterAFailedWrite) {
  MapReadTimes times;
  EXPECT_FALSE(times.note("a", 1'000));
  EXPECT_FALSE(times.note("b", 1'000 + kMapReadTimesWriteMs - 1));
  EXPECT_FALSE(times.note("a", 2'000));
  EXPECT_TRUE(times.note("c", 1'000 + kMapReadTimesWriteMs));
  auto taken = times.take();
  std::sort(taken.begin(), taken.end());
  EXPECT_EQ(taken, (std::vector<MapReadTime>{{"a", 2'000}, {"b", 1'000 + kMapReadTimesWriteMs - 1},
                                             {"c", 1'000 + kMapReadTimesWriteMs}}));
  EXPECT_TRUE(times.take().empty());

  EXPECT_FALSE(times.note("a", 50'000));
  EXPECT_TRUE(times.note("b", 40'000)) << "a clock set back";

  times.take();
  for (std::size_t i = 1; i < kMapReadTimesMaxKeys; ++i) EXPECT_FALSE(times.note(std::to_string(i), 60'000));
  EXPECT_FALSE(times.note("1", 60'000)) << "a key read again adds nothing";
  EXPECT_TRUE(times.note("last", 60'000)) << "enough keys wait";

  times.take();
  EXPECT_FALSE(times.note("a", 90'000));
  times.restore({{"a", 80'000}, {"d", 85'000}});  // a write that failed: the later read of "a" stands
  EXPECT_TRUE(times.note("e", 80'000 + kMapReadTimesWriteMs));
  taken = times.take();
  std::sort(taken.begin(), taken.end());
  EXPECT_EQ(taken, (std::vector<MapReadTime>{{"a", 90'000}, {"d", 85'000}, {"e", 80'000 + kMapReadTimesWriteMs}}));
}

TEST(MapStores, StoringPastTheCapacityEvictsLeastRecentlyUsedThenByKey) {
  MapFixture fixture;
  auto stores = fixture.open(/*capacity=*/30);
  const std::vector<std::uint8_t> ten(10, 1);
  MapFixture::cache_put(*stores, "b", ten, 1, 100);
  MapFixture::cache_put(*stores, "a", ten, 1, 100);
  MapFixture::cache_put(*stores, "c", ten, 1, 50);
  // "c" is read, so it is now the most recently used: the store writes that read time before
  // it evicts.
  ASSERT_TRUE(map_cache_touch_get(*stores, "c", 200).value());
  ASSERT_TRUE(map_cache_store(*stores, "d", std::vector<std::uint8_t>(15, 2)));
  // 45 bytes against 30: "a" and then "b" go (same time, key order), "c" and "d" stay.
  EXPECT_EQ(MapFixture::cache_keys(*stores), (std::vector<std::string>{"c", "d"}));
  EXPECT_EQ(map_cache_total(*stores).value(), 25u);
}

TEST(MapStores, StatusReportsThePublishedPackSizeAndTheCacheInCompressedBytes) {
  MapFixture fixture;
  auto stores = fixture.open();
  MapStorageStatus status = map_storage_status_info(*stores, fixture.paths).value();
  EXPECT_EQ(json_write_compact(map_storage_status_json(status)),
            R"({"pack_installed":false,"pack_size_bytes":2412544,"cache_bytes":0,"cache_capacity_bytes":256000000})");
  fixture.write_pack({});
  ASSERT_TRUE(map_pack_open(*stores, fixture.pack_file(), fixture.pack_digest()));
  ASSERT_TRUE(map_cache_store(*stores, "k", std::vector<std::uint8_t>(1234, 0)));
  status = map_storage_status_info(*stores, fixture.paths).value();
  EXPECT_TRUE(status.pack_installed);
  EXPECT_EQ(status.pack_size_bytes, 2'412'544u);
  EXPECT_EQ(status.cache_bytes, 1234u);
  ASSERT_TRUE(map_cache_clear(*stores));
  EXPECT_EQ(map_storage_status_info(*stores, fixture.paths).value().cache_bytes, 0u);
}

TEST(MapGzip, ExpansionPastTheLimitAndTruncatedStreamsAreRefused) {
  const std::vector<std::uint8_t> big(100'000, 'x');
  const auto packed = gzip_compress_fast(big).value();
  EXPECT_EQ(gzip_decompress(packed, 100'000).value(), big);
  EXPECT_FALSE(gzip_decompress(packed, 99'999));
  EXPECT_FALSE(gzip_decompress(std::span(packed).first(packed.size() - 4), 100'000));
  EXPECT_FALSE(gzip_decompress(bytes_of("plain text"), 100'000));
  EXPECT_FALSE(gzip_decompress({}, 100'000));
}

}  // namespace
}  // namespace quillory
