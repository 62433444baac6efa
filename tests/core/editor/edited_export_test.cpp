#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>

#include "core/decode/decoder_registry.h"
#include "core/decode/orient.h"
#include "core/editor/edit_stack_apply.h"
#include "core/editor/export/edited_export.h"
#include "core/editor/export/image_encode.h"
#include "platform/files.h"
#include "tests/core/editor/test_images.h"
#include "tests/support/real_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

using testing::gradient;

void write_bytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

DecodedImage decode_file(const fs::path& path) {
  auto bytes = platform::read_file(path);
  EXPECT_TRUE(bytes) << path;
  auto image = decode_image(Bytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), path.native());
  EXPECT_TRUE(image) << path << ": " << (image ? "" : image.error().text());
  return image ? *image : DecodedImage{};
}

// Mean absolute difference of the colour bytes.
double colour_difference(const DecodedImage& a, const DecodedImage& b) {
  double sum = 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    if (i % 4 == 3) continue;
    sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    ++count;
  }
  return sum / double(count);
}

// JPEG at quality 92: the colours decode back within this mean difference per byte.
constexpr double kJpegTolerance = 4.0;

// A centre cut of at most 640 × 640, which keeps the encoding of large photos short.
EditStack brighten_and_cut_centre(std::uint32_t width, std::uint32_t height) {
  Adjust adjust;
  adjust.exposure = 0.4f;
  adjust.saturation = 0.2f;
  const std::uint32_t w = std::clamp(width / 2, 1u, 640u);
  const std::uint32_t h = std::clamp(height / 2, 1u, 640u);
  return {{CropRotate{(width - w) / 2, (height - h) / 2, w, h, 0}, adjust}};
}

TEST(EditedExport, OrientationTurnsThePictureBeforeTheStackRuns) {
  testing::TempDir dir;
  const fs::path source = dir / "original.png";
  write_bytes(source, *png_encode_rgba(gradient(40, 30)));
  // Orientation 6 makes a 30 × 40 picture, which the rectangle must fit.
  const EditStack stack{{CropRotate{0, 0, 30, 40, 0}}};
  ASSERT_TRUE(edited_export_render(stack, source.parent_path(), source, dir / "six.png", ExportFormat::png(), 6, nullptr));
  const DecodedImage six = decode_file(dir / "six.png");
  EXPECT_EQ(six.width, 30u);
  EXPECT_EQ(six.height, 40u);
  EXPECT_EQ(six.pixels, orient_image(gradient(40, 30), 6).pixels);
  for (std::uint32_t orientation : {0u, 9u}) {
    const fs::path out = dir / ("o" + std::to_string(orientation) + ".png");
    auto failed = edited_export_render(stack, source.parent_path(), source, out, ExportFormat::png(), orientation, nullptr);
    ASSERT_FALSE(failed);
    EXPECT_EQ(export_error_display(failed.error()), "render failed during export: crop rect lies outside the image bounds");
    ASSERT_TRUE(edited_export_render({}, source.parent_path(), source, out, ExportFormat::png(), orientation, nullptr));
    EXPECT_EQ(decode_file(out).pixels, gradient(40, 30).pixels);
  }
}

TEST(EditedExport, BackgroundRemovalIsTransparentInPngAndKeepsColoursInJpeg) {
  testing::TempDir dir;
  const fs::path source = dir / "original.png";
  write_bytes(source, *png_encode_rgba(gradient(64, 48)));
  const SubjectMask none{1, 1, {0}};
  const EditStack stack{{BackgroundRemoval{}}};
  ASSERT_TRUE(edited_export_render(stack, source.parent_path(), source, dir / "cut.png", ExportFormat::png(), 1, &none));
  const DecodedImage png = decode_file(dir / "cut.png");
  for (std::size_t i = 3; i < png.pixels.size(); i += 4) ASSERT_EQ(png.pixels[i], 0);
  ASSERT_TRUE(edited_export_render(stack, source.parent_path(), source, dir / "cut.jpg", ExportFormat::jpeg(92), 1, &none));
  const DecodedImage jpeg = decode_file(dir / "cut.jpg");
  EXPECT_LE(colour_difference(jpeg, gradient(64, 48)), kJpegTolerance);
  EXPECT_EQ(jpeg.pixels[3], 255);
}

TEST(EditedExport, FailuresAreValuesWithTheirTexts) {
  testing::TempDir dir;
  const fs::path source = dir / "original.png";
  write_bytes(source, *png_encode_rgba(gradient(8, 8)));
  write_bytes(dir / "noise.png", "not a picture at all");
  const auto display = [&](const fs::path& from, const fs::path& to, ExportFormat format) {
    auto done = edited_export_render({}, from.parent_path(), from, to, format, 1, nullptr);
    return done ? std::string("success") : export_error_display(done.error());
  };
  EXPECT_TRUE(display(dir / "missing.jpg", dir / "a.jpg", ExportFormat::jpeg(92)).starts_with("io error during export: "));
  EXPECT_TRUE(display(dir / "noise.png", dir / "a.jpg", ExportFormat::jpeg(92)).starts_with("decode failed for source: "));
  EXPECT_EQ(display(source, dir / "a.heic", ExportFormat::heic()),
            "export format not supported in this build: HEIC export needs the libheif build (D-009 / D-V15)");
  EXPECT_TRUE(display(source, dir / "no-folder" / "a.png", ExportFormat::png()).starts_with("io error during export: "));
  DecodedImage wide;
  wide.width = 65536;
  wide.height = 1;
  wide.pixels.assign(65536 * 4, 7);
  ASSERT_FALSE(jpeg_encode_rgb(wide, 90));
}

TEST(EditedExport, ACancelledRenderWritesNothing) {
  testing::TempDir dir;
  const fs::path source = dir / "original.png";
  write_bytes(source, *png_encode_rgba(gradient(8, 8)));
  const std::atomic<bool> stop{true};
  auto done = edited_export_render({{Adjust{0.5f}}}, source.parent_path(), source, dir / "a.jpg", ExportFormat::jpeg(92), 1, nullptr, &stop);
  ASSERT_FALSE(done);
  EXPECT_EQ(export_error_display(done.error()), "render failed during export: the render was cancelled");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(EditedExport, QualityIsNormalised) {
  EXPECT_EQ(jpeg_effective_quality(0), 90);
  EXPECT_EQ(jpeg_effective_quality(1), 1);
  EXPECT_EQ(jpeg_effective_quality(92), 92);
  EXPECT_EQ(jpeg_effective_quality(100), 100);
  EXPECT_EQ(jpeg_effective_quality(255), 100);
  const DecodedImage image = gradient(32, 32);
  EXPECT_EQ(*jpeg_encode_rgb(image, jpeg_effective_quality(0)), *jpeg_encode_rgb(image, 90));
  EXPECT_NE(*jpeg_encode_rgb(image, 90), *jpeg_encode_rgb(image, 100));
}

std::vector<fs::path> files_in(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Success means every byte reached the file: a write cut short is an error and leaves neither the
// destination nor a temporary file behind.
TEST(EditedExport, AFailedWriteLeavesNothingUnderTheName) {
  testing::TempDir dir;
  const fs::path source = dir / "original.png";
  write_bytes(source, *png_encode_rgba(gradient(300, 200)));
  const auto before = files_in(dir.path());
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit tight = saved;
  tight.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  auto done = edited_export_render({}, source.parent_path(), source, dir / "out.png", ExportFormat::png(), 1, nullptr);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().kind, ExportError::Kind::Io);
  EXPECT_EQ(files_in(dir.path()), before);
}

TEST(EditedExport, AnExistingDestinationIsNeverReplaced) {
  testing::TempDir dir;
  const fs::path source = dir / "original.png";
  write_bytes(source, *png_encode_rgba(gradient(8, 8)));
  write_bytes(dir / "taken.png", "keep me");
  auto done = edited_export_render({}, source.parent_path(), source, dir / "taken.png", ExportFormat::png(), 1, nullptr);
  ASSERT_FALSE(done);
  EXPECT_TRUE(done.error().io.is_already_exists());
  EXPECT_EQ(*platform::read_file(dir / "taken.png"), "keep me");
  EXPECT_EQ(files_in(dir.path()).size(), 2u);
}

// Every photo of the real files that the decoders take (the decoders' own tests say which those
// are), through the whole render, in both formats.
TEST(EditedExport, EveryRealPhotoRendersToItsSizeAndDecodesBack) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  const fs::path real = testing::real_fixtures_dir();
  testing::TempDir dir;
  int rendered = 0;
  for (const fs::path& file : files_in(real)) {
    const std::string name = file.filename().string();
    if (name.starts_with("broken-") || name.starts_with("fuzz-")) continue;
    auto bytes = platform::read_file(file);
    ASSERT_TRUE(bytes) << name;
    auto decoded = decode_image(Bytes(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), file.native());
    if (!decoded) continue;
    SCOPED_TRACE(name);
    // Orientation 8 turns the picture a quarter, so the rectangle is cut from the turned frame.
    const DecodedImage turned = orient_image(std::move(*decoded), 8);
    const EditStack stack = brighten_and_cut_centre(turned.width, turned.height);
    const DecodedImage expected = *edit_stack_apply(stack, turned, nullptr);
    ASSERT_TRUE(edited_export_render(stack, file.parent_path(), file, dir / (name + ".png"), ExportFormat::png(), 8, nullptr));
    const DecodedImage png = decode_file(dir / (name + ".png"));
    EXPECT_EQ(png.width, std::clamp(turned.width / 2, 1u, 640u));
    EXPECT_EQ(png.height, std::clamp(turned.height / 2, 1u, 640u));
    EXPECT_EQ(png.pixels, expected.pixels);
    ASSERT_TRUE(edited_export_render(stack, file.parent_path(), file, dir / (name + ".jpg"), ExportFormat::jpeg(92), 8, nullptr));
    const DecodedImage jpeg = decode_file(dir / (name + ".jpg"));
    ASSERT_EQ(jpeg.width, expected.width);
    ASSERT_EQ(jpeg.height, expected.height);
    EXPECT_LE(colour_difference(jpeg, expected), kJpegTolerance);
    ++rendered;
  }
  EXPECT_GE(rendered, 20);
}

TEST(EditedCopyPath, NamesTheFirstFreeCopyBesideTheOriginal) {
  testing::TempDir dir;
  EXPECT_EQ(edited_copy_path(dir / "holiday.PNG"), dir / "holiday_edited_1.png");
  write_bytes(dir / "holiday_edited_1.png", "x");
  EXPECT_EQ(edited_copy_path(dir / "holiday.PNG"), dir / "holiday_edited_2.png");
  EXPECT_EQ(edited_copy_path(dir / "holiday.heic"), dir / "holiday_edited_1.jpg");
  EXPECT_EQ(edited_copy_path(dir / "archive.tar.gz"), dir / "archive.tar_edited_1.jpg");
  EXPECT_EQ(edited_copy_path(dir / ".hidden"), dir / ".hidden_edited_1.jpg");
  fs::create_symlink(dir / "nowhere", dir / "link_edited_1.jpg");
  EXPECT_EQ(edited_copy_path(dir / "link.jpg"), dir / "link_edited_2.jpg");
  EXPECT_EQ(edited_copy_path(dir / ".."), std::nullopt);
  EXPECT_EQ(edited_copy_path(""), std::nullopt);
}

TEST(EditedCopyPath, PngExtensionInAnyCase) {
  const std::pair<std::string_view, bool> cases[] = {
      {"a.PnG", true}, {"dir/b.png", true}, {".png", false}, {"a.png.jpg", false},
      {"png", false},  {"a.", false},       {"..", false},   {"a.pngx", false},
  };
  for (const auto& [path, png] : cases) EXPECT_EQ(path_has_png_extension(path), png) << path;
}

}  // namespace
}  // namespace quillory
