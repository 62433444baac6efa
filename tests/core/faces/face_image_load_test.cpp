#include "core/faces/face_image.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace quillory::faces {
namespace {

// A 1.6 GB video among the pending assets is refused from its first bytes, not read whole first:
// in a child whose address space is bounded to 1 GiB, as a reading would fail there.
TEST(FaceImageLoad, AVideoIsRefusedWithoutBeingRead) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::TempDir dir;
  std::ofstream(dir / "clip.mov", std::ios::binary) << std::string("\0\0\0\x14" "ftypqt  ", 12);
  std::filesystem::resize_file(dir / "clip.mov", std::uintmax_t{1600} << 20);
  const auto load_bounded = [&] {
    const rlimit bound{std::uint64_t{1} << 30, std::uint64_t{1} << 30};
    if (::setrlimit(RLIMIT_AS, &bound) != 0) std::_Exit(2);
    const auto loaded = face_image_load(Uuid::new_v4(), dir.path(), (dir / "clip.mov").string());
    const bool refused = !loaded && loaded.error().kind == FaceError::Kind::Decode &&
                         loaded.error().display().find("video decoding is gated") != std::string::npos;
    std::_Exit(refused ? 0 : 1);
  };
  EXPECT_EXIT(load_bounded(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillory::faces
