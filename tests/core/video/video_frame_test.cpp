#include "core/video/video_frame.h"

#include <gtest/gtest.h>

#include "core/video/ffmpeg_run.h"
#include "tests/core/video/video_fixtures.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::TempDir;

TEST(ReportDuration, ReadsTheFirstDurationLine) {
  struct Case {
    std::string report;
    std::optional<std::uint64_t> ms;
  };
  const Case cases[] = {
      {"Input #0\n  Duration: 00:01:23.45, start: 0.000000, bitrate: 1 kb/s\n", 83'450},
      {"  Duration: N/A, bitrate: N/A\r\n", std::nullopt},
      {"  Duration: 00:00:05, start: 0\n", std::nullopt},
      {"  Duration: 00:00:01.5\n", 1'500},
      {"  Duration: 01:00:00.123456\n", 3'600'123},
      {"  Duration: +1:+2:+3.05\n", 3'723'050},
      {"  Duration: 1:2\n", std::nullopt},
      {"no duration at all\n", std::nullopt},
      // The first such line decides, even when it gives nothing.
      {"  Duration: N/A\n  Duration: 00:00:02.00\n", std::nullopt},
      {"Duration:00:00:02.00\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(report_duration_ms(c.report), c.ms) << c.report;
}

TEST(ReportDuration, FractionDigitsScaleToMilliseconds) {
  EXPECT_EQ(duration_fraction_ms("5"), 500u);
  EXPECT_EQ(duration_fraction_ms("45"), 450u);
  EXPECT_EQ(duration_fraction_ms("05"), 50u);
  EXPECT_EQ(duration_fraction_ms("450"), 450u);
  EXPECT_EQ(duration_fraction_ms("123456"), 123u);
  EXPECT_EQ(duration_fraction_ms(""), std::nullopt);
  EXPECT_EQ(duration_fraction_ms("4x"), std::nullopt);
}

TEST(ReportCreationTime, ReadsWhatFfmpegReadNotWhatItWrites) {
  struct Case {
    std::string report;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"Input #0, matroska,webm, from 'a.mkv':\n  Metadata:\n    creation_time   : 2021-07-14T10:20:30.000000Z\r\n",
       "2021-07-14T10:20:30.000000Z"},
      {"Input #0\n  Metadata:\n    encoder : x\nOutput #0, image2pipe:\n    creation_time   : 2021-07-14T10:20:30Z\n",
       std::nullopt},
      {"    creation_time_x : 2021\n    creation_time   :   \n    creation_time: 2020-01-02T03:04:05Z\n",
       "2020-01-02T03:04:05Z"},
      {"no metadata\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(report_creation_time(c.report), c.value) << c.report;
}

class VideoFrameExtract : public ::testing::Test {
 protected:
  void SetUp() override {
    ffmpeg_ = testing::system_ffmpeg();
    ASSERT_TRUE(ffmpeg_) << "ffmpeg is not installed; the set-up installs it";
  }
  std::optional<std::filesystem::path> ffmpeg_;
  TempDir dir_;
};

TEST_F(VideoFrameExtract, GivesTheFirstFrameAsRgbaWithTheDuration) {
  ASSERT_TRUE(testing::make_clip(*ffmpeg_, dir_ / "clip.mp4", "64x48", "mpeg4", 1.0));
  auto frame = video_frame_extract(*ffmpeg_, testing::video_opened(dir_ / "clip.mp4"), 512);
  ASSERT_TRUE(frame) << frame.error();
  EXPECT_EQ(frame->image.width, 64u);
  EXPECT_EQ(frame->image.height, 48u);
  EXPECT_EQ(frame->image.pixels.size(), 64u * 48u * 4u);
  ASSERT_TRUE(frame->duration_ms);
  EXPECT_NEAR(static_cast<double>(*frame->duration_ms), 1000.0, 150.0);
}

TEST_F(VideoFrameExtract, RunsTheProgramItWasGivenNotOneFoundOnThePath) {
  ASSERT_TRUE(testing::make_clip(*ffmpeg_, dir_ / "clip.mp4", "32x32", "mpeg4", 0.5));
  // A wrapper under another name, with nothing named ffmpeg reachable through PATH.
  testing::write_script(dir_ / "wrapped", "echo ran >> '" + (dir_ / "log").string() + "'\nexec " + ffmpeg_->string() +
                                              " \"$@\"\n");
  testing::ScopedEnv env;
  env.set("PATH", (dir_ / "empty").string());
  auto frame = video_frame_extract(dir_ / "wrapped", testing::video_opened(dir_ / "clip.mp4"), 512);
  ASSERT_TRUE(frame) << frame.error();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "log"));
}

// The video is named once, by the name it was opened under: ffmpeg's own name for its input
// stays out of the reason, and so do its banner and other lines.
TEST_F(VideoFrameExtract, AFailureQuotesFfmpegsReasonAndLeavesTheFileToItsCaller) {
  std::filesystem::path bogus = dir_ / "not-a-video.mov";
  testing::write_script(bogus, "just text\n");
  auto frame = video_frame_extract(*ffmpeg_, testing::video_opened(bogus), 512);
  ASSERT_FALSE(frame);
  EXPECT_EQ(frame.error(),
            "ffmpeg could not decode a first frame: Invalid data found when processing input");
}

TEST_F(VideoFrameExtract, GivesTheDisplaySizeAndAFrameWithinTheAskedEdge) {
  struct Case {
    std::string size, sar;
    FrameSize display, image;
  };
  // A PAL DV frame with 16:11 pixels is shown 512 wide; 3:4 pixels make the picture taller;
  // square ones leave it as coded; a larger frame comes down to the edge, keeping its display size.
  const Case cases[] = {
      {"352x288", "16/11", {512, 288}, {200, 112}},
      {"352x288", "3/4", {352, 384}, {183, 200}},
      {"352x288", "1/1", {352, 288}, {200, 163}},
      {"160x90", "1/1", {160, 90}, {160, 90}},
  };
  for (const Case& c : cases) {
    const std::filesystem::path clip = dir_ / "clip.mp4";
    ChildCommand make{*ffmpeg_,
                      {"-nostdin", "-y", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=" + c.size + ":rate=10", "-t",
                       "0.3", "-vf", "setsar=" + c.sar, "-c:v", "mpeg4", clip.string()}};
    auto made = ffmpeg_run_captured(make, "clip");
    ASSERT_TRUE(made && made->exit_code == 0);
    auto frame = video_frame_extract(*ffmpeg_, testing::video_opened(clip), 200);
    ASSERT_TRUE(frame) << frame.error();
    EXPECT_EQ(frame->display, c.display) << c.size << " " << c.sar;
    EXPECT_EQ((FrameSize{frame->image.width, frame->image.height}), c.image) << c.size << " " << c.sar;
  }
}

TEST(ReportFrameSize, ReadsShowinfosFirstFrame) {
  EXPECT_EQ(report_frame_size("[Parsed_showinfo_2 @ 0x56] config in time_base: 1/15360\n"
                              "[Parsed_showinfo_2 @ 0x56] n:   0 pts:      0 fmt:yuv420p sar:1/1 s:3840x2160 i:P\n"
                              "[Parsed_showinfo_2 @ 0x56] n:   1 pts:    512 fmt:yuv420p sar:1/1 s:16x16 i:P\n"),
            (FrameSize{3840, 2160}));
  EXPECT_EQ(report_frame_size("[Parsed_showinfo_2 @ 0x56] n:   0 s:0x2160\n"), std::nullopt);
  EXPECT_EQ(report_frame_size("Stream #0:0: Video: h264, 1920x1080 s:1x1\n"), std::nullopt);
}

TEST(ReportLevels, TagsAreTakenOffAndTheErrorLinesKept) {
  const LeveledReport report = report_read_levels(
      "[info] Input #0, mov, from 'a.mov':\n"
      "[info]   Duration: 00:00:01.50, start: 0.000000\n"
      "[mov,mp4 @ 0x55] [warning] stream 1, offset 0x30: partial file\n"
      "[h264 @ 0x56] [error] no frame!\n"
      "[error] a.mov: Invalid data found when processing input\n"
      "[info] Conversion failed!\n");
  EXPECT_EQ(report.errors, (std::vector<std::string>{"[h264 @ 0x56] no frame!", "a.mov: Invalid data found when processing input"}));
  EXPECT_EQ(report_duration_ms(report.text), 1'500u);
  EXPECT_NE(report.text.find("\n[mov,mp4 @ 0x55] stream 1, offset 0x30: partial file\n"), std::string::npos)
      << report.text;
  EXPECT_EQ(report_failure_reason(report), "a.mov: Invalid data found when processing input");
  // Without an error line, the tail of the whole report serves.
  EXPECT_EQ(report_failure_reason(report_read_levels("[info] only this\n")), "only this");
}

TEST(VideoFrameExtractStandIn, OutputThatIsNoImageIsUnreadable) {
  TempDir dir;
  testing::write_script(dir / "fake", "printf 'not a png'\n");
  testing::write_script(dir / "a.mov", "");
  VideoInput video = testing::video_opened(dir / "a.mov");
  video.shown = "/videos/a.mov";
  auto frame = video_frame_extract(dir / "fake", video, 512);
  ASSERT_FALSE(frame);
  EXPECT_TRUE(frame.error().starts_with("ffmpeg's frame is unreadable: ")) << frame.error();
}

}  // namespace
}  // namespace quillory
