#include "core/import/file_times.h"

#include <gtest/gtest.h>

#include <utime.h>

#include "tests/core/assets/open_library_fixture.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

void put_be32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::string box(std::string_view type, const std::string& payload) {
  std::string out;
  put_be32(out, static_cast<std::uint32_t>(payload.size() + 8));
  out += type;
  return out + payload;
}

// A movie whose header was created at the given Unix second, with its movie box last, as
// cameras write it.
std::string movie_created_at(std::uint32_t unix_seconds) {
  std::string mvhd(4, '\0');
  put_be32(mvhd, unix_seconds + 2'082'844'800u);  // seconds since 1904
  put_be32(mvhd, 0);
  put_be32(mvhd, 600);  // timescale
  put_be32(mvhd, 600);  // duration
  mvhd.resize(100, '\0');
  return box("ftyp", std::string("qt  \0\0\0\0", 8)) + box("mdat", std::string(64, '\0')) +
         box("moov", box("mvhd", mvhd));
}

TEST(CaptureTimeMs, AVideoIsDatedByItsMovieHeaderBeforeItsFileTimes) {
  testing::TempDir dir;
  const auto dated = dir / "clip.mov";
  const auto undated = dir / "blank.mov";
  testing::write_file(dated, movie_created_at(1'626'258'030));
  testing::write_file(undated, movie_created_at(0));
  const struct utimbuf copied_later {1'700'000'000, 1'700'000'000};
  ASSERT_EQ(::utime(dated.c_str(), &copied_later), 0);
  ASSERT_EQ(::utime(undated.c_str(), &copied_later), 0);
  EXPECT_EQ(capture_time_ms(dated), 1'626'258'030'000);
  EXPECT_EQ(capture_time_ms(undated), 1'700'000'000'000) << "an unset header time counts as none";
}

}  // namespace
}  // namespace quillory
