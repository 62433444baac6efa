#include "core/library/device_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

class DeviceSettingsFile : public ::testing::Test {
 protected:
  fs::path file() const { return dir_ / "device_settings.json"; }
  void write(std::string_view text) { ASSERT_TRUE(platform::write_file_synced(file(), text)); }
  std::string read() const { return platform::read_file(file()).value_or("<missing>"); }

  TempDir dir_;
};

TEST_F(DeviceSettingsFile, NewLibraryHasNoFileUntilTheFirstSet) {
  auto settings = device_settings_load(dir_.path());
  EXPECT_EQ(settings->file(), file());
  EXPECT_EQ(device_setting_get(*settings, "network_root"), std::nullopt);
  EXPECT_FALSE(fs::exists(file()));
  ASSERT_TRUE(device_setting_set(*settings, "sync.synced_at_ms", Json(1734567890123)));
  EXPECT_EQ(read(), "{\n  \"sync.synced_at_ms\": 1734567890123\n}");
  EXPECT_FALSE(fs::exists(dir_ / "device_settings.json.tmp"));
  EXPECT_EQ(device_settings_load(dir_.path())->file(), file());
  EXPECT_EQ(device_setting_get(*device_settings_load(dir_.path()), "sync.synced_at_ms"), Json(1734567890123));
}

TEST_F(DeviceSettingsFile, MalformedFilesLoadEmptyAndAreLeftAlone) {
  // Nesting beyond the reader's bound counts as malformed too (a copy of it would exhaust the stack).
  const std::string deep = "{\"a\": " + std::string(80'000, '[') + std::string(80'000, ']') + "}";
  for (const std::string& text : {std::string("[1, 2]"), std::string(), std::string("{\"a\": 1} x"),
                                 std::string("not json"), std::string("\"text\""), std::string("{\"a\": 1"), deep}) {
    write(text);
    auto settings = device_settings_load(dir_.path());
    EXPECT_EQ(device_setting_get(*settings, "a"), std::nullopt) << text.substr(0, 20);
    EXPECT_EQ(read(), text) << text.substr(0, 20);  // loading writes nothing
  }
  // The next set replaces the file with an object holding only the new key.
  auto settings = device_settings_load(dir_.path());
  ASSERT_TRUE(device_setting_set(*settings, "b", Json(true)));
  EXPECT_EQ(read(), "{\n  \"b\": true\n}");
}

TEST_F(DeviceSettingsFile, KeepsUnknownKeysAndWritesInByteOrder) {
  write(" {\"network_root\": null, \"zz.unknown\": {\"y\": [1, {\"x\": 2}]}, \"a\": 1, \"a\": 2} \n");
  auto settings = device_settings_load(dir_.path());
  EXPECT_EQ(device_setting_get(*settings, "a"), Json(2));  // a repeated key keeps its last value
  ASSERT_TRUE(device_setting_set(*settings, "maintenance.last_integrity_ok", Json(true)));
  ASSERT_TRUE(device_setting_set(*settings, "faces_processing", Json::parse(R"({"done": 3, "total": 9})")));
  EXPECT_EQ(read(),
            "{\n"
            "  \"a\": 2,\n"
            "  \"faces_processing\": {\n    \"done\": 3,\n    \"total\": 9\n  },\n"
            "  \"maintenance.last_integrity_ok\": true,\n"
            "  \"network_root\": null,\n"
            "  \"zz.unknown\": {\n    \"y\": [\n      1,\n      {\n        \"x\": 2\n      }\n    ]\n  }\n"
            "}");
}

TEST_F(DeviceSettingsFile, SettingAnEqualValueStillRewritesTheFile) {
  auto settings = device_settings_load(dir_.path());
  ASSERT_TRUE(device_setting_set(*settings, "k", Json(1)));
  fs::remove(file());
  ASSERT_TRUE(device_setting_set(*settings, "k", Json(1)));
  EXPECT_EQ(read(), "{\n  \"k\": 1\n}");
}

TEST_F(DeviceSettingsFile, AFailedWriteKeepsTheOldValueAndFile) {
  auto settings = device_settings_load(dir_.path());
  ASSERT_TRUE(device_setting_set(*settings, "k", Json(1)));
  // A folder in the file's place cannot be renamed over.
  fs::remove(file());
  fs::create_directories(file() / "blocker");
  auto failed = device_setting_set(*settings, "k", Json(2));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, LibraryErrorKind::Io);
  EXPECT_EQ(failed.error().path, dir_ / "device_settings.json.tmp");
  EXPECT_EQ(device_setting_get(*settings, "k"), Json(1));
  EXPECT_FALSE(device_setting_set(*settings, "new", Json(3)));
  EXPECT_EQ(device_setting_get(*settings, "new"), std::nullopt);  // a new key is taken back out
  EXPECT_FALSE(fs::exists(dir_ / "device_settings.json.tmp"));
  EXPECT_TRUE(fs::is_directory(file() / "blocker"));
}

TEST_F(DeviceSettingsFile, ConcurrentWritersLeaveOneCompleteMap) {
  auto settings = device_settings_load(dir_.path());
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i) {
    writers.emplace_back([&settings, i] {
      for (int n = 0; n < 5; ++n) EXPECT_TRUE(device_setting_set(*settings, "key." + std::to_string(i), Json(n)));
    });
  }
  for (auto& writer : writers) writer.join();
  const auto on_disk = json_parse_strict(read()).value();
  ASSERT_EQ(on_disk.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(on_disk.at("key." + std::to_string(i)), Json(4));
}

TEST_F(DeviceSettingsFile, NetworkRootIsRecordedOnlyWhenItChanges) {
  auto settings = device_settings_load(dir_.path());
  network_root_record(*settings, "/mnt/photos", false);
  EXPECT_FALSE(fs::exists(file()));  // local and absent: nothing to write
  network_root_record(*settings, "/mnt/photos", true);
  EXPECT_EQ(read(), "{\n  \"network_root\": \"/mnt/photos\"\n}");
  network_root_record(*settings, "/home/me/photos", false);
  EXPECT_EQ(read(), "{\n  \"network_root\": null\n}");
  // A failed write is logged and does not stop the caller.
  fs::remove(file());
  fs::create_directories(file() / "blocker");
  network_root_record(*settings, "/mnt/photos", true);
  EXPECT_EQ(device_setting_get(*settings, "network_root"), Json(nullptr));
}

}  // namespace
}  // namespace quillory
