// Other projects' test files through the import pipeline, each with what it must give: the
// upright size, its position or none, or the plain reason it is refused.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/decode/image_reader.h"
#include "core/decode/resample.h"
#include "tests/core/import/import_pipeline_fixture.h"
#include "tests/support/real_fixtures.h"
#include "tests/support/scoped_env.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

struct Expected {
  const char* file;
  std::uint32_t width = 0;   // 0: refused, with `reason`
  std::uint32_t height = 0;
  const char* reason = "";
};

const Expected kCorpora[] = {
    // Its codestream's orientation holds; the Exif orientation beside it does not turn it again.
    {"jxl-oriented-brg.jxl", 606, 500},
    {"jxl-cmyk-layers.jxl", 512, 512},
    // Latitude 213.64: no place on Earth, so no position; the photo is kept.
    {"jpeg-buggy-panorama-gps.jpg", 500, 174},
    // Cut short: the rows it holds, grey below.
    {"jpeg-truncated.jpg", 290, 442},
    {"tiff-rgb32f.tiff", 32, 32},
    // Cut after 100,000 bytes, before its image data, with no preview left: refused, not black.
    {"dng-leica-m10-truncated.dng", 0, 0, "decode failed: the RAW file is cut short before its image data"},
    {"heif-uncompressed-rgb.heif", 0, 0, "decode failed: this kind of HEIF (uncompressed) is not supported"},
};

class CorporaImport : public testing::ImportPipelineTest {
 protected:
  std::string one(const std::string& sql) {
    const auto values = texts(sql);
    return values.empty() ? "" : values[0];
  }
};

TEST_F(CorporaImport, EachFileImportsUprightOrIsRefusedWithAPlainReason) {
  QUILLORY_NEEDS_CORPORA_FIXTURES();
  testing::ScopedEnv bridge;
  bridge.set("QUILLORY_RAWLINK_PATH", std::string(QUILLORY_BUILD_DIR) + "/libquillory_rawlink.so");
  for (const Expected& e : kCorpora) {
    SCOPED_TRACE(e.file);
    const ImportEvent event = run(testing::corpora_fixtures_dir() / e.file, std::string("corpora/") + e.file);
    if (e.width == 0) {
      const auto* failed = std::get_if<import_events::FileFailed>(&event);
      ASSERT_TRUE(failed) << "imported";
      EXPECT_EQ(failed->error, e.reason);
      continue;
    }
    const auto* imported = std::get_if<import_events::FileImported>(&event);
    ASSERT_TRUE(imported) << (std::holds_alternative<import_events::FileFailed>(event)
                                  ? std::get<import_events::FileFailed>(event).error
                                  : "not media");
    const std::string where = " FROM assets WHERE id = '" + imported->asset_id + "'";
    EXPECT_EQ(one("SELECT width || 'x' || height" + where), std::to_string(e.width) + "x" + std::to_string(e.height));
    EXPECT_EQ(one("SELECT coalesce(latitude, 'none') || ' ' || coalesce(longitude, 'none')" + where), "none none");
  }
}

// A RAW stub says it is too short to be one, not "Input/output error", which reads like a disk
// fault.
TEST_F(CorporaImport, ARawStubIsTooShortToBeARaw) {
  QUILLORY_NEEDS_CORPORA_FIXTURES();
  testing::ScopedEnv bridge;
  bridge.set("QUILLORY_RAWLINK_PATH", std::string(QUILLORY_BUILD_DIR) + "/libquillory_rawlink.so");
  std::vector<std::uint8_t> stub = testing::fixture_bytes(testing::corpora_fixtures_dir() / "dng-leica-m10-truncated.dng");
  stub.resize(128);
  const auto path = root().parent_path() / "stub.dng";
  testing::write_file(path, std::string_view(reinterpret_cast<const char*>(stub.data()), stub.size()));
  const ImportEvent event = run(path, "stub.dng");
  const auto* failed = std::get_if<import_events::FileFailed>(&event);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->error, "decode failed: unrecognized RAW: the file is too short to be a RAW (128 bytes)");
}

// Turned once: the thumbnail shows the conformance suite's upright reference.
TEST_F(CorporaImport, OrientedJpegXlThumbnailMatchesTheReference) {
  QUILLORY_NEEDS_CORPORA_FIXTURES();
  const ImportEvent event = run(testing::corpora_fixtures_dir() / "jxl-oriented-brg.jxl", "brg.jxl");
  const auto* imported = std::get_if<import_events::FileImported>(&event);
  ASSERT_TRUE(imported);
  EXPECT_EQ(one("SELECT coalesce(orientation, 'none') FROM assets WHERE id = '" + imported->asset_id + "'"), "none");
  const auto thumb = read_image(testing::fixture_bytes(root() / one("SELECT path FROM thumbs WHERE asset_id = '" + imported->asset_id + "'")));
  ASSERT_TRUE(thumb) << thumb.error().text();
  const auto reference = read_image(testing::fixture_bytes(testing::corpora_fixtures_dir() / "jxl-oriented-brg-ref.png"));
  ASSERT_TRUE(reference) << reference.error().text();
  const FittedSize upright = fit_within(606, 500, 512);
  ASSERT_EQ(thumb->width, upright.width);
  ASSERT_EQ(thumb->height, upright.height);
  const DecodedImage expected = resample(*reference, thumb->width, thumb->height, ResampleFilter::Lanczos3);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
    if (i % 4 != 3) total += static_cast<std::uint64_t>(std::abs(int{thumb->pixels[i]} - int{expected.pixels[i]}));
  }
  // A lossy WebP of the same picture differs by about 5 on average; mirrored, by about 50.
  EXPECT_LT(static_cast<double>(total) / static_cast<double>(expected.pixels.size() / 4 * 3), 10.0);
}

}  // namespace
}  // namespace quillory
