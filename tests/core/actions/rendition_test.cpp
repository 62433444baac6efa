// Renditions for the viewer share one bound on the memory they hold: each waits until the guess
// of its peak fits, so that pages asking for many at once cannot take the machine's memory.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "core/actions/asset_decode.h"
#include "core/compute/task.h"
#include "core/decode/decoder_registry.h"
#include "tests/core/actions/action_fixture.h"
#include "tests/core/decode/image_header_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

void write(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

TEST(Rendition, WaitsWhileTheRenditionsBudgetIsSpentAndIsMadeOnceItFits) {
  testing::TempDir dir;
  const std::filesystem::path photo = dir / "photo.png";
  write(photo, testing::png_bytes(400, 300));
  Result<ByteBudget::Share, TaskFailure> all = block_on(rendition_budget().acquire(kRenditionBytesInFlight));
  ASSERT_TRUE(all);
  DecodeSource source{dir.path(), photo, 1};
  Task<Result<std::vector<std::uint8_t>, std::string>> made = spawn(asset_rendition(std::move(source), 200));
  // Far longer than this small picture takes to make.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(made.is_finished()) << "made while the budget was spent";
  all->clear();
  const auto webp = made.wait().value();
  ASSERT_TRUE(webp) << webp.error();
  const auto decoded = decode_image(*webp, "rendition.webp");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 200u);
  EXPECT_EQ(decoded->height, 150u);
}

// The guess goes by the size the header states, however small the file: an 11,500 x 11,500 PNG
// of some hundred KB decodes whole before it is brought down.
TEST(Rendition, TheMemoryGuessCountsTheWholeDecodeAndThePictureShown) {
  testing::TempDir dir;
  const auto file_of = [&](const std::string& name, const testing::ByteList& bytes) {
    write(dir / name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return DecodeSource{dir.path(), dir / name, 1};
  };
  const DecodeSource large = file_of("large.png", testing::png_header(11'500, 11'500));
  const DecodeSource unknown = file_of("photo.heic", testing::ByteList(100, 7));
  const std::uint64_t header_bytes = testing::png_header(11'500, 11'500).size();
  const std::uint64_t decoded = std::uint64_t{11'500} * 11'500 * 8;
  EXPECT_EQ(rendition_memory_estimate(large, 8192), header_bytes + decoded + std::uint64_t{8192} * 8192 * 8);
  EXPECT_EQ(rendition_memory_estimate(large, 2560), header_bytes + decoded + std::uint64_t{2560} * 2560 * 8);
  EXPECT_GT(rendition_memory_estimate(large, 2560), kRenditionBytesInFlight) << "it waits until it is alone";
  EXPECT_EQ(rendition_memory_estimate(unknown, 2560), 100 + kUnknownRenditionBytes);
}

}  // namespace
}  // namespace quillory
