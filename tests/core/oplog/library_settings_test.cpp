#include "core/library/library_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/library/catalog.h"
#include "core/library/library.h"
#include "core/oplog/oplog.h"
#include "core/oplog/store.h"
#include "tests/core/oplog/oplog_test_db.h"

namespace quillory {
namespace {

const Uuid kDevice = *Uuid::parse("67e55044-10b1-426f-9247-bb680e5fe0c8");

class LibrarySettingsCache : public testing::CatalogueFixture {
 protected:
  std::shared_ptr<LibrarySettings> load() {
    auto settings = library_settings_load(pool());
    EXPECT_TRUE(settings) << (settings ? "" : settings.error().message());
    return settings ? *settings : std::make_shared<LibrarySettings>(SettingsMap{});
  }
  Status<LibraryError> set(LibrarySettings& settings, const std::string& key, std::optional<Json> value) {
    return library_setting_set(pool(), settings, journal_, key, std::move(value));
  }
  std::uint64_t outbox_count() {
    auto c = connection();
    return store_outbox_stats(*c).value().count;
  }

  testing::FixedClock clock_{1'700'000'000'000};
  JournalClock journal_{clock_, kDevice};
};

TEST_F(LibrarySettingsCache, LoadSkipsRowsThatAreNotJson) {
  exec(R"(INSERT INTO library_settings (key, value_json) VALUES ('a', '{"x": [1, 2]}'), ('broken', '{nope'),
          ('faces_generation', '"0e1a2b3c4d5e4f608172839405a6b7c8"'))");
  auto settings = load();
  EXPECT_EQ(settings->get("a"), Json::parse(R"({"x": [1, 2]})"));
  EXPECT_EQ(settings->get("faces_generation"), Json("0e1a2b3c4d5e4f608172839405a6b7c8"));
  EXPECT_EQ(settings->get("broken"), std::nullopt);
  EXPECT_EQ(settings->get("never set"), std::nullopt);
}

TEST_F(LibrarySettingsCache, SetJournalsAppliesAndReadsBackAtOnce) {
  auto settings = load();
  ASSERT_TRUE(set(*settings, "grid.size", Json::parse(R"({"columns": 5, "dense": true})")));
  EXPECT_EQ(settings->get("grid.size"), Json::parse(R"({"columns": 5, "dense": true})"));
  EXPECT_EQ(text_of("SELECT value_json FROM library_settings WHERE key = 'grid.size'"), R"({"columns":5,"dense":true})");
  EXPECT_EQ(outbox_count(), 1u);
  auto line = op_from_json(text_of("SELECT op_json FROM sync_outbox")).value();
  EXPECT_EQ(line.entity, EntityKey(SettingKey{"grid.size"}));
  EXPECT_EQ(line.field, OpField::Setting);

  // The same value (keys in another order) journals nothing; so does removing an absent key.
  ASSERT_TRUE(set(*settings, "grid.size", Json::parse(R"({"dense": true, "columns": 5})")));
  ASSERT_TRUE(set(*settings, "absent", std::nullopt));
  ASSERT_TRUE(set(*settings, "absent", Json(nullptr)));
  EXPECT_EQ(outbox_count(), 1u);

  ASSERT_TRUE(set(*settings, "grid.size", std::nullopt));
  EXPECT_EQ(settings->get("grid.size"), std::nullopt);
  EXPECT_EQ(text_of("SELECT COUNT(*) FROM library_settings"), "0");
  EXPECT_EQ(outbox_count(), 2u);
  EXPECT_EQ(op_from_json(text_of("SELECT op_json FROM sync_outbox ORDER BY id DESC")).value().value, OpValue{});
}

TEST_F(LibrarySettingsCache, AFailedChangeLeavesTableOutboxAndCacheAlone) {
  auto settings = load();
  ASSERT_TRUE(set(*settings, "k", Json(1)));
  exec("CREATE TRIGGER refuse BEFORE UPDATE ON library_settings BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto failed = set(*settings, "k", Json(2));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, LibraryErrorKind::Database);
  EXPECT_EQ(settings->get("k"), Json(1));
  EXPECT_EQ(text_of("SELECT value_json FROM library_settings"), "1");
  EXPECT_EQ(outbox_count(), 1u);
}

TEST_F(LibrarySettingsCache, ReloadTakesOtherComputersChangesAndKeepsTheCacheOnFailure) {
  auto settings = load();
  ASSERT_TRUE(set(*settings, "mine", Json("x")));
  // What applying another computer's operations leaves in the table.
  exec(R"(INSERT INTO library_settings (key, value_json) VALUES ('theirs', '[1]'))");
  exec("DELETE FROM library_settings WHERE key = 'mine'");
  EXPECT_EQ(settings->get("theirs"), std::nullopt);
  ASSERT_TRUE(library_settings_reload(pool(), *settings));
  EXPECT_EQ(settings->get("theirs"), Json::parse("[1]"));
  EXPECT_EQ(settings->get("mine"), std::nullopt);

  exec("DROP TABLE library_settings");
  auto failed = library_settings_reload(pool(), *settings);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, LibraryErrorKind::Database);
  EXPECT_EQ(settings->get("theirs"), Json::parse("[1]"));
}

TEST_F(LibrarySettingsCache, TheLibraryHandleUsesItsClockAndDeviceId) {
  auto lock = catalog_lock_take(dir_ / "lock");
  ASSERT_TRUE(lock) << lock.error().message();
  auto clock = std::make_shared<testing::FixedClock>(1'800'000'000'000);
  Library library(dir_ / "root", false, pool(), Manifest{kLibrarySchemaVersion, Uuid::new_v4()},
                  DeviceIdentity{kDevice, "test"}, clock, std::move(*lock));
  library.library_settings = load();
  ASSERT_TRUE(library_setting_set(library, "k", Json(true)));
  EXPECT_EQ(library_setting_get(library, "k"), Json(true));
  EXPECT_EQ(op_from_json(text_of("SELECT op_json FROM sync_outbox")).value().hlc, (Hlc{1'800'000'000'000, 0, kDevice}));
  exec("UPDATE library_settings SET value_json = 'false'");
  ASSERT_TRUE(library_settings_reload(library));
  EXPECT_EQ(library_setting_get(library, "k"), Json(false));
}

}  // namespace
}  // namespace quillory
