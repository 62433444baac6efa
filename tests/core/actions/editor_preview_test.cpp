// The editor's preview pixels and the stored subject masks, as the commands read them.
#include "core/actions/editor_preview.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/actions/subject_mask_load.h"
#include "core/library/library_paths.h"
#include "tests/core/actions/action_fixture.h"
#include "tests/support/fifo_trap.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::gradient;

TEST(PreviewFitAndOrient, ShrinksTheLongEdgeBeforeTurningAndNeverEnlarges) {
  struct Case {
    std::uint32_t width, height, max_edge, orientation, want_width, want_height;
  };
  for (const Case& c : {Case{6000, 4000, 1600, 1, 1600, 1066}, Case{6000, 4000, 1600, 6, 1066, 1600},
                        Case{800, 600, 1600, 1, 800, 600}, Case{1, 5000, 100, 1, 1, 100}, Case{40, 20, 40, 9, 40, 20}}) {
    std::optional<DecodedImage> fitted = preview_fit_and_orient(gradient(c.width, c.height), c.max_edge, c.orientation);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->width, c.want_width) << c.width << "x" << c.height << " o" << c.orientation;
    EXPECT_EQ(fitted->height, c.want_height) << c.width << "x" << c.height << " o" << c.orientation;
  }
  EXPECT_FALSE(preview_fit_and_orient(gradient(4, 4), 0, 1));
}

TEST(EditorPreviewSource, DecodesAJpegScaledAndRefusesAZeroEdge) {
  testing::TempDir dir;
  const std::filesystem::path jpeg = dir / "big.jpg";
  std::ofstream(jpeg, std::ios::binary) << testing::jpeg_bytes(1200, 800);
  ImageResult preview = editor_preview_source(DecodeSource{dir.path(), jpeg, 8}, 300);
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_EQ(preview->width, 200u);  // 300 x 200, turned a quarter
  EXPECT_EQ(preview->height, 300u);
  EXPECT_EQ(editor_preview_source(DecodeSource{dir.path(), jpeg, 1}, 0).error(), "the editor preview needs a max edge of at least 1 px");
  EXPECT_TRUE(editor_preview_source(DecodeSource{dir.path(), dir / "none.jpg", 1}, 10).error().starts_with("reading "));
}

TEST(SizedPixelsReply, WidthAndHeightLittleEndianThenThePixels) {
  const std::vector<std::uint8_t> reply = sized_pixels_reply(3, 2, std::vector<std::uint8_t>(24, 9));
  ASSERT_EQ(reply.size(), 32u);
  EXPECT_EQ(std::vector<std::uint8_t>(reply.begin(), reply.begin() + 8), (std::vector<std::uint8_t>{3, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(reply[8], 9);
}

TEST(StoredSubjectMasks, SizeFromTheHeaderAndReadFailuresNameThePath) {
  testing::TempDir dir;
  const ContentHash hash;
  const std::filesystem::path path = subject_mask_path(dir.path(), hash);
  std::filesystem::create_directories(path.parent_path());
  EXPECT_FALSE(stored_mask_dimensions(dir.path(), path));
  std::ofstream(path, std::ios::binary) << png_encode_grey(3, 2, {0, 255, 0, 255, 0, 255}).value();
  EXPECT_EQ(stored_mask_dimensions(dir.path(), path), (std::pair<std::uint32_t, std::uint32_t>{3, 2}));
  Result<SubjectMask, std::string> mask = subject_mask_read(dir.path(), path);
  ASSERT_TRUE(mask) << mask.error();
  EXPECT_EQ(mask->pixels, (std::vector<std::uint8_t>{0, 255, 0, 255, 0, 255}));

  std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a png at all, long enough";
  EXPECT_FALSE(stored_mask_dimensions(dir.path(), path));
  EXPECT_TRUE(subject_mask_read(dir.path(), path).error().starts_with("could not read " + path.string() + ": "));

  // What another computer can leave in the mask's place is refused at once, not waited for.
  std::filesystem::remove(path);
  testing::make_fifo(path);
  EXPECT_TRUE(testing::returns_without_waiting_on(path, [&] { EXPECT_FALSE(stored_mask_dimensions(dir.path(), path)); }))
      << "the mask's size was read by waiting on a FIFO";
  EXPECT_TRUE(testing::returns_without_waiting_on(path, [&] { EXPECT_FALSE(subject_mask_read(dir.path(), path)); }))
      << "the mask was read by waiting on a FIFO";
}

}  // namespace
}  // namespace quillory
