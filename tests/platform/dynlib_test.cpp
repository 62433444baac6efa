#include "platform/dynlib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace quillory::platform {
namespace {

// Runs the test body in a folder and goes back afterwards.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

TEST(DynamicLibrary, ANameWithoutAFolderIsTheFileInTheCurrentFolderNotASystemLibrary) {
  // A file named like a system library, that is no library: loading it must fail, not load the
  // system's copy from the library path.
  testing::TempDir dir;
  std::ofstream(dir / "libz.so.1") << "not a shared library\n";
  InFolder here(dir.path());
  auto loaded = DynamicLibrary::open("libz.so.1");
  ASSERT_FALSE(loaded.has_value());
  EXPECT_NE(loaded.error().find("libz.so.1"), std::string::npos) << loaded.error();
}

TEST(DynamicLibrary, LoadsARelativeFileAndBindsItsSymbols) {
  const std::filesystem::path fakes = std::filesystem::path(QUILLORY_BUILD_DIR) / "tests/rawlink-fakes";
  if (!std::filesystem::exists(fakes / "libfake_bridge_v3.so")) {
    GTEST_SKIP() << "the fake bridges are built with the rawlink folder";
  }
  InFolder here(fakes);
  auto loaded = DynamicLibrary::open("libfake_bridge_v3.so");
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_TRUE(loaded->symbol("quillory_rawlink_abi_version").has_value());
  auto missing = loaded->symbol("no_such_export");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().find("no_such_export"), std::string::npos) << missing.error();
}

TEST(DynamicLibrary, ExecutablePathIsThisProgram) {
  auto exe = executable_path();
  ASSERT_TRUE(exe.has_value()) << exe.error();
  EXPECT_EQ(exe->filename(), "test_platform");
}

}  // namespace
}  // namespace quillory::platform
