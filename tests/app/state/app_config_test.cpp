#include "app/state/app_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::TempDir;

AppConfig read_text(const TempDir& dir, const std::string& text) {
  const std::filesystem::path path = dir / "config.json";
  EXPECT_TRUE(platform::write_file_synced(path, text).has_value());
  return app_config_read(path);
}

TEST(AppConfig, ReadsDefaultsForMissingEmptyAndInvalidFiles) {
  TempDir dir;
  const AppConfig defaults;
  EXPECT_EQ(app_config_read(dir / "absent.json"), defaults);
  const char* giving_defaults[] = {
      "{}",
      R"({"library_root": "/photos", "theme_mode": "Dark"})",
      R"({"library_root": "/photos", "theme_mode": 1})",
      R"({"library_root": 5})",
      R"({"library_root": "/photos", "crash_reporting_opt_in": "yes"})",
      R"({"library_root": "/photos"} trailing)",
      R"({"library_root": "/photos", "library_root": "/other"})",
      R"({"library_root": "/photos",)",
      R"(["/photos"])",
  };
  for (const char* text : giving_defaults) EXPECT_EQ(read_text(dir, text), defaults) << text;
}

TEST(AppConfig, ReadsValuesAndIsLenientOnlyAboutThePerformanceModeAndTheModelServer) {
  TempDir dir;
  AppConfig config = read_text(dir, R"(  {"library_root": "/photos", "crash_reporting_opt_in": true,
      "crash_reporting_prompted": true, "theme_mode": "dark", "performance_mode": "full", "other": [1]}  )");
  EXPECT_EQ(config.library_root, std::filesystem::path("/photos"));
  EXPECT_TRUE(config.crash_reporting_opt_in);
  EXPECT_TRUE(config.crash_reporting_prompted);
  EXPECT_EQ(config.theme_mode, ThemeMode::Dark);
  EXPECT_EQ(config.performance_mode, PerformanceMode::Full);

  for (const char* mode : {R"("turbo")", "2", "null"}) {
    config = read_text(dir, std::string(R"({"library_root": "/photos", "performance_mode": )") + mode + "}");
    EXPECT_EQ(config.library_root, std::filesystem::path("/photos")) << mode;
    EXPECT_EQ(config.performance_mode, PerformanceMode::Auto) << mode;
  }
  EXPECT_EQ(read_text(dir, R"({"library_root": "/photos", "models_url": " http://mirror:8000 "})").models_url,
            "http://mirror:8000");
  // An address the downloads cannot use is dropped, and the rest of the file kept.
  for (const char* address : {R"("mirror:8000")", R"("http://me:pw@mirror")", "8000", "null"}) {
    config = read_text(dir, std::string(R"({"library_root": "/photos", "models_url": )") + address + "}");
    EXPECT_EQ(config.library_root, std::filesystem::path("/photos")) << address;
    EXPECT_EQ(config.models_url, std::nullopt) << address;
  }
  EXPECT_EQ(read_text(dir, R"({"library_root": null})").library_root, std::nullopt);
  EXPECT_EQ(read_text(dir, R"({"library_root": ""})").library_root, std::filesystem::path(""));
}

TEST(AppConfig, WritesTheIndentedFormInKeyOrderThroughATemporaryFile) {
  TempDir dir;
  const std::filesystem::path path = dir / "quillory" / "config.json";
  AppConfig config;
  config.library_root = "/home/me/Pictures \"2024\"";
  config.crash_reporting_prompted = true;
  config.theme_mode = ThemeMode::Light;
  config.performance_mode = PerformanceMode::Light;
  ASSERT_TRUE(app_config_write(config, path).has_value());
  EXPECT_EQ(*platform::read_file(path),
            "{\n"
            "  \"library_root\": \"/home/me/Pictures \\\"2024\\\"\",\n"
            "  \"crash_reporting_opt_in\": false,\n"
            "  \"crash_reporting_prompted\": true,\n"
            "  \"theme_mode\": \"light\",\n"
            "  \"performance_mode\": \"light\"\n"
            "}");
  EXPECT_FALSE(std::filesystem::exists(dir / "quillory" / "config.tmp"));
  EXPECT_EQ(app_config_read(path), config);

  config.library_root.reset();
  ASSERT_TRUE(app_config_write(config, path).has_value());
  EXPECT_EQ(platform::read_file(path)->find("library_root"), std::string::npos);
  EXPECT_EQ(platform::read_file(path)->find("models_url"), std::string::npos);
  EXPECT_EQ(app_config_read(path), config);

  config.models_url = "http://192.168.1.20:8000";
  ASSERT_TRUE(app_config_write(config, path).has_value());
  EXPECT_TRUE(platform::read_file(path)->ends_with(
      "  \"performance_mode\": \"light\",\n"
      "  \"models_url\": \"http://192.168.1.20:8000\"\n"
      "}"));
  EXPECT_EQ(app_config_read(path), config);
}

TEST(AppConfig, ARootThatIsNotUtf8IsNotWritten) {
  TempDir dir;
  const std::filesystem::path path = dir / "config.json";
  AppConfig config;
  config.library_root = "/photos/\xff";
  Status<IoError> written = app_config_write(config, path);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().text(), "path contains invalid UTF-8 characters");
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(AppConfig, LivesInTheQuilloryFolderOfThePerUserConfigFolder) {
  TempDir dir;
  const char* saved = getenv("XDG_CONFIG_HOME");
  const std::string previous = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  EXPECT_EQ(app_config_path(), dir / "quillory" / "config.json");
  if (saved) {
    setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace quillory
