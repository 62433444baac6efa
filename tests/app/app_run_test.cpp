// The shell's start tells the RAW bridge loader where the shell keeps the bridge.
#include "app/app_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/decode/rawlink_loader.h"
#include "tests/support/captured_log.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

const fs::path kFakes = fs::path(QUILLORY_BUILD_DIR) / "tests/rawlink-fakes";

fs::path fake(const std::string& name) { return kFakes / ("libfake_bridge_" + name + ".so"); }

// The process's bridge loads once, so each case runs in a fresh child process.
class RawlinkStartupDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(RawlinkStartupDeathTest, TheBridgeInTheResourceFolderComesBeforeTheVariable) {
  testing::TempDir resources;
  fs::create_directories(resources / "rawlink");
  fs::copy_file(fake("v3"), resources / "rawlink" / kRawlinkFileName);
  EXPECT_EXIT(
      {
        setenv(kRawlinkPathVariable, fake("v2").c_str(), 1);
        rawlink_startup_path_prepare(resources.path());
        std::exit(rawlink_process_bridge().check_abi() == 3u ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(RawlinkStartupDeathTest, WithoutAResourceFolderAWarningSaysSoAndTheOtherPlacesServe) {
  EXPECT_EXIT(
      {
        testing::CapturedLog& log = testing::CapturedLog::instance();
        setenv(kRawlinkPathVariable, fake("v2").c_str(), 1);
        rawlink_startup_path_prepare(make_unexpected(std::string("No such file or directory")));
        const bool warned =
            testing::CapturedLog::count(log.take(), "[raw] resource dir unavailable, bridge discovery falls back: "
                                                    "No such file or directory") == 1;
        std::exit(warned && rawlink_process_bridge().check_abi() == 2u ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillory
