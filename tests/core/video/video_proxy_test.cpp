#include "core/video/video_proxy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "core/library/library_paths.h"
#include "core/video/ffmpeg_run.h"
#include "platform/files.h"
#include "tests/core/video/video_fixtures.h"
#include "tests/support/filled_hash.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

using testing::hash_of;

TEST(StreamCodec, ReadsTheCodecAfterTheMarkerOfStreamLines) {
  const std::string report =
      "Input #0, mov\n"
      "  Duration: 00:00:01.00\n"
      "  Stream #0:0(und): Video: H264 (High), yuv420p, 1920x1080\r\n"
      "  Stream #0:1(und): Audio: aac (LC), 48000 Hz, stereo\n"
      "Video: vp9 outside a stream line\n";
  EXPECT_EQ(stream_codec(report, "Video: "), "h264");
  EXPECT_EQ(stream_codec(report, "Audio: "), "aac");
  EXPECT_EQ(stream_codec("  Stream #0:0: Video: , then\n  Stream #0:1: Video: hevc,\n", "Video: "), "hevc");
  EXPECT_EQ(stream_codec("  Stream #0:0: Data: none\n", "Audio: "), std::nullopt);
}

TEST(VideoProxyArgs, CopiesWhatThePlayerTakesAndConvertsTheRest) {
  using Args = std::vector<std::string>;
  const Args head{"-map", "0:v:0", "-map", "0:a:0?", "-sn", "-dn"};
  const Args tail{"-threads", "4", "-movflags", "+faststart", "-f", "mp4"};
  auto expect = [&](Args middle) {
    Args all = head;
    all.insert(all.end(), middle.begin(), middle.end());
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  EXPECT_EQ(video_proxy_args({"h264", "aac"}, 4), expect({"-c:v", "copy", "-c:a", "copy"}));
  EXPECT_EQ(video_proxy_args({"hevc", std::nullopt}, 4), expect({"-c:v", "copy", "-tag:v", "hvc1", "-c:a", "aac"}));
  // For a web view without an HEVC decoder, HEVC is converted like any other codec.
  EXPECT_EQ(video_proxy_args({"hevc", "aac"}, 4, false)[7], video_proxy_args({"vp9", "aac"}, 4)[7]);
  EXPECT_EQ(video_proxy_args({"h264", "aac"}, 4, false), video_proxy_args({"h264", "aac"}, 4));
  const Args converted = video_proxy_args({"vp9", "opus"}, 4);
  EXPECT_EQ(converted[6], "-vf");
  EXPECT_EQ(converted[7],
            "scale='min(iw,if(gte(iw,ih),1920,1080))':'min(ih,if(gte(iw,ih),1080,1920))'"
            ":force_original_aspect_ratio=decrease:force_divisible_by=2");
  EXPECT_EQ(Args(converted.begin() + 8, converted.begin() + 16),
            (Args{"-c:v", "libx264", "-preset", "veryfast", "-crf", "23", "-pix_fmt", "yuv420p"}));
  EXPECT_EQ(video_proxy_args({}, 0)[video_proxy_args({}, 0).size() - 5], "1");
}

class VideoProxyBuild : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(dir_ / "lib" / ".quillory"); }

  ProxyRequest request(std::filesystem::path ffmpeg, std::filesystem::path source) {
    return ProxyRequest{std::move(ffmpeg), dir_ / "lib", std::move(source), std::make_shared<std::atomic<bool>>(false),
                        hash_of(0xab), 2};
  }
  std::size_t files_in_proxies() const {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(proxies_dir(dir_ / "lib"))) {
      count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
  }

  TempDir dir_;
};

TEST_F(VideoProxyBuild, AnExistingProxyIsReturnedWithoutStartingFfmpeg) {
  const auto proxy = proxy_file_path(dir_ / "lib", hash_of(0xab));
  std::filesystem::create_directories(proxy.parent_path());
  std::ofstream(proxy) << "mp4";
  auto built = video_proxy_build(request("/nonexistent/ffmpeg", dir_ / "a.mov"));
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(*built, proxy);
}

TEST_F(VideoProxyBuild, ConvertsMpeg4VideoAndMp2AudioToH264AndAac) {
  const auto ffmpeg = testing::system_ffmpeg();
  ASSERT_TRUE(ffmpeg) << "ffmpeg is not installed; the set-up installs it";
  ASSERT_TRUE(testing::make_clip(*ffmpeg, dir_ / "old.avi", "320x240", "mpeg4", 0.5, "mp2"));
  auto built = video_proxy_build(request(*ffmpeg, dir_ / "old.avi"));
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(*built, proxy_file_path(dir_ / "lib", hash_of(0xab)));
  auto probe = ffmpeg_run_captured(ChildCommand{*ffmpeg, {"-nostdin", "-i", built->string()}}, "proxy");
  ASSERT_TRUE(probe);
  EXPECT_EQ(stream_codec(probe->stderr_bytes, "Video: "), "h264");
  EXPECT_EQ(stream_codec(probe->stderr_bytes, "Audio: "), "aac");
  EXPECT_EQ(files_in_proxies(), 1u);  // no temporary file left
}

TEST_F(VideoProxyBuild, HevcForAWebViewWithoutItsDecoderBecomesH264UnderANameOfItsOwn) {
  const auto ffmpeg = testing::system_ffmpeg();
  ASSERT_TRUE(ffmpeg) << "ffmpeg is not installed; the set-up installs it";
  ASSERT_TRUE(testing::make_clip(*ffmpeg, dir_ / "phone.mov", "320x240", "libx265", 0.5, "aac"));
  // The copying proxy of the same content stays where it is, for web views that decode HEVC.
  const auto copying = proxy_file_path(dir_ / "lib", hash_of(0xab));
  std::filesystem::create_directories(copying.parent_path());
  std::ofstream(copying) << "hevc copy";
  ProxyRequest converting = request(*ffmpeg, dir_ / "phone.mov");
  converting.copy_hevc = false;
  auto built = video_proxy_build(converting);
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(built->parent_path(), copying.parent_path());
  EXPECT_EQ(built->filename().string(), hash_of(0xab).to_hex() + ".h264.mp4");
  auto probe = ffmpeg_run_captured(ChildCommand{*ffmpeg, {"-nostdin", "-i", built->string()}}, "proxy");
  ASSERT_TRUE(probe);
  EXPECT_EQ(stream_codec(probe->stderr_bytes, "Video: "), "h264");
  EXPECT_EQ(files_in_proxies(), 2u);
}

TEST_F(VideoProxyBuild, CopiesH264VideoWithAacAudioIntoTheNewContainer) {
  const auto ffmpeg = testing::system_ffmpeg();
  ASSERT_TRUE(ffmpeg) << "ffmpeg is not installed; the set-up installs it";
  ASSERT_TRUE(testing::make_clip(*ffmpeg, dir_ / "phone.mkv", "320x240", "libx264", 0.5, "aac"));
  auto built = video_proxy_build(request(*ffmpeg, dir_ / "phone.mkv"));
  ASSERT_TRUE(built) << built.error();
  auto probe = ffmpeg_run_captured(ChildCommand{*ffmpeg, {"-nostdin", "-i", built->string()}}, "proxy");
  ASSERT_TRUE(probe);
  EXPECT_EQ(stream_codec(probe->stderr_bytes, "Video: "), "h264");
  EXPECT_EQ(stream_codec(probe->stderr_bytes, "Audio: "), "aac");
  EXPECT_NE(probe->stderr_bytes.find("mov,mp4"), std::string::npos);
}

TEST_F(VideoProxyBuild, CancellingStopsTheConversionAndLeavesNoFile) {
  testing::write_script(dir_ / "ffmpeg",
                        "case \" $* \" in *\" -y \"*) exec sleep 30;; esac\n"
                        "echo '  Stream #0:0: Video: vp9' >&2\n");
  ProxyRequest req = request(dir_ / "ffmpeg", dir_ / "a.webm");
  std::thread canceller([flag = req.cancel] {
    std::this_thread::sleep_for(300ms);
    flag->store(true);
  });
  auto built = video_proxy_build(req);
  canceller.join();
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "the playback proxy for " + (dir_ / "a.webm").string() + " was cancelled");
  EXPECT_EQ(files_in_proxies(), 0u);
}

TEST_F(VideoProxyBuild, AFailedConversionQuotesFfmpegAndLeavesNoFile) {
  testing::write_script(dir_ / "ffmpeg",
                        "for last; do :; done\n"
                        "case \" $* \" in *\" -y \"*) echo partial > \"$last\"; echo 'Conversion failed!' >&2; exit 1;; esac\n");
  auto built = video_proxy_build(request(dir_ / "ffmpeg", dir_ / "a.mov"));
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "ffmpeg could not build a playback proxy for " + (dir_ / "a.mov").string() +
                               ": Conversion failed!");
  EXPECT_EQ(files_in_proxies(), 0u);
}

TEST_F(VideoProxyBuild, AMissingHiddenFolderIsNotCreated) {
  testing::write_script(dir_ / "ffmpeg", "exit 1\n");
  std::filesystem::remove_all(dir_ / "lib" / ".quillory");
  auto built = video_proxy_build(request(dir_ / "ffmpeg", dir_ / "a.mov"));
  ASSERT_FALSE(built);
  EXPECT_TRUE(built.error().starts_with("creating proxies dir ")) << built.error();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "lib" / ".quillory"));
}


// Another computer can replace the proxies folder, or one of its shards, by a link: the build
// neither writes through it nor takes a file found there for its proxy.
TEST_F(VideoProxyBuild, ALinkedProxiesFolderIsNeverWrittenThrough) {
  testing::write_script(dir_ / "ffmpeg",
                        "for last; do :; done\n"
                        "case \" $* \" in *\" -y \"*) echo proxy > \"$last\";; esac\n");
  const auto proxy = proxy_file_path(dir_ / "lib", hash_of(0xab));
  for (const std::filesystem::path& linked : {proxies_dir(dir_ / "lib"), proxy.parent_path()}) {
    TempDir outside;
    std::ofstream(outside / proxy.filename()) << "theirs";
    std::filesystem::remove_all(proxies_dir(dir_ / "lib"));
    std::filesystem::create_directories(linked.parent_path());
    std::filesystem::create_symlink(outside.path(), linked);
    auto built = video_proxy_build(request(dir_ / "ffmpeg", dir_ / "a.mov"));
    ASSERT_FALSE(built) << linked;
    EXPECT_NE(built.error().find("is a symbolic link"), std::string::npos) << built.error();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.path()), std::filesystem::directory_iterator()), 1);
    EXPECT_EQ(platform::read_file(outside / proxy.filename()).value(), "theirs");
  }
}

}  // namespace
}  // namespace quillory
