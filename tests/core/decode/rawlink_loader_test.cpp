// The loader against the real bridge and against fake bridges that report other interface
// versions, lack an export or fail in scripted ways.
#include "core/decode/rawlink_loader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/dng_writer.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

const fs::path kFakes = fs::path(QUILLORY_BUILD_DIR) / "tests/rawlink-fakes";
const fs::path kBridge = fs::path(QUILLORY_BUILD_DIR) / kRawlinkFileName;

fs::path fake(const std::string& name) { return kFakes / ("libfake_bridge_" + name + ".so"); }

// The fake's own controls, reached through the same loaded copy the loader uses.
template <class Fn>
Fn fake_control(const fs::path& library, const char* name) {
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  EXPECT_NE(handle, nullptr) << library;
  return reinterpret_cast<Fn>(dlsym(handle, name));
}

enum FakeMode { kOk = 0, kMalformed = 1, kEmptyError = 2, kLongError = 3, kRefuse = 4 };

void set_mode(const fs::path& library, FakeMode mode) {
  fake_control<void (*)(int)>(library, "fake_bridge_set_mode")(mode);
}

const std::vector<std::uint8_t> kSomeBytes = {1, 2, 3, 4};

TEST(RawlinkLoader, SearchListIsStartupPathThenVariableThenTheProgramsFolders) {
  const RawlinkSearch all{"/opt/q/Resources/rawlink/libquillory_rawlink.so",
                          "/custom/bridge.so", fs::path("/opt/q/bin/quillory")};
  EXPECT_EQ(rawlink_candidates(all),
            (std::vector<fs::path>{"/opt/q/Resources/rawlink/libquillory_rawlink.so",
                                   "/custom/bridge.so", "/opt/q/bin/libquillory_rawlink.so",
                                   "/opt/q/bin/../Resources/rawlink/libquillory_rawlink.so"}));
  EXPECT_EQ(rawlink_candidates({std::nullopt, "/custom/bridge.so", std::nullopt}),
            (std::vector<fs::path>{"/custom/bridge.so"}));
  EXPECT_TRUE(rawlink_candidates({}).empty());
}

TEST(RawlinkLoader, NothingLoadableNamesEverySearchedPlaceInEveryOperation) {
  const RawlinkBridge none = RawlinkBridge::load({"/nowhere/a.so", "/nowhere/b.so"});
  const std::string expected =
      "RAW decoder component is missing: no loadable bridge at [/nowhere/a.so (not found), "
      "/nowhere/b.so (not found)]";
  EXPECT_EQ(none.decode(kSomeBytes).error().text(), expected);
  EXPECT_EQ(none.preview(kSomeBytes).error().text(), expected);
  EXPECT_EQ(none.dimensions(kSomeBytes).error().text(), expected);
  EXPECT_EQ(none.set_thread_limit(2).error().text(), expected);
  EXPECT_EQ(none.decode(kSomeBytes).error().kind, RawlinkError::Kind::Missing);
  EXPECT_EQ(RawlinkBridge::load({}).decode(kSomeBytes).error().text(),
            "RAW decoder component is missing: no loadable bridge at []");
}

TEST(RawlinkLoader, AnUnloadableFileIsNotedWithTheLoadersTextAndTheSearchGoesOn) {
  testing::TempDir dir;
  const fs::path junk = dir / "libquillory_rawlink.so";
  std::ofstream(junk) << "not a library";
  const RawlinkBridge only_junk = RawlinkBridge::load({junk});
  const std::string text = only_junk.decode(kSomeBytes).error().text();
  EXPECT_EQ(text.rfind("RAW decoder component is missing: no loadable bridge at [" +
                           junk.string() + " (",
                       0),
            0u)
      << text;
  EXPECT_EQ(text.find("(not found)"), std::string::npos) << text;

  const RawlinkBridge next = RawlinkBridge::load({junk, fake("v3")});
  EXPECT_EQ(next.check_abi().value(), 3u);
}

TEST(RawlinkLoader, TheFirstLoadableCandidateWins) {
  EXPECT_EQ(RawlinkBridge::load({fake("v2"), fake("v3")}).check_abi().value(), 2u);
  EXPECT_EQ(RawlinkBridge::load({"/nowhere.so", fake("v3"), fake("v2")}).check_abi().value(), 3u);
}

TEST(RawlinkLoader, RelativeCandidateLoadsTheFileInTheCurrentFolder) {
  const fs::path previous = fs::current_path();
  fs::current_path(kFakes);
  const RawlinkBridge relative = RawlinkBridge::load({"libfake_bridge_v2.so"});
  fs::current_path(previous);
  EXPECT_EQ(relative.check_abi().value(), 2u);
}

TEST(RawlinkLoader, OtherInterfaceVersionStaysLoadedAndEveryOperationRefuses) {
  const RawlinkBridge v4 = RawlinkBridge::load({fake("v4")});
  const std::string expected = "RAW decoder component has ABI version 4, expected 3";
  EXPECT_EQ(v4.decode(kSomeBytes).error().text(), expected);
  EXPECT_EQ(v4.preview(kSomeBytes).error().text(), expected);
  EXPECT_EQ(v4.dimensions(kSomeBytes).error().text(), expected);
  EXPECT_EQ(v4.set_thread_limit(1).error().text(), expected);
  EXPECT_EQ(v4.decode(kSomeBytes).error().kind, RawlinkError::Kind::AbiMismatch);
}

TEST(RawlinkLoader, VersionTwoHasNoDimensionsButEverythingElse) {
  const RawlinkBridge v2 = RawlinkBridge::load({fake("v2")});
  set_mode(fake("v2"), kOk);
  const auto calls = fake_control<int (*)()>(fake("v2"), "fake_bridge_dimension_calls");
  const int before = calls();
  const auto size = v2.dimensions(kSomeBytes);
  ASSERT_FALSE(size.has_value());
  EXPECT_EQ(size.error().kind, RawlinkError::Kind::NoDimensions);
  EXPECT_EQ(size.error().text(), "RAW decoder component (ABI 2) cannot report the developed size");
  EXPECT_EQ(calls(), before);
  EXPECT_TRUE(v2.decode(kSomeBytes).has_value());
  EXPECT_TRUE(v2.preview(kSomeBytes).has_value());
  EXPECT_TRUE(v2.set_thread_limit(3).has_value());
  EXPECT_EQ(fake_control<std::uint32_t (*)()>(fake("v2"), "fake_bridge_threads")(), 3u);
}

TEST(RawlinkLoader, ResultsAreCopiedAndTheLibrarysBuffersHandedBackWithTheirLength) {
  const RawlinkBridge v3 = RawlinkBridge::load({fake("v3")});
  const auto freed = fake_control<int (*)()>(fake("v3"), "fake_bridge_freed");
  const auto freed_len = fake_control<std::uint64_t (*)()>(fake("v3"), "fake_bridge_freed_len");
  set_mode(fake("v3"), kOk);
  fake_control<void (*)(const std::uint8_t*, std::uint64_t)>(fake("v3"), "fake_bridge_set_preview")(
      nullptr, 0);

  const int before = freed();
  const auto image = v3.decode(kSomeBytes);
  ASSERT_TRUE(image.has_value()) << image.error().text();
  EXPECT_EQ(image->width, 2u);
  EXPECT_EQ(image->height, 1u);
  EXPECT_EQ(image->pixels, std::vector<std::uint8_t>(8, 200));
  EXPECT_EQ(freed(), before + 1);
  EXPECT_EQ(freed_len(), 8u);

  const auto jpeg = v3.preview(kSomeBytes);
  ASSERT_TRUE(jpeg.has_value());
  EXPECT_EQ(*jpeg, (std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xD9}));
  EXPECT_EQ(freed(), before + 2);
  EXPECT_EQ(freed_len(), 4u);

  const auto size = v3.dimensions(kSomeBytes);
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->width, 3000u);
  EXPECT_EQ(size->height, 2000u);

  // A pixel buffer shorter than width x height x 4 is still handed back before the refusal.
  set_mode(fake("v3"), kMalformed);
  EXPECT_EQ(v3.decode(kSomeBytes).error().text(), "bridge returned a malformed 4x4 buffer");
  EXPECT_EQ(freed(), before + 3);
  EXPECT_EQ(freed_len(), 8u);
  set_mode(fake("v3"), kOk);
}

TEST(RawlinkLoader, LibraryFailureTexts) {
  const RawlinkBridge v3 = RawlinkBridge::load({fake("v3")});
  set_mode(fake("v3"), kEmptyError);
  EXPECT_EQ(v3.decode(kSomeBytes).error().text(), "bridge error code -1");
  EXPECT_EQ(v3.preview(kSomeBytes).error().text(), "bridge error code -1");
  EXPECT_EQ(v3.dimensions(kSomeBytes).error().kind, RawlinkError::Kind::Failed);

  // 600 bytes arrive cut to 511 by the library, inside an e-acute: shown as U+FFFD.
  set_mode(fake("v3"), kLongError);
  EXPECT_EQ(v3.decode(kSomeBytes).error().text(), std::string(510, 'a') + "\xEF\xBF\xBD");
  set_mode(fake("v3"), kOk);
}

TEST(RawlinkLoader, ThreadLimitIsClampedAndARefusalNamesTheCountAsPassed) {
  const RawlinkBridge v3 = RawlinkBridge::load({fake("v3")});
  const auto threads = fake_control<std::uint32_t (*)()>(fake("v3"), "fake_bridge_threads");
  set_mode(fake("v3"), kOk);
  ASSERT_TRUE(v3.set_thread_limit(0).has_value());
  EXPECT_EQ(threads(), 1u);
  const std::size_t huge = std::size_t{1} << 40;
  ASSERT_TRUE(v3.set_thread_limit(huge).has_value());
  EXPECT_EQ(threads(), 4294967295u);
  set_mode(fake("v3"), kRefuse);
  EXPECT_EQ(v3.set_thread_limit(huge).error().text(),
            "the RAW bridge refused a pool of 1099511627776 threads (code -1)");
  set_mode(fake("v3"), kOk);
}

TEST(RawlinkLoader, AMissingExportIsReportedAsAMissingComponent) {
  const RawlinkBridge partial = RawlinkBridge::load({fake("no_decode")});
  const auto decoded = partial.decode(kSomeBytes);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error().kind, RawlinkError::Kind::Missing);
  EXPECT_EQ(decoded.error().text().rfind(
                "RAW decoder component is missing: bridge symbol lookup failed: ", 0),
            0u)
      << decoded.error().text();
  EXPECT_NE(decoded.error().text().find("quillory_rawlink_decode"), std::string::npos);
  EXPECT_TRUE(partial.preview(kSomeBytes).has_value());
}

TEST(RawlinkLoader, RealBridgeDevelopsAndSizesAWrittenDng) {
  const RawlinkBridge real = RawlinkBridge::load({kBridge});
  const std::vector<std::uint8_t> file = testing::write_dng(
      {.width = 120, .height = 80, .preview = testing::DngPreview::Jpeg});
  const auto image = real.decode(file);
  ASSERT_TRUE(image.has_value()) << image.error().text();
  const auto size = real.dimensions(file);
  ASSERT_TRUE(size.has_value()) << size.error().text();
  EXPECT_EQ(size->width, image->width);
  EXPECT_EQ(size->height, image->height);
  EXPECT_EQ(image->pixels.size(), std::size_t{image->width} * image->height * 4);
  const auto jpeg = real.preview(file);
  ASSERT_TRUE(jpeg.has_value()) << jpeg.error().text();
  EXPECT_EQ(*jpeg, testing::encode_test_jpeg(48, 32));
  EXPECT_EQ(real.decode(kSomeBytes).error().text().rfind("unrecognized RAW: ", 0), 0u);
}

// The process's own bridge loads once, so each case runs in a fresh child process.
class RawlinkProcessBridgeDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(RawlinkProcessBridgeDeathTest, StartupPathWinsOverTheVariableAndComesTooLateAfterUse) {
  EXPECT_EXIT(
      {
        setenv(kRawlinkPathVariable, fake("v2").c_str(), 1);
        rawlink_set_startup_path(fake("v3"));
        bool ok = rawlink_process_bridge().check_abi() == 3u;
        rawlink_set_startup_path(fake("v4"));  // after the first operation: no effect
        ok = ok && rawlink_process_bridge().check_abi() == 3u;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(RawlinkProcessBridgeDeathTest, VariableNamesTheLibraryAndTheThreadLimitReachesIt) {
  EXPECT_EXIT(
      {
        setenv(kRawlinkPathVariable, fake("v2").c_str(), 1);
        const bool limited = rawlink_set_thread_limit(6).has_value();
        const auto threads =
            fake_control<std::uint32_t (*)()>(fake("v2"), "fake_bridge_threads");
        const auto no_size = rawlink_dimensions(kSomeBytes);
        std::exit(limited && threads() == 6u && !no_size &&
                          no_size.error().kind == RawlinkError::Kind::NoDimensions
                      ? 0
                      : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(RawlinkProcessBridgeDeathTest, WithoutAnyBridgeTheThreadLimitReportsTheMissingComponent) {
  EXPECT_EXIT(
      {
        setenv(kRawlinkPathVariable, "/nowhere/libquillory_rawlink.so", 1);
        const auto limited = rawlink_set_thread_limit(2);
        const bool ok = !limited && limited.error().find(
                                        "RAW decoder component is missing: no loadable bridge at "
                                        "[/nowhere/libquillory_rawlink.so (not found), ") == 0;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillory
