// One file decodes to one answer, whatever ran before it in the process: LibRaw reads some of
// its buffers before writing them, so bytes that earlier work left in freed memory must not
// reach a decode, on the calling thread or on the decode pool's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "rawlink/decode_pool.h"
#include "rawlink/raw_paths.h"
#include "tests/support/dng_writer.h"
#include "tests/support/real_fixtures.h"

namespace quillory::rawlink {
namespace {

// Leaves `pattern` in the calling thread's freed heap memory, where a decode's next blocks are
// carved from. Freeing one very large block first raises the allocator's bar for blocks mapped
// on their own, so that even a raw image is then taken from the patterned heap.
void leave_pattern_in_freed_memory(std::uint8_t pattern) {
  constexpr std::size_t kLarge = std::size_t{30} << 20;
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  void* volatile large = std::malloc(kLarge);  // volatile: the pairs must not be optimised away
  ASSERT_NE(large, nullptr);
  std::memset(large, pattern, kLarge);
  std::free(large);
  std::vector<void*> blocks(28);
  for (void*& block : blocks) {
    block = std::malloc(kBlock);
    ASSERT_NE(block, nullptr);
    std::memset(block, pattern, kBlock);
  }
  for (void* block : blocks) std::free(block);
}

// What a decode answered, with the pixels reduced to a digest.
struct Answer {
  bool ok = false;
  std::string error;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t pixels = 0;

  bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& a) {
  if (!a.ok) return out << "failed: " << a.error;
  return out << a.width << "x" << a.height << " pixels " << a.pixels;
}

Answer answer_of(OwnedBuffer& block, std::uint32_t width, std::uint32_t height) {
  const std::string_view view(reinterpret_cast<const char*>(block.data()), block.size());
  return {.ok = true, .error = {}, .width = width, .height = height,
          .pixels = std::hash<std::string_view>{}(view)};
}

Answer develop(const std::vector<std::uint8_t>& file) {
  auto image = develop_raw(file.data(), file.size());
  if (!image) return {.ok = false, .error = image.error().text};
  return answer_of(image->pixels, image->width, image->height);
}

Answer preview(const std::vector<std::uint8_t>& file) {
  auto jpeg = extract_preview_jpeg(file.data(), file.size());
  if (!jpeg) return {.ok = false, .error = jpeg.error().text};
  return answer_of(*jpeg, 0, 0);
}

// Runs the decode after zeros, then other patterns, were left in freed memory, on this thread
// and on pool threads: every answer must be the first.
void expect_alike_whatever_freed_memory_holds(const std::function<Answer()>& decode) {
  DecodePool pool(2);
  leave_pattern_in_freed_memory(0x00);
  const Answer first = decode();
  leave_pattern_in_freed_memory(0xFF);
  EXPECT_EQ(decode(), first) << "on the calling thread";
  for (const std::uint8_t pattern : {0xFF, 0x5A}) {
    Answer on_pool;
    pool.run([&] {
      leave_pattern_in_freed_memory(pattern);
      on_pool = decode();
    });
    EXPECT_EQ(on_pool, first) << "on a pool thread, freed memory holding " << int{pattern};
  }
}

std::vector<std::uint8_t> read_fixture(const char* name) {
  std::ifstream in(testing::real_fixtures_dir() / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The Panasonic sample ends before its image data (its bit reader's page was read as the heap
// left it: a full decode or an I/O error); the DNG's image data is a stub (its raw image was
// left as the heap gave it: pixels of whatever ran before).
TEST(RepeatDecode, RealRawSamplesDevelopAlikeWhateverFreedMemoryHolds) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  for (const char* name : {"raw-panasonic-lx3-meta.rw2", "raw-canon-350d-meta.dng"}) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> file = read_fixture(name);
    ASSERT_FALSE(file.empty());
    expect_alike_whatever_freed_memory_holds([&] { return develop(file); });
  }
}

// LibRaw reads an embedded preview a little past the end of a cut file; the part past the end
// must not carry the process's memory out into a thumbnail.
TEST(RepeatDecode, APreviewCutShortByTheFilesEndIsTheSameWhateverFreedMemoryHolds) {
  const testing::DngSpec spec{.preview = testing::DngPreview::Jpeg, .preview_width = 64,
                              .preview_height = 40};
  std::vector<std::uint8_t> file = testing::write_dng(spec);
  file.resize(file.size() - 200);  // the preview comes last
  expect_alike_whatever_freed_memory_holds([&] { return preview(file); });
}

}  // namespace
}  // namespace quillory::rawlink
