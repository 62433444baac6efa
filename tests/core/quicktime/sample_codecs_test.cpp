// The tracks' codecs as a web view is asked about them, read from real phone, camera and codec
// suite files (their streams as ffprobe reports them: profile, level and tag).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/quicktime/quicktime_info.h"
#include "tests/support/real_fixtures.h"

namespace quillory {
namespace {

TEST(QuickTimeCodecs, RealFilesNameTheirVideoAndSoundCodecs) {
  QUILLORY_NEEDS_REAL_FIXTURES();
  const struct {
    const char* file;
    const char* codecs;
  } cases[] = {
      {"mp4-portrait-h264.mp4", "avc1.64001F, mp4a.40.2"},  // H.264 High 3.1, AAC-LC
      {"mov-macbook-60fps.mov", "avc1.4D400D"},             // H.264 Main 1.3, no sound
      {"mp4-hevc-small.mp4", "hev1.1.6.L60.90, mp4a.40.2"},  // HEVC Main 2, tagged hev1
      {"mov-ipad-live-hevc-gps.mov", "hvc1.1.6.L93.B0"},    // HEVC Main 3.1; the metadata tracks are not sound
      {"mp4-av1.mp4", "av01.0.00M.08"},
      {"3gp-phone-h263.3gp", "s263, samr"},  // formats without a web name keep their codes
  };
  for (const auto& c : cases) {
    const std::optional<QuickTimeInfo> info = quicktime_read_file(testing::real_fixtures_dir() / c.file);
    ASSERT_TRUE(info) << c.file;
    EXPECT_EQ(info->codecs, std::optional<std::string>(c.codecs)) << c.file;
  }
}

}  // namespace
}  // namespace quillory
