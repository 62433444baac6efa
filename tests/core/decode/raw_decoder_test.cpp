// The RAW decoder: embedded previews when they fit, development otherwise, X3F previews.
#include "core/decode/raw_decoder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/decode/decoder_registry.h"
#include "tests/support/dng_writer.h"
#include "tests/support/real_fixtures.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::DngPreview;
using testing::DngSpec;

const fs::path kBridge = fs::path(QUILLORY_BUILD_DIR) / kRawlinkFileName;
const fs::path kFakes = fs::path(QUILLORY_BUILD_DIR) / "tests/rawlink-fakes";

const RawlinkBridge& real_bridge() {
  static const RawlinkBridge bridge = RawlinkBridge::load({kBridge});
  return bridge;
}

// The developed size of a file, as the bridge reports it.
RawlinkDimensions developed_size(const std::vector<std::uint8_t>& file) {
  return real_bridge().dimensions(file).value();
}

TEST(RawDecoder, TakesTheSixteenRawExtensionsWithoutLookingAtTheBytes) {
  const RawDecoder decoder;
  const std::vector<std::uint8_t> jpeg = testing::encode_test_jpeg(8, 8);
  for (const char* name : {"IMG_0001.DNG", "a.cr2", "a.CR3", "b.nef", "c.arw", "d.raf", "e.orf",
                           "f.rw2", "g.raw", "h.pef", "i.srw", "j.sr2", "k.nrw", "l.x3f",
                           "m.3fr", "n.iiq"}) {
    EXPECT_EQ(decoder.probe(jpeg, name), SourceFormat::Raw) << name;
  }
  for (const char* name : {"photo.jpg", "scan.tif", "dng", "x.dng.txt"}) {
    EXPECT_EQ(decoder.probe({}, name), std::nullopt) << name;
  }
}

TEST(RawDecoder, RegistrySendsTiffStructuredRawFilesHereAndJpegsNamedRawElsewhere) {
  const DecoderList decoders = default_decoders();
  const std::vector<std::uint8_t> dng = testing::write_dng({});
  const MediaDecoder* chosen = choose_decoder(decoders, dng, "IMG_0001.DNG");
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->debug_name(), "RawDecoder");
  const std::vector<std::uint8_t> jpeg = testing::encode_test_jpeg(8, 8);
  EXPECT_EQ(choose_decoder(decoders, jpeg, "photo.cr2")->debug_name(), "JpegPngDecoder");
}

TEST(RawDecoder, PreviewUsesAnEmbeddedJpegOfTheRightProportionsWithTheDevelopedSize) {
  const auto file = testing::write_dng({.width = 600, .height = 400, .preview = DngPreview::Jpeg,
                                        .preview_width = 300, .preview_height = 200});
  const auto preview = raw_decode_preview_sized(real_bridge(), file, 256);
  ASSERT_TRUE(preview.has_value()) << preview.error().text();
  // Decoded at full size: at 4/8 the shorter edge (100) would fall below 256.
  EXPECT_EQ(preview->image.width, 300u);
  EXPECT_EQ(preview->image.height, 200u);
  const RawlinkDimensions developed = developed_size(file);
  EXPECT_EQ(preview->source_width, developed.width);
  EXPECT_EQ(preview->source_height, developed.height);
}

TEST(RawDecoder, PreviewDevelopsWhenTheEmbeddedPictureIsTooSmallMisshapenOrAbsent) {
  struct Case {
    const char* what;
    DngSpec spec;
    std::uint32_t max_edge;
  };
  const Case cases[] = {
      {"too small", {.width = 600, .height = 400, .preview = DngPreview::Jpeg,
                     .preview_width = 300, .preview_height = 200}, 512},
      {"16:9 preview of a 3:2 picture", {.width = 600, .height = 400,
                                          .preview = DngPreview::Jpeg, .preview_width = 320,
                                          .preview_height = 180}, 256},
      {"no preview", {.width = 600, .height = 400}, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file = testing::write_dng(c.spec);
    const auto preview = raw_decode_preview_sized(real_bridge(), file, c.max_edge);
    ASSERT_TRUE(preview.has_value()) << preview.error().text();
    const RawlinkDimensions developed = developed_size(file);
    EXPECT_EQ(preview->image.width, developed.width);
    EXPECT_EQ(preview->image.height, developed.height);
    EXPECT_EQ(preview->source_width, developed.width);
    EXPECT_EQ(preview->source_height, developed.height);
  }
}

TEST(RawDecoder, FullDecodeDevelopsAndReportsTheBridgesTextWhenNothingWorks) {
  const auto file = testing::write_dng({.width = 120, .height = 80});
  const auto image = raw_decode_full(real_bridge(), file);
  ASSERT_TRUE(image.has_value()) << image.error().text();
  EXPECT_EQ(image->pixels.size(), std::size_t{image->width} * image->height * 4);

  const std::vector<std::uint8_t> text = {'n', 'o', 't', ' ', 'r', 'a', 'w'};
  const auto failed = raw_decode_full(real_bridge(), text);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, DecodeError::Kind::Failed);
  EXPECT_EQ(failed.error().text().rfind("decode failed: unrecognized RAW: ", 0), 0u)
      << failed.error().text();
}

// Image data the bridge finds missing or damaged is never shown as a black picture: the
// camera's preview stands in, marked, or the file is refused with the bridge's plain reason.
TEST(RawDecoder, DamagedImageDataShowsThePreviewMarkedOrIsRefusedPlainly) {
  const auto stripped = testing::write_dng({.preview = DngPreview::Jpeg, .stripped = true});
  const auto preview = raw_decode_preview_sized(real_bridge(), stripped, 512);
  ASSERT_TRUE(preview) << preview.error().text();
  EXPECT_TRUE(preview->raw_data_damaged);
  EXPECT_EQ(preview->image.width, 48u);
  EXPECT_EQ(preview->image.height, 32u);
  const auto full = raw_decode_full(real_bridge(), stripped);
  ASSERT_TRUE(full) << full.error().text();
  EXPECT_EQ(full->width, 48u);

  const auto without_preview = raw_decode_preview_sized(real_bridge(), testing::write_dng({.stripped = true}), 512);
  ASSERT_FALSE(without_preview);
  EXPECT_EQ(without_preview.error().text(), "decode failed: the RAW file holds no image data");

  const auto sound = raw_decode_preview_sized(real_bridge(), testing::write_dng({.preview = DngPreview::Jpeg}), 512);
  ASSERT_TRUE(sound) << sound.error().text();
  EXPECT_FALSE(sound->raw_data_damaged);
  EXPECT_EQ(sound->image.width, 96u) << "developed, the preview being too small";
}

TEST(RawDecoder, AMissingBridgeShowsAsAnUnavailableDecoder) {
  const RawlinkBridge none = RawlinkBridge::load({"/nowhere/libquillory_rawlink.so"});
  const auto failed = raw_decode_full(none, testing::write_dng({}));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().text(),
            "decoder unavailable: RAW decoder component is missing: no loadable bridge at "
            "[/nowhere/libquillory_rawlink.so (not found)]");
}

fs::path fake(const std::string& name) { return kFakes / ("libfake_bridge_" + name + ".so"); }

void fake_preview(const fs::path& library, const std::vector<std::uint8_t>& jpeg) {
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr);
  auto set = reinterpret_cast<void (*)(const std::uint8_t*, std::uint64_t)>(
      dlsym(handle, "fake_bridge_set_preview"));
  set(jpeg.data(), jpeg.size());
}

TEST(RawDecoder, AVersionTwoBridgeCannotSizeSoPreviewsAlwaysDevelop) {
  // Both fakes hand out a 3:2 JPEG preview and develop to 2 x 1 pixels; version 3 reports
  // 3000 x 2000 as the developed size.
  const std::vector<std::uint8_t> jpeg = testing::encode_test_jpeg(300, 200);
  const RawlinkBridge v3 = RawlinkBridge::load({fake("v3")});
  const RawlinkBridge v2 = RawlinkBridge::load({fake("v2")});
  fake_preview(fake("v3"), jpeg);
  fake_preview(fake("v2"), jpeg);
  const std::vector<std::uint8_t> file = {1, 2, 3};

  const auto from_v3 = raw_decode_preview_sized(v3, file, 200);
  ASSERT_TRUE(from_v3.has_value());
  EXPECT_EQ(from_v3->image.width, 300u);
  EXPECT_EQ(from_v3->source_width, 3000u);
  EXPECT_EQ(from_v3->source_height, 2000u);

  const auto from_v2 = raw_decode_preview_sized(v2, file, 200);
  ASSERT_TRUE(from_v2.has_value());
  EXPECT_EQ(from_v2->image.width, 2u);
  EXPECT_EQ(from_v2->source_width, 2u);
  EXPECT_EQ(from_v2->source_height, 1u);
  fake_preview(fake("v3"), {});
  fake_preview(fake("v2"), {});
}

// An X3F file: "FOVb", sections, a directory, and its offset in the last four bytes.
class X3fWriter {
 public:
  X3fWriter() { bytes_ = {'F', 'O', 'V', 'b', 0, 0, 0, 0}; }
  void image_section(const std::vector<std::uint8_t>& data, std::uint32_t format = 18,
                     const char* type = "IMA2") {
    const auto offset = static_cast<std::uint32_t>(bytes_.size());
    append("SECi");
    put32(0);
    put32(0);
    put32(format);
    put32(0);
    put32(0);
    put32(0);
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    entries_.push_back({offset, static_cast<std::uint32_t>(28 + data.size()), type});
  }
  std::vector<std::uint8_t> finish(std::uint32_t claimed_entries = 0) {
    const auto directory = static_cast<std::uint32_t>(bytes_.size());
    append("SECd");
    put32(0);
    put32(claimed_entries != 0 ? claimed_entries : static_cast<std::uint32_t>(entries_.size()));
    for (const Entry& e : entries_) {
      put32(e.offset);
      put32(e.length);
      append(e.type);
    }
    put32(directory);
    return bytes_;
  }

 private:
  struct Entry {
    std::uint32_t offset;
    std::uint32_t length;
    std::string type;
  };
  void append(const std::string& text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  void put32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t> bytes_;
  std::vector<Entry> entries_;
};

TEST(RawDecoder, X3fDecodesItsLargestEmbeddedJpegWithoutTheBridge) {
  const std::vector<std::uint8_t> small = testing::encode_test_jpeg(40, 30);
  const std::vector<std::uint8_t> large = testing::encode_test_jpeg(320, 240);
  X3fWriter x3f;
  x3f.image_section(small);
  x3f.image_section(std::vector<std::uint8_t>(large.size() * 2, 0xFF), 3);  // not a JPEG format
  x3f.image_section(large, 18, "IMAG");
  x3f.image_section(std::vector<std::uint8_t>(large.size() * 2, 0), 18);  // no FF D8
  const std::vector<std::uint8_t> file = x3f.finish();

  const auto jpeg = x3f_embedded_jpeg(file);
  ASSERT_TRUE(jpeg.has_value());
  EXPECT_EQ(std::vector<std::uint8_t>(jpeg->begin(), jpeg->end()), large);

  // A directory that claims more entries than the file holds: the ones outside are skipped.
  X3fWriter short_directory;
  short_directory.image_section(small);
  const auto found = x3f_embedded_jpeg(short_directory.finish(3));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->size(), small.size());

  const RawlinkBridge none = RawlinkBridge::load({});
  const auto preview = raw_decode_preview_sized(none, file, 512);
  ASSERT_TRUE(preview.has_value()) << preview.error().text();
  EXPECT_EQ(preview->image.width, 320u);
  EXPECT_EQ(preview->source_width, 320u);
  EXPECT_EQ(preview->source_height, 240u);
}

TEST(RawDecoder, X3fWithoutAUsableJpegFails) {
  X3fWriter too_many;
  too_many.image_section(testing::encode_test_jpeg(16, 16));
  X3fWriter not_jpeg;
  not_jpeg.image_section(std::vector<std::uint8_t>(64, 0x11));
  const std::vector<std::vector<std::uint8_t>> files = {
      too_many.finish(65), not_jpeg.finish(), {'F', 'O', 'V', 'b', 0xFF, 0xFF, 0xFF, 0xFF}};
  const RawlinkBridge none = RawlinkBridge::load({});
  for (const auto& file : files) {
    EXPECT_EQ(x3f_embedded_jpeg(file), std::nullopt);
    const auto failed = raw_decode_full(none, file);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().text(), "decode failed: no extractable embedded preview in this x3f");
  }
}

// A CR3 of boxes only: its file type, a moov the RAW library would need, and the preview box.
std::vector<std::uint8_t> cr3_with_preview(const std::vector<std::uint8_t>& jpeg) {
  std::vector<std::uint8_t> out;
  const auto put32 = [&](std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto put = [&](std::string_view text) { out.insert(out.end(), text.begin(), text.end()); };
  put32(16), put("ftypcrx "), put32(1);
  put32(8), put("moov");
  const std::uint32_t prvw = 8 + 16 + static_cast<std::uint32_t>(jpeg.size());
  put32(8 + 16 + 8 + prvw), put("uuid");
  put("\xea\xf4\x2b\x5e\x1c\x98\x4b\x88\xb9\xfb\xb7\xdc\x40\x6e\x4d\x16");
  put32(0), put32(1);
  put32(prvw), put("PRVW"), put32(0), put32(0x00010000 | 48), put32((32u << 16) | 1);
  put32(static_cast<std::uint32_t>(jpeg.size()));
  out.insert(out.end(), jpeg.begin(), jpeg.end());
  return out;
}

TEST(RawDecoder, ACr3TheRawLibraryRefusesFallsBackToItsOwnPreview) {
  const std::vector<std::uint8_t> jpeg = testing::encode_test_jpeg(48, 32);
  const std::vector<std::uint8_t> file = cr3_with_preview(jpeg);
  const auto found = cr3_embedded_jpeg(file);
  ASSERT_TRUE(found);
  EXPECT_EQ(std::vector<std::uint8_t>(found->begin(), found->end()), jpeg);
  const auto preview = raw_decode_preview_sized(real_bridge(), file, 512);
  ASSERT_TRUE(preview) << preview.error().text();
  EXPECT_EQ(preview->image.width, 48u);
  EXPECT_EQ(preview->source_height, 32u);

  // A preview box whose length runs past the file, or a file of another kind, has none.
  std::vector<std::uint8_t> cut = file;
  cut.resize(cut.size() - 1);
  std::vector<std::uint8_t> other = file;
  other[8] = 'm';
  for (const auto& bytes : {cut, other}) {
    EXPECT_FALSE(cr3_embedded_jpeg(bytes));
    EXPECT_FALSE(raw_decode_full(real_bridge(), bytes));
  }
}

TEST(RawDecoder, TheRealPrunedCr3ShowsItsEmbeddedPreview) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  std::ifstream in(testing::real_fixtures_dir() / "raw-canon-r6-pruned.cr3", std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  const auto preview = raw_decode_preview_sized(real_bridge(), file, 512);
  ASSERT_TRUE(preview) << preview.error().text();
  EXPECT_EQ(preview->image.width, 1620u);
  EXPECT_EQ(preview->image.height, 1080u);
  // The picture's size is the camera's, which its EXIF records.
  EXPECT_EQ(preview->source_width, 3408u);
  EXPECT_EQ(preview->source_height, 2272u);
}

// A RAW file cut short still shows the camera's picture it holds whole, marked as damaged data:
// a CR3 cut inside its preview box keeps its thumbnail, a Sony ARW cut after its thumbnail keeps
// that.
TEST(RawDecoder, ACutRawFileShowsTheEmbeddedPictureItStillHolds) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  QUILLORY_NEEDS_CORPORA_FIXTURES();
  const auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), {}};
  };
  std::vector<std::uint8_t> cr3 = read(testing::real_fixtures_dir() / "raw-canon-r6-pruned.cr3");
  cr3.resize(std::size_t{128} << 10);
  const std::vector<std::uint8_t> arw = read(testing::corpora_fixtures_dir() / "arw-sony-zv-e10-truncated.arw");
  for (const auto& file : {cr3, arw}) {
    const auto preview = raw_decode_preview_sized(real_bridge(), file, 512);
    ASSERT_TRUE(preview) << preview.error().text();
    EXPECT_EQ(preview->image.width, 160u);
    EXPECT_EQ(preview->image.height, 120u);
    EXPECT_TRUE(preview->raw_data_damaged);
    const auto full = raw_decode_full(real_bridge(), file);
    ASSERT_TRUE(full) << full.error().text();
    EXPECT_EQ(full->width, 160u);
  }
  // Cut before any picture: the one reason of every cut file.
  cr3.resize(128);
  const auto stub = raw_decode_full(real_bridge(), cr3);
  ASSERT_FALSE(stub);
  EXPECT_EQ(stub.error().text(), "decode failed: unrecognized RAW: the file is too short to be a RAW (128 bytes)");
}

TEST(RawDecoder, RealRawSamplesDecodeOrFailWithAText) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  const fs::path dir = testing::real_fixtures_dir();
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("raw-", 0) != 0) continue;
    ++seen;
    SCOPED_TRACE(name);
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    const auto preview = raw_decode_preview_sized(real_bridge(), file, 512);
    if (preview) {
      EXPECT_EQ(preview->image.pixels.size(),
                std::size_t{preview->image.width} * preview->image.height * 4);
      EXPECT_GT(preview->source_width, 0u);
    } else {
      EXPECT_FALSE(preview.error().text().empty());
    }
  }
  EXPECT_GT(seen, 0) << "no RAW samples in " << dir;
}

}  // namespace
}  // namespace quillory
