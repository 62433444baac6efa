// Where a resource comes from: pack, cache and tile service in the order of its kind, with the
// service down, slow, refusing or sending something unusable.
#include <gtest/gtest.h>

#include <limits>

#include "core/map/cache.h"
#include "core/map/pack.h"
#include "core/map/resolver.h"
#include "tests/core/map/map_fixture.h"

namespace quillory {
namespace {

using testing::MapFixture;
using testing::TileAnswer;
using testing::gzipped;
using testing::kDayMs;
using testing::text_of;

MapResourcePath path_of(std::string_view text) { return map_resource_path_parse(text).value(); }

class MapResolver : public ::testing::Test {
 protected:
  std::string lookup_text(std::string_view path) {
    auto found = map_resource_lookup(*stores, path_of(path));
    return found ? text_of(*found) : "error: " + found.error().message();
  }
  std::size_t requests() const { return fixture.service.requests().size(); }
  void install_pack(const std::map<std::string, std::string>& resources) {
    fixture.write_pack(resources);
    ASSERT_TRUE(map_pack_open(*stores, fixture.pack_file(), fixture.pack_digest()));
  }

  MapFixture fixture;
  std::shared_ptr<MapStores> stores = fixture.open();
};

TEST_F(MapResolver, OfflineFirstServesThePackThenAFreshCacheCopyWithoutAskingTheService) {
  install_pack({{"planet/1/2/3", "from the pack"}});
  fixture.service.answer("/planet/v9/1/2/3", {200, "from the service"});
  EXPECT_EQ(lookup_text("planet/v9/1/2/3"), "from the pack");
  EXPECT_TRUE(MapFixture::cache_keys(*stores).empty());

  const std::int64_t old = map_now_ms() - 29 * kDayMs;
  MapFixture::cache_put(*stores, "planet/1/2/4", gzipped("cached"), old, old);
  EXPECT_EQ(lookup_text("planet/v9/1/2/4"), "cached");
  const std::vector<MapReadTime> read = stores->read_times().take();
  ASSERT_EQ(read.size(), 1u) << "the read marks it used";
  EXPECT_EQ(read[0].first, "planet/1/2/4");
  EXPECT_GT(read[0].second, old);
  EXPECT_EQ(requests(), 0u);
}

TEST_F(MapResolver, AStaleCopyIsReplacedWhenTheServiceAnswersAndServedWhenItDoesNot) {
  const std::int64_t old = map_now_ms() - 31 * kDayMs;
  MapFixture::cache_put(*stores, "planet/1/2/3", gzipped("old tile"), old, old);
  fixture.service.answer("/planet/v9/1/2/3", {200, "new tile"});
  EXPECT_EQ(lookup_text("planet/v9/1/2/3"), "new tile");
  const auto [stored_at, used_at] = MapFixture::cache_times(*stores, "planet/1/2/3");
  EXPECT_GT(stored_at, old);
  EXPECT_EQ(stored_at, used_at);
  ASSERT_EQ(requests(), 1u);
  EXPECT_EQ(fixture.service.requests()[0].header("accept-encoding"), "gzip");
  EXPECT_EQ(fixture.service.requests()[0].header("user-agent"), "Quillory/2026.12.0");

  auto offline = MapFixture{}.open(kMapCacheCapacityBytes,
                                   "http://127.0.0.1:" + std::to_string(testing::LoopbackHttpServer::refused_port()));
  MapFixture::cache_put(*offline, "planet/1/2/3", gzipped("old tile"), old, old);
  auto found = map_resource_lookup(*offline, path_of("planet/v9/1/2/3"));
  ASSERT_TRUE(found);
  EXPECT_EQ(text_of(*found), "old tile");
}

TEST_F(MapResolver, NetworkFirstPrefersTheServiceThenAnyCacheCopyThenThePack) {
  MapFixture::cache_put(*stores, "styles/dark", gzipped("cached style"), 1, 1);
  fixture.service.answer("/styles/dark", {200, "fresh style"});
  EXPECT_EQ(lookup_text("styles/dark"), "fresh style");
  EXPECT_GT(MapFixture::cache_times(*stores, "styles/dark").first, 1) << "the fresh copy is stored";

  fixture.service.answer("/styles/dark", {503, "busy"});
  EXPECT_EQ(lookup_text("styles/dark"), "fresh style");
  install_pack({{"planet", "packed description"}});
  EXPECT_EQ(lookup_text("planet"), "packed description");
  EXPECT_EQ(lookup_text("styles/positron"), "error: map resource styles/positron is not available offline");
}

TEST_F(MapResolver, ARefusalStartsNoOfflineWindowButAnUnreachableServiceDoes) {
  EXPECT_EQ(lookup_text("planet/v1/0/0/0"), "error: map resource planet/0/0/0 is not available offline");
  EXPECT_EQ(lookup_text("planet/v1/0/0/0"), "error: map resource planet/0/0/0 is not available offline");
  EXPECT_EQ(requests(), 2u) << "a 404 leaves the service online";

  MapFixture other;
  auto offline = other.open(kMapCacheCapacityBytes,
                            "http://127.0.0.1:" + std::to_string(testing::LoopbackHttpServer::refused_port()));
  const std::int64_t before = map_now_ms();
  EXPECT_FALSE(map_resolve(*offline, path_of("planet/v1/0/0/0")).has_value());
  EXPECT_GE(offline->offline_until(), before + kMapOfflineWindowMs);
  // Pointed at a live service now, the window still keeps every request back.
  auto window = other.open(kMapCacheCapacityBytes, other.service.base_url());
  window->offline_until_set(offline->offline_until());
  other.service.answer("/styles/dark", {200, "style"});
  EXPECT_FALSE(map_resource_lookup(*window, path_of("styles/dark")));
  EXPECT_TRUE(other.service.requests().empty());
}

TEST_F(MapResolver, ARedirectToAFileIsRefusedAndSaidSo) {
  fixture.service.redirect("/styles/dark", "file:///etc/passwd");
  fixture.service.redirect("/planet/v1/0/0/0", "file:///etc/hostname");
  EXPECT_EQ(lookup_text("styles/dark"),
            "error: map resource styles/dark is not available offline: the tile service redirected to "
            "file:///etc/passwd, which is refused: only http and https are followed");
  EXPECT_EQ(lookup_text("planet/v1/0/0/0"),
            "error: map resource planet/0/0/0 is not available offline: the tile service redirected to "
            "file:///etc/hostname, which is refused: only http and https are followed");
  EXPECT_EQ(stores->offline_until(), std::numeric_limits<std::int64_t>::min()) << "the service did answer";
  // A redirect to another http address is still followed.
  fixture.service.redirect("/styles/positron", fixture.service.base_url() + "/styles/moved");
  fixture.service.answer("/styles/moved", {200, "moved style"});
  EXPECT_EQ(lookup_text("styles/positron"), "moved style");
}

TEST_F(MapResolver, ASlowServiceIsGivenUpAtTheTimeLimitAndCountsAsOffline) {
  MapFixture slow;
  UpstreamLimits limits;
  limits.whole = std::chrono::milliseconds(300);
  auto stores_slow = slow.open(kMapCacheCapacityBytes, {}, limits);
  slow.service.answer("/styles/dark", {200, "late", false, std::chrono::milliseconds(5'000)});
  MapFixture::cache_put(*stores_slow, "styles/dark", gzipped("cached style"), 1, 1);
  auto found = map_resource_lookup(*stores_slow, path_of("styles/dark"));
  ASSERT_TRUE(found);
  EXPECT_EQ(text_of(*found), "cached style");
  EXPECT_GT(stores_slow->offline_until(), map_now_ms());
}

TEST_F(MapResolver, GzipAnswersAreStoredAsSentAndAFalseClaimIsServedAsCorrupt) {
  const std::vector<std::uint8_t> packed = gzipped("already packed");
  fixture.service.answer("/sprites/v1.json", {200, text_of(packed), true});
  EXPECT_EQ(lookup_text("sprites/v1.json"), "already packed");
  EXPECT_EQ(map_cache_touch_get(*stores, "sprites/v1.json", map_now_ms()).value()->data, packed);

  fixture.service.answer("/planet/v1/4/5/6", {200, "not gzip at all", true});
  const auto corrupt = map_resource_lookup(*stores, path_of("planet/v1/4/5/6"));
  ASSERT_FALSE(corrupt);
  EXPECT_EQ(corrupt.error().kind, MapError::Kind::Corrupt);
  EXPECT_TRUE(corrupt.error().message().starts_with("map resource planet/4/5/6 is corrupt: ")) << corrupt.error().message();
  EXPECT_EQ(corrupt.error().code(), "storage");
}

TEST_F(MapResolver, AResourceLargerThanTheCapacityIsServedButNotStoredAndOneOverTheLimitIsRefused) {
  MapFixture small;
  UpstreamLimits limits;
  limits.max_body_bytes = 1000;
  auto tight = small.open(/*capacity=*/20, {}, limits);
  small.service.answer("/planet/v1/1/1/1", {200, "a tile that does not fit in a cache of twenty bytes"});
  auto found = map_resource_lookup(*tight, path_of("planet/v1/1/1/1"));
  ASSERT_TRUE(found);
  EXPECT_EQ(text_of(*found), "a tile that does not fit in a cache of twenty bytes");
  EXPECT_TRUE(MapFixture::cache_keys(*tight).empty());

  small.service.answer("/planet/v1/1/1/2", {200, std::string(1001, 'x')});
  EXPECT_FALSE(map_resource_lookup(*tight, path_of("planet/v1/1/1/2")));
  EXPECT_LT(tight->offline_until(), 0) << "an oversized answer is no sign of being offline";
}

TEST_F(MapResolver, PathsReachTheServiceEncodedSoEscapesCannotClimbOutOfItsBase) {
  fixture.service.answer("/fonts/Noto%20Sans%20Regular/0-255.pbf", {200, "glyphs"});
  EXPECT_EQ(lookup_text("fonts/Noto Sans Regular/0-255.pbf"), "glyphs");
  (void)map_resource_lookup(*stores, path_of("%2e%2e/%2e%2e/secret"));
  EXPECT_EQ(fixture.service.requests().back().target, "/%252e%252e/%252e%252e/secret");
}

}  // namespace
}  // namespace quillory
