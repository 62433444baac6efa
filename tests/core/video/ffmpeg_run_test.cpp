#include "core/video/ffmpeg_run.h"

#include <gtest/gtest.h>

#include "tests/core/video/video_fixtures.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::ScopedEnv;
using testing::TempDir;
using testing::write_script;

TEST(StderrTail, TrimsTrailingWhiteSpaceAndKeepsTheLast401Characters) {
  EXPECT_EQ(stderr_tail("error here \n\t\r\n"), "error here");
  EXPECT_EQ(stderr_tail("  \n"), "");
  const std::string exact(401, 'a');
  EXPECT_EQ(stderr_tail(exact + "\n"), exact);
  EXPECT_EQ(stderr_tail("b" + exact), exact);
  // Characters, not bytes: 401 two-byte characters stay whole, and a non-breaking space is
  // white space.
  std::string accents;
  for (int i = 0; i < 402; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(stderr_tail(accents + "\xC2\xA0"), accents.substr(2));
}

TEST(FfmpegLocate, TheVariableWinsWhenItNamesAFile) {
  TempDir dir;
  write_script(dir / "my-ffmpeg", "exit 0\n");
  ScopedEnv env;
  env.set("QUILLORY_FFMPEG_PATH", (dir / "my-ffmpeg").string());
  EXPECT_EQ(ffmpeg_locate(), dir / "my-ffmpeg");
}

TEST(FfmpegLocate, AVariableNamingAFolderOrNothingIsIgnoredAndTheEarlierPathEntryWins) {
  TempDir dir;
  std::filesystem::create_directories(dir / "first");
  std::filesystem::create_directories(dir / "second");
  write_script(dir / "first" / "ffmpeg", "exit 0\n");
  write_script(dir / "second" / "ffmpeg", "exit 0\n");
  for (const std::string& configured : {(dir / "first").string(), (dir / "missing").string()}) {
    ScopedEnv env;
    env.set("QUILLORY_FFMPEG_PATH", configured);
    env.set("PATH", (dir / "nothing").string() + "::" + (dir / "first").string() + ":" + (dir / "second").string());
    EXPECT_EQ(ffmpeg_locate(), dir / "first" / "ffmpeg");
  }
}

TEST(FfmpegLocate, FindsTheSystemProgramThroughTheFixedFolders) {
  ASSERT_TRUE(testing::system_ffmpeg()) << "ffmpeg is not installed; the set-up installs it";
  ScopedEnv env;
  env.set("QUILLORY_FFMPEG_PATH", std::nullopt);
  env.set("PATH", std::nullopt);
  const auto found = ffmpeg_locate();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->filename(), "ffmpeg");
}

}  // namespace
}  // namespace quillory
