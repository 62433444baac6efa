#include <gtest/gtest.h>

#include "core/decode/decoder_registry.h"
#include "core/import/media_facts.h"
#include "core/import/file_times.h"
#include "core/import/import_event.h"
#include "core/import/import_jobs.h"
#include "core/import/thumb_row.h"
#include "platform/files.h"
#include "tests/support/real_fixtures.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

TEST(MimeType, ByFormatAndForVideosByExtension) {
  const std::uint8_t png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  const std::uint8_t five[] = {0x89, 0x50, 0x4E, 0x47, 0x0D};
  EXPECT_EQ(mime_type_for(SourceFormat::JpegPng, png, "a.png"), "image/png");
  EXPECT_EQ(mime_type_for(SourceFormat::JpegPng, five, "a.png"), "image/jpeg");
  EXPECT_EQ(mime_type_for(SourceFormat::Heic, {}, "a.heic"), "image/heic");
  const std::pair<const char*, const char*> videos[] = {
      {"clip.MTS", "video/mp2t"}, {"clip.mkv", "video/x-matroska"}, {".hidden", "video/quicktime"},
      {"clip", "video/quicktime"}, {"a.3g2", "video/3gpp2"},         {"a.\xFF", "video/quicktime"}};
  for (const auto& [name, type] : videos) EXPECT_EQ(mime_type_for(SourceFormat::Video, {}, name), type) << name;
}

TEST(ExifValuesText, ValuesInKeyOrderWithoutKeysOrEmptyPieces) {
  const Json fields = {{"a", "x"}, {"b", Json::array({1, "y"})}, {"c", {{"k", true}}}, {"d", ""}, {"e", nullptr}};
  EXPECT_EQ(exif_values_text(fields), "x 1 y");
}

TEST(ImportStatsCount, OutcomesCountAndProgressDoesNot) {
  using namespace import_events;
  ImportStats stats;
  for (const ImportEvent& e : std::vector<ImportEvent>{
           FileImported{"1", "p", "video"}, FileImported{"2", "p", "live_photo"}, FileRestored{"3", "p"},
           FileSkipped{"p", "4"}, FileFailed{"p", "e"}, FileNotMedia{"p"}, Started{9}, FileStarted{"p"}, Scanning{}}) {
    import_stats_count(stats, e);
  }
  EXPECT_EQ(stats, (ImportStats{0, 1, 1, 1, 1, 1, 1, false}));
}

TEST(MediaFacts, EdgesComeFromCallerMovieDecoderThenTurnedExif) {
  ExifData exif;
  exif.pixel_x_dimension = 4000;
  exif.pixel_y_dimension = 3000;
  exif.orientation = 6;
  MediaFactsInput input;
  input.exif = &exif;
  input.mime_type = "image/jpeg";
  input.file_name = "a.jpg";
  auto facts = media_facts(input);
  EXPECT_EQ(facts.width, 3000u);
  EXPECT_EQ(facts.height, 4000u);
  input.decoded_width = 10;
  input.decoded_height = 20;
  facts = media_facts(input);
  EXPECT_EQ(facts.width, 10u);
  QuickTimeInfo movie;
  movie.width = 1920;
  movie.height = 1080;
  movie.duration_ms = 5000;
  input.format = SourceFormat::Video;
  input.movie = &movie;
  input.known_duration_ms = 1;
  facts = media_facts(input);
  EXPECT_EQ(facts.width, 1920u);
  EXPECT_EQ(facts.duration_ms, 5000u);
}

TEST(ImportJobs, UnknownFormatIsTheNoDecoderError) {
  const auto decoders = default_decoders();
  const std::uint8_t bytes[] = {'n', 'o', 'p', 'e'};
  const auto decoded = import_decode_job(decoders, bytes, "a.jpg", SourceFormat::Tiff, 1);
  ASSERT_FALSE(decoded);
  EXPECT_NE(decoded.error().text().find("no registered decoder matched after probe"), std::string::npos);
}

TEST(ImportJobs, ARealPhotoGivesAThumbnailWhoseSecondImportReusesIt) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  const fs::path photo = testing::real_fixtures_dir() / "IMG_4120.JPG";
  const auto bytes = platform::read_file(photo);
  ASSERT_TRUE(bytes);
  const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  const auto decoders = default_decoders();
  auto preview = import_decode_job(decoders, view, photo.native(), SourceFormat::JpegPng, 6);
  ASSERT_TRUE(preview) << preview.error().text();
  EXPECT_EQ(preview->source_width, 500u);
  EXPECT_EQ(preview->source_height, 375u);
  auto thumb = import_thumb_job(std::move(preview->image));
  ASSERT_TRUE(thumb) << thumb.error();
  EXPECT_EQ(thumb->height, 500u);

  testing::TempDir lib;
  fs::create_directories(lib / ".quillory");
  const ContentHash hash = *ContentHash::from_hex(std::string(64, 'a'));
  const PictureSize stated{500, 375};
  EXPECT_FALSE(thumb_row_reuse(lib.path(), hash, stated, 7, 1));
  const auto row = thumb_row_write(lib.path(), hash, *thumb, 7);
  ASSERT_TRUE(row) << row.error().message();
  EXPECT_EQ(row->path, ".quillory/thumbnails/aa/" + std::string(64, 'a') + ".512.webp");
  auto other = *thumb;
  other.width = 1;
  EXPECT_EQ(thumb_row_write(lib.path(), hash, other, 8)->width, thumb->width) << "the existing file describes itself";
  const auto reused = thumb_row_reuse(lib.path(), hash, stated, 9, 6);
  ASSERT_TRUE(reused);
  EXPECT_EQ(reused->row.width, thumb->width);
  EXPECT_EQ(reused->image_width, 375u);
  EXPECT_EQ(reused->image_height, 500u);
}

TEST(FileHead, ReadsAtMostTheHead) {
  testing::TempDir tmp;
  ASSERT_TRUE(platform::write_file_synced(tmp / "f", std::string(kFormatHeadBytes + 100, 'x')));
  EXPECT_EQ(read_file_head(tmp / "f")->size(), kFormatHeadBytes);
  EXPECT_TRUE(read_file_head(tmp / "missing").error().is_not_found());
}

}  // namespace
}  // namespace quillory
