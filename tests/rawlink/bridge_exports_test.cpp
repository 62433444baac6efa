// The bridge library through its six exports, as the program calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/rawlink/bridge_handle.h"
#include "tests/support/dng_writer.h"
#include "tests/support/real_fixtures.h"

namespace quillory::testing {
namespace {

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

TEST(RawlinkExports, ReportsInterfaceVersionThree) {
  EXPECT_EQ(BridgeHandle::get().abi_version(), 3u);
}

TEST(RawlinkExports, NullRequiredPointersAnswerMinusThreeAndLeaveTheBufferAlone) {
  const BridgeHandle& b = BridgeHandle::get();
  const std::vector<std::uint8_t> file = write_dng({});
  std::uint8_t* ptr = nullptr;
  std::uint64_t len = 0;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  char err[16];
  std::memset(err, 'x', sizeof err);
  const std::uint8_t* d = file.data();
  EXPECT_EQ(b.decode(nullptr, 0, &ptr, &len, &w, &h, err, sizeof err), -3);
  EXPECT_EQ(b.decode(d, file.size(), nullptr, &len, &w, &h, err, sizeof err), -3);
  EXPECT_EQ(b.decode(d, file.size(), &ptr, nullptr, &w, &h, err, sizeof err), -3);
  EXPECT_EQ(b.decode(d, file.size(), &ptr, &len, nullptr, &h, err, sizeof err), -3);
  EXPECT_EQ(b.decode(d, file.size(), &ptr, &len, &w, nullptr, err, sizeof err), -3);
  EXPECT_EQ(b.dimensions(nullptr, 0, &w, &h, err, sizeof err), -3);
  EXPECT_EQ(b.dimensions(d, file.size(), nullptr, &h, err, sizeof err), -3);
  EXPECT_EQ(b.dimensions(d, file.size(), &w, nullptr, err, sizeof err), -3);
  EXPECT_EQ(b.preview(nullptr, 0, &ptr, &len, err, sizeof err), -3);
  EXPECT_EQ(b.preview(d, file.size(), nullptr, &len, err, sizeof err), -3);
  EXPECT_EQ(b.preview(d, file.size(), &ptr, nullptr, err, sizeof err), -3);
  for (char c : err) EXPECT_EQ(c, 'x');
  EXPECT_EQ(ptr, nullptr);
  EXPECT_EQ(w, 0u);
}

TEST(RawlinkExports, FilesThatAreNoRawAreUnrecognisedByEveryExport) {
  const std::vector<std::vector<std::uint8_t>> inputs = {
      encode_test_jpeg(16, 16), {'h', 'e', 'l', 'l', 'o', '\n'}, {}};
  for (const auto& input : inputs) {
    // An empty file still needs a real pointer to get past the null check.
    const std::uint8_t one = 0;
    std::vector<std::uint8_t> file = input;
    const BridgeHandle& b = BridgeHandle::get();
    std::uint8_t* ptr = nullptr;
    std::uint64_t len = 0;
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    char err[512] = {};
    const std::uint8_t* data = file.empty() ? &one : file.data();
    EXPECT_EQ(b.decode(data, file.size(), &ptr, &len, &w, &h, err, sizeof err), -1);
    EXPECT_TRUE(starts_with(err, "unrecognized RAW: ")) << err;
    EXPECT_EQ(ptr, nullptr);
    std::memset(err, 0, sizeof err);
    EXPECT_EQ(b.dimensions(data, file.size(), &w, &h, err, sizeof err), -1);
    EXPECT_TRUE(starts_with(err, "unrecognized RAW: ")) << err;
    std::memset(err, 0, sizeof err);
    EXPECT_EQ(b.preview(data, file.size(), &ptr, &len, err, sizeof err), -1);
    EXPECT_TRUE(starts_with(err, "unrecognized RAW: ")) << err;
    EXPECT_EQ(w, 0u);
  }
}

TEST(RawlinkExports, ErrorBufferCapacityIsRespected) {
  const BridgeHandle& b = BridgeHandle::get();
  const std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'r', 'a', 'w'};
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  char err[8];
  std::memset(err, 'x', sizeof err);
  EXPECT_EQ(b.dimensions(text.data(), text.size(), &w, &h, err, 1), -1);
  EXPECT_EQ(err[0], '\0');
  EXPECT_EQ(err[1], 'x');
  std::memset(err, 'x', sizeof err);
  EXPECT_EQ(b.dimensions(text.data(), text.size(), &w, &h, err, 0), -1);
  EXPECT_EQ(b.dimensions(text.data(), text.size(), &w, &h, nullptr, 512), -1);
  EXPECT_EQ(err[0], 'x');
  EXPECT_EQ(b.dimensions(text.data(), text.size(), &w, &h, err, 5), -1);
  EXPECT_EQ(std::string(err), "unre");
}

TEST(RawlinkExports, DecodesAWrittenDngToRgbaOfTheReportedSize) {
  const std::vector<std::uint8_t> file = write_dng({.width = 96, .height = 64});
  const BridgeCall decoded = bridge_decode(file);
  ASSERT_EQ(decoded.status, 0) << decoded.error;
  EXPECT_EQ(decoded.bytes.size(), std::size_t{decoded.width} * decoded.height * 4);
  EXPECT_GT(decoded.width, decoded.height);
  for (std::size_t i = 3; i < decoded.bytes.size(); i += 4) ASSERT_EQ(decoded.bytes[i], 255);
  // Red rises to the right in the mosaic: the right edge of the middle row is redder.
  const std::size_t row = (decoded.height / 2) * std::size_t{decoded.width} * 4;
  const std::uint8_t left_red = decoded.bytes[row + 4 * 2];
  const std::uint8_t right_red = decoded.bytes[row + 4 * (decoded.width - 3)];
  EXPECT_GT(right_red, left_red);

  const BridgeCall size = bridge_dimensions(file);
  ASSERT_EQ(size.status, 0) << size.error;
  EXPECT_EQ(size.width, decoded.width);
  EXPECT_EQ(size.height, decoded.height);
}

TEST(RawlinkExports, OrientationIsLeftToTheCallerInDecodeAndDimensions) {
  const std::vector<std::uint8_t> file = write_dng({.width = 96, .height = 64, .orientation = 6});
  const BridgeCall decoded = bridge_decode(file);
  const BridgeCall size = bridge_dimensions(file);
  ASSERT_EQ(decoded.status, 0) << decoded.error;
  ASSERT_EQ(size.status, 0) << size.error;
  EXPECT_GT(decoded.width, decoded.height);
  EXPECT_EQ(size.width, decoded.width);
  EXPECT_EQ(size.height, decoded.height);
}

TEST(RawlinkExports, EmbeddedJpegPreviewIsHandedOutUnchanged) {
  const DngSpec spec{.preview = DngPreview::Jpeg, .preview_width = 64, .preview_height = 40};
  const BridgeCall preview = bridge_preview(write_dng(spec));
  ASSERT_EQ(preview.status, 0) << preview.error;
  EXPECT_EQ(preview.bytes, encode_test_jpeg(64, 40));
}

TEST(RawlinkExports, EmbeddedBitmapPreviewIsEncodedAsJpeg) {
  const DngSpec spec{.preview = DngPreview::Bitmap, .preview_width = 40, .preview_height = 24};
  const BridgeCall preview = bridge_preview(write_dng(spec));
  ASSERT_EQ(preview.status, 0) << preview.error;
  ASSERT_GE(preview.bytes.size(), 3u);
  EXPECT_EQ(preview.bytes[0], 0xFF);
  EXPECT_EQ(preview.bytes[1], 0xD8);
  EXPECT_EQ(preview.bytes[2], 0xFF);
}

TEST(RawlinkExports, FileWithoutPreviewFailsPreviewButStillDecodes) {
  const std::vector<std::uint8_t> file = write_dng({});
  const BridgeCall preview = bridge_preview(file);
  EXPECT_EQ(preview.status, -1);
  EXPECT_EQ(preview.error, "no embedded preview in this RAW");
  EXPECT_EQ(bridge_decode(file).status, 0);
}

TEST(RawlinkExports, InternalFailureIsCaughtAtTheBoundaryAndTheLibraryStaysUsable) {
  // A length no allocation can satisfy: copying the bytes fails before any of them is read.
  const BridgeHandle& b = BridgeHandle::get();
  const std::uint8_t byte = 0;
  std::uint8_t* ptr = nullptr;
  std::uint64_t len = 0;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  char err[512] = {};
  EXPECT_EQ(b.decode(&byte, std::uint64_t{1} << 60, &ptr, &len, &w, &h, err, sizeof err), -2);
  EXPECT_TRUE(starts_with(err, "panic in rawlink: ")) << err;
  EXPECT_EQ(ptr, nullptr);
  EXPECT_EQ(bridge_decode(write_dng({})).status, 0);
}

TEST(RawlinkExports, FreeBufferIgnoresNullAndEmpty) {
  const BridgeHandle& b = BridgeHandle::get();
  b.free_buffer(nullptr, 16);
  std::uint8_t stack_byte = 0;
  b.free_buffer(&stack_byte, 0);  // a zero length owns nothing, whatever the pointer
}

// A file whose image data is missing, cut short or corrupt is damaged data (-4), said plainly,
// where LibRaw would develop it to black or to noise; its preview stays to be had.
TEST(RawlinkExports, MissingOrDamagedImageDataIsDamagedData) {
  const std::vector<std::uint8_t> whole = write_dng({});
  // Without a preview, the 96 x 64 mosaic of 16-bit samples ends the file.
  const auto mosaic_at = whole.end() - 96 * 64 * 2;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
    std::int32_t status;
    const char* text;
  };
  const Case cases[] = {
      {"cut before its image data", {whole.begin(), mosaic_at}, -4,
       "the RAW file is cut short before its image data"},
      {"cut inside its image data", {whole.begin(), mosaic_at + 96 * 16 * 2}, -4,
       "the RAW file is cut short inside its image data"},
      {"sensor data stripped", write_dng({.preview = DngPreview::Jpeg, .stripped = true}), -4,
       "the RAW file holds no image data"},
      {"a 128-byte stub", {whole.begin(), whole.begin() + 128}, -4,
       "unrecognized RAW: the file is too short to be a RAW (128 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BridgeCall decoded = bridge_decode(c.file);
    EXPECT_EQ(decoded.status, c.status);
    EXPECT_EQ(decoded.error, c.text);
  }
  EXPECT_EQ(bridge_dimensions(cases[0].file).status, -4) << "not sized as if it had its data";
  EXPECT_EQ(bridge_preview(cases[2].file).status, 0) << "the preview of a stripped file";
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The real RAW samples, none of which holds image data LibRaw really decodes (their manifest
// says why): each says what it lacks, and never crashes.
TEST(RawlinkExports, RealRawSamplesSayWhatTheyLack) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  QUILLORY_NEEDS_CORPORA_FIXTURES();
  struct Case {
    std::filesystem::path file;
    std::int32_t status;
    const char* text;
  };
  const std::filesystem::path real = testing::real_fixtures_dir();
  const Case cases[] = {
      {real / "raw-canon-350d-meta.dng", -4, "the RAW file holds no image data"},
      {real / "raw-nikon-d70-meta.nef", -4, "the RAW image data is corrupt"},
      {real / "raw-fuji-s5pro-meta.raf", -4, "the RAW file is cut short inside its image data"},
      {real / "raw-panasonic-lx3-meta.rw2", -4, "the RAW file is cut short inside its image data"},
      {real / "raw-canon-r6-pruned.cr3", -1, "unrecognized RAW: Unsupported file format or not RAW file"},
      {real / "raw-sony-zve10-trunc.arw", -4, "unrecognized RAW: the file is too short to be a RAW (100000 bytes)"},
      {testing::corpora_fixtures_dir() / "dng-leica-m10-truncated.dng", -4,
       "the RAW file is cut short before its image data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    const std::vector<std::uint8_t> file = read_file(c.file);
    ASSERT_FALSE(file.empty());
    const BridgeCall decoded = bridge_decode(file);
    EXPECT_EQ(decoded.status, c.status);
    EXPECT_EQ(decoded.error, c.text);
    const BridgeCall size = bridge_dimensions(file);
    const BridgeCall preview = bridge_preview(file);
    for (const BridgeCall* call : {&size, &preview}) {
      EXPECT_TRUE(call->status == 0 || call->status == -1 || call->status == -4) << call->status;
      if (call->status != 0) {
        EXPECT_FALSE(call->error.empty());
      }
    }
    if (preview.status == 0) {
      ASSERT_GE(preview.bytes.size(), 2u);
      EXPECT_EQ(preview.bytes[0], 0xFF);
      EXPECT_EQ(preview.bytes[1], 0xD8);
    }
  }
}

// A file cut short says so, whatever its kind and wherever the cut, also where LibRaw finds no
// picture in what is left without reading past its end (a CR3 whose boxes run on past it).
TEST(RawlinkExports, EveryCutRawFileSaysItIsTooShort) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  QUILLORY_NEEDS_CORPORA_FIXTURES();
  const std::filesystem::path real = testing::real_fixtures_dir();
  std::vector<std::vector<std::uint8_t>> cuts;
  for (const char* name : {"raw-canon-350d-meta.dng", "raw-canon-r6-pruned.cr3", "raw-fuji-s5pro-meta.raf",
                           "raw-nikon-d70-meta.nef", "raw-panasonic-lx3-meta.rw2", "raw-sony-zve10-trunc.arw"}) {
    std::vector<std::uint8_t> file = read_file(real / name);
    cuts.emplace_back(file.begin(), file.begin() + 128);
  }
  cuts.push_back(read_file(testing::corpora_fixtures_dir() / "dng-leica-m10-truncated.dng"));
  cuts.back().resize(128);
  std::vector<std::uint8_t> cr3 = read_file(real / "raw-canon-r6-pruned.cr3");
  cr3.resize(std::size_t{128} << 10);
  cuts.push_back(cr3);
  for (const auto& cut : cuts) {
    const std::string expected =
        "unrecognized RAW: the file is too short to be a RAW (" + std::to_string(cut.size()) + " bytes)";
    for (const BridgeCall& call : {bridge_decode(cut), bridge_dimensions(cut), bridge_preview(cut)}) {
      EXPECT_EQ(call.status, -4);
      EXPECT_EQ(call.error, expected);
    }
  }
  // A whole file LibRaw does not know keeps LibRaw's own reason.
  const BridgeCall whole = bridge_decode(read_file(real / "raw-canon-r6-pruned.cr3"));
  EXPECT_EQ(whole.error, "unrecognized RAW: Unsupported file format or not RAW file");
}

}  // namespace
}  // namespace quillory::testing
