// Renditions for the viewer share one bound on the memory they hold: each waits until the guess
// of its peak fits, so that pages asking for many at once cannot take the machine's memory; and a
// rendition holds only what its picture needs.
#include <gtest/gtest.h>

#include <malloc.h>
#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <thread>

#include "core/actions/asset_decode.h"
#include "core/compute/task.h"
#include "core/decode/decoder_registry.h"
#include "tests/core/actions/action_fixture.h"
#include "tests/core/decode/image_header_fixtures.h"
#include "tests/support/claimed_tile_tiff.h"
#include "tests/support/heic_grid.h"
#include "tests/support/interlaced_png.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

void write(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// The picture as an RGB TIFF of one Deflate strip, as converters write one, or of Deflate tiles
// 256 wide and tile_height high.
void write_deflate_tiff(const std::filesystem::path& file, const DecodedImage& picture, std::uint32_t tile_height = 0) {
  TIFF* tif = TIFFOpen(file.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, picture.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, picture.height);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  if (tile_height != 0) {
    constexpr std::uint32_t kTileWidth = 256;
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, kTileWidth);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, tile_height);
    std::vector<std::uint8_t> tile(std::size_t{kTileWidth} * tile_height * 3);
    for (std::uint32_t ty = 0; ty < picture.height; ty += tile_height) {
      for (std::uint32_t tx = 0; tx < picture.width; tx += kTileWidth) {
        std::fill(tile.begin(), tile.end(), 0);
        for (std::uint32_t y = ty; y < std::min(picture.height, ty + tile_height); ++y) {
          for (std::uint32_t x = tx; x < std::min(picture.width, tx + kTileWidth); ++x) {
            std::memcpy(tile.data() + (std::size_t{y - ty} * kTileWidth + (x - tx)) * 3,
                        picture.pixels.data() + (std::size_t{y} * picture.width + x) * 4, 3);
          }
        }
        TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
      }
    }
    TIFFClose(tif);
    return;
  }
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, picture.height);
  std::vector<std::uint8_t> row(std::size_t{picture.width} * 3);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      std::memcpy(row.data() + x * 3, picture.pixels.data() + (std::size_t{y} * picture.width + x) * 4, 3);
    }
    TIFFWriteScanline(tif, row.data(), y, 0);
  }
  TIFFClose(tif);
}

// What this program allocates through operator new (every standard container, the decoders' rows,
// the resample's): the most it holds at once from the moment a peak is made, counting what was
// allocated before and freed since as less.
std::atomic<bool> counting{false};
std::atomic<std::int64_t> held_bytes{0};
std::atomic<std::int64_t> most_held{0};

class AllocationPeak {
 public:
  AllocationPeak() {
    held_bytes = 0;
    most_held = 0;
    counting = true;
  }
  ~AllocationPeak() { counting = false; }
  AllocationPeak(const AllocationPeak&) = delete;
  AllocationPeak& operator=(const AllocationPeak&) = delete;
  std::int64_t bytes() const { return most_held; }
};

void count(void* block, std::int64_t sign) {
  if (block == nullptr || !counting.load(std::memory_order_relaxed)) return;
  const std::int64_t now = held_bytes += sign * static_cast<std::int64_t>(malloc_usable_size(block));
  std::int64_t most = most_held.load(std::memory_order_relaxed);
  while (now > most && !most_held.compare_exchange_weak(most, now)) {
  }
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

// A rendition the page dropped while it waited for its turn is not made at all.
TEST(Rendition, OneNobodyWaitsForIsNotMadeWhenItsTurnComes) {
  testing::TempDir dir;
  const std::filesystem::path photo = dir / "photo.png";
  write(photo, testing::png_bytes(400, 300));
  Result<ByteBudget::Share, TaskFailure> all = block_on(rendition_budget().acquire(kRenditionBytesInFlight));
  ASSERT_TRUE(all);
  const auto unwanted = std::make_shared<std::atomic<bool>>(false);
  Task<Result<std::vector<std::uint8_t>, std::string>> made =
      spawn(asset_rendition(DecodeSource{dir.path(), photo, 1}, 200, unwanted));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  unwanted->store(true);
  all->clear();
  const auto answer = made.wait().value();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), kDecodeStoppedText);
}

// The guess goes by the size the header states, however small the file. An 11,500 x 11,500 PNG
// of some hundred KB that is not interlaced goes straight into the resample as it is decoded, so
// it counts the picture shown and the rows in the resample's reach: two fit the budget at once.
// Interlaced, it decodes whole before it is brought down, and counts that.
TEST(Rendition, TheMemoryGuessCountsWhatTheDecodeHolds) {
  testing::TempDir dir;
  const auto file_of = [&](const std::string& name, const testing::ByteList& bytes) {
    write(dir / name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return DecodeSource{dir.path(), dir / name, 1};
  };
  testing::ByteList interlaced_header = testing::png_header(11'500, 11'500);
  interlaced_header[28] = 1;  // Adam7
  const DecodeSource streamed = file_of("large.png", testing::png_header(11'500, 11'500));
  const DecodeSource turned{dir.path(), streamed.path, 6};
  const DecodeSource tiff = file_of("large.tif", testing::tiff_header(11'500, 11'500));
  const DecodeSource interlaced = file_of("interlaced.png", interlaced_header);
  const DecodeSource unknown = file_of("photo.heic", testing::ByteList(100, 7));
  const std::uint64_t shown = std::uint64_t{2560} * 2560 * 8;
  for (const DecodeSource& source : {streamed, turned, tiff}) {
    SCOPED_TRACE(source.path.filename().string() + " turned " + std::to_string(source.orientation));
    EXPECT_GT(rendition_memory_estimate(source, 2560), shown);
    EXPECT_LE(2 * rendition_memory_estimate(source, 2560), kRenditionBytesInFlight);
  }
  const std::uint64_t header_bytes = interlaced_header.size();
  const std::uint64_t decoded = std::uint64_t{11'500} * 11'500 * 8;
  EXPECT_EQ(rendition_memory_estimate(interlaced, 2560), header_bytes + decoded + shown);
  EXPECT_GT(rendition_memory_estimate(interlaced, 2560), kRenditionBytesInFlight) << "it waits until it is alone";
  EXPECT_EQ(rendition_memory_estimate(unknown, 2560), 100 + kUnknownRenditionBytes);
  // A phone's HEIC counts its picture as its boxes state it, not the file and a guess: a grid
  // whose one tile all 63 x 47 cells name is a small file of a 4032 x 3008 picture.
  testing::HeicGridShape grid;
  grid.columns = 63;
  grid.rows = 47;
  grid.one_tile = true;
  const testing::ByteList heic_bytes = testing::encode_heic_grid(grid);
  ASSERT_FALSE(heic_bytes.empty()) << "libheif has no HEVC encoder here; the set-up installs it";
  const DecodeSource heic = file_of("grid.heic", heic_bytes);
  const std::uint64_t heic_shown = std::uint64_t{2560} * 1909 * 8;
  EXPECT_EQ(rendition_memory_estimate(heic, 2560), heic_bytes.size() + std::uint64_t{4032} * 3008 * 12 + heic_shown);
}

// A rendition of a large picture that is cheap on disk, a 4,800 x 4,800 PNG or TIFF (92 MB as
// RGBA), at the edge of a small view: every byte allocated through operator new while it is made
// is counted. A PNG or single-strip TIFF at no moment holds more than 32 MiB, upright or turned;
// none holds more than its memory guess, neither a TIFF of tiles as tall as a run of rows that the
// resample keeps two of, nor one of tiles as tall as the picture, which decodes whole; nor does
// an interlaced PNG, decoded whole, hold a turned copy of its whole picture (1.25 times it).
TEST(Rendition, ALargePngOrTiffIsBroughtDownWithoutHoldingMoreThanItsGuess) {
  constexpr std::uint32_t kEdge = 4800;
  testing::TempDir dir;
  constexpr std::int64_t kWhole = std::int64_t{kEdge} * kEdge * 4;
  const struct {
    std::filesystem::path file;
    std::int64_t most;  // bytes held at most, besides the guess
  } cases[] = {{dir / "large.png", std::int64_t{32} << 20},
               {dir / "large.tif", std::int64_t{32} << 20},
               {dir / "tiles.tif", 2 * kWhole},
               {dir / "tall-tiles.tif", 2 * kWhole},
               {dir / "interlaced.png", kWhole * 5 / 4}};
  {
    const DecodedImage picture = testing::gradient(kEdge, kEdge);
    write(cases[0].file, png_encode_rgba(picture).value());
    write_deflate_tiff(cases[1].file, picture);
    write_deflate_tiff(cases[2].file, picture, 512);
    write_deflate_tiff(cases[3].file, picture, kEdge);
    ASSERT_TRUE(testing::write_interlaced_png(cases[4].file, picture.pixels.data(), kEdge, kEdge));
  }
  for (const auto& [file, most] : cases) {
    for (std::uint32_t orientation : {1u, 6u}) {
      SCOPED_TRACE(file.filename().string() + " turned " + std::to_string(orientation));
      const DecodeSource source{dir.path(), file, orientation};
      AllocationPeak peak;
      const auto webp = asset_rendition_blocking(source, 512);
      const std::int64_t held = peak.bytes();
      ASSERT_TRUE(webp) << webp.error();
      EXPECT_LT(held, most);
      EXPECT_LE(static_cast<std::uint64_t>(held), rendition_memory_estimate(source, 512));
      const auto shown = decode_image(*webp, "rendition.webp");
      ASSERT_TRUE(shown);
      EXPECT_EQ(shown->width, 512u);
      EXPECT_EQ(shown->height, 512u);
    }
  }
}

// A float RGBA TIFF in one Deflate tile as large as the picture, which decodes whole: beside the
// picture it holds a row of tiles and a tile of samples as stored, 16 bytes a pixel each, and its
// guess counts them. A 16 x 16 one whose tile claims 2^20 rows (64 MiB of samples, a few hundred
// bytes of file) is refused without a buffer of that size being made.
TEST(Rendition, AFloatTiffHoldsNoMoreThanItsGuessAndAClaimedTileIsNeverMade) {
  constexpr std::uint32_t kEdge = 1024;
  testing::TempDir dir;
  const std::filesystem::path floats = dir / "floats.tif";
  {
    TIFF* tif = TIFFOpen(floats.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kEdge);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kEdge);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, kEdge);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, kEdge);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    const std::uint16_t alpha[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, alpha);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    std::vector<float> tile(std::size_t{kEdge} * kEdge * 4, 0.5f);
    TIFFWriteTile(tif, tile.data(), 0, 0, 0, 0);
    TIFFClose(tif);
  }
  const std::filesystem::path claimed = dir / "claimed.tif";
  const std::vector<std::uint8_t> claimed_bytes = testing::one_tile_tiff_claiming(testing::kFloatGreyTile, 1u << 20);
  ASSERT_FALSE(claimed_bytes.empty());
  write(claimed, std::string_view(reinterpret_cast<const char*>(claimed_bytes.data()), claimed_bytes.size()));

  const DecodeSource source{dir.path(), floats, 1};
  {
    AllocationPeak peak;
    const auto webp = asset_rendition_blocking(source, 512);
    ASSERT_TRUE(webp) << webp.error();
    EXPECT_LE(static_cast<std::uint64_t>(peak.bytes()), rendition_memory_estimate(source, 512));
  }
  const DecodeSource refused{dir.path(), claimed, 1};
  AllocationPeak peak;
  const auto webp = asset_rendition_blocking(refused, 512);
  ASSERT_FALSE(webp);
  EXPECT_NE(webp.error().find("a TIFF tile of 16x1048576 is larger than its 16x16 picture needs"), std::string::npos)
      << webp.error();
  EXPECT_LT(peak.bytes(), std::int64_t{1} << 20);
}

}  // namespace
}  // namespace quillory

// The counting allocator of the peak above, for this test program.
void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  quillory::count(block, 1);
  return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
// The forms that answer null rather than throw (the PNG writer's buffer) come here too, so that
// every block is freed by the allocator that made it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* block = std::malloc(size == 0 ? 1 : size);
  quillory::count(block, 1);
  return block;
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return operator new(size, nothrow); }
void operator delete(void* block) noexcept {
  quillory::count(block, -1);
  std::free(block);
}
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { operator delete(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { operator delete(block); }
