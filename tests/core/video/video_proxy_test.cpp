#include "core/video/video_proxy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "core/library/library_paths.h"
#include "core/quicktime/quicktime_info.h"
#include "core/video/ffmpeg_run.h"
#include "core/video/video_frame.h"
#include "platform/files.h"
#include "tests/core/video/video_fixtures.h"
#include "tests/support/fifo_trap.h"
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
    return ProxyRequest{std::move(ffmpeg), lib(), std::move(source), std::make_shared<std::atomic<bool>>(false),
                        hash_of(0xab), 2};
  }
  std::filesystem::path lib() const { return dir_ / "lib"; }
  // A finished MP4 of one second, as a conversion would write it.
  std::filesystem::path whole_mp4() {
    const auto made = dir_ / "whole.mp4";
    if (!std::filesystem::exists(made)) {
      const auto ffmpeg = testing::system_ffmpeg();
      EXPECT_TRUE(ffmpeg) << "ffmpeg is not installed; the set-up installs it";
      EXPECT_TRUE(ffmpeg && testing::make_clip(*ffmpeg, made, "64x48", "libx264", 1.0));
    }
    return made;
  }
  // A stand-in ffmpeg whose probe prints `probe` and whose conversion runs `convert` with $out the
  // file it writes.
  void fake_ffmpeg(const std::string& probe, const std::string& convert) {
    testing::write_script(dir_ / "ffmpeg", "for last; do :; done\nout=\"${last#file:}\"\n"
                                           "case \" $* \" in *\" -y \"*) " + convert + ";;\n*) printf '%s\\n' '" + probe +
                                           "' >&2;; esac\n");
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
  std::filesystem::copy_file(whole_mp4(), proxy);
  auto built = video_proxy_build(request("/nonexistent/ffmpeg", lib() / "a.mov"));
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(*built, proxy);
}

// What a build that the share failed, on this computer or another, left in place is no proxy:
// the next request builds it anew over it.
TEST_F(VideoProxyBuild, AnUnfinishedProxyInTheShareIsBuiltAnew) {
  const auto proxy = proxy_file_path(dir_ / "lib", hash_of(0xab));
  std::filesystem::create_directories(proxy.parent_path());
  const std::string whole = platform::read_file(whole_mp4()).value();
  fake_ffmpeg("  Stream #0:0: Video: h264", "cat '" + whole_mp4().string() + "' > \"$out\"");
  std::ofstream(lib() / "a.mov") << "movie";
  const std::string moov_dropped = whole.substr(0, whole.find("moov") - 4);
  for (const std::string& left : {whole.substr(0, whole.size() / 2), moov_dropped, std::string("mp4")}) {
    std::ofstream(proxy, std::ios::binary | std::ios::trunc) << left;
    auto built = video_proxy_build(request(dir_ / "ffmpeg", lib() / "a.mov"));
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ(platform::read_file(proxy).value(), whole);
    EXPECT_EQ(files_in_proxies(), 1u);
  }
}

TEST_F(VideoProxyBuild, ConvertsMpeg4VideoAndMp2AudioToH264AndAac) {
  const auto ffmpeg = testing::system_ffmpeg();
  ASSERT_TRUE(ffmpeg) << "ffmpeg is not installed; the set-up installs it";
  ASSERT_TRUE(testing::make_clip(*ffmpeg, lib() / "old.avi", "320x240", "mpeg4", 0.5, "mp2"));
  auto built = video_proxy_build(request(*ffmpeg, lib() / "old.avi"));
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
  ASSERT_TRUE(testing::make_clip(*ffmpeg, lib() / "phone.mov", "320x240", "libx265", 0.5, "aac"));
  // The copying proxy of the same content stays where it is, for web views that decode HEVC.
  const auto copying = proxy_file_path(dir_ / "lib", hash_of(0xab));
  std::filesystem::create_directories(copying.parent_path());
  std::ofstream(copying) << "hevc copy";
  ProxyRequest converting = request(*ffmpeg, lib() / "phone.mov");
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

// A phone's MP4 has its index after the media: ffmpeg reads it from the opened file, which it
// can seek in, as it could not in a pipe (past what it buffers while probing, 5 MB).
TEST_F(VideoProxyBuild, CopiesH264VideoWithAacAudioIntoTheNewContainer) {
  const auto ffmpeg = testing::system_ffmpeg();
  ASSERT_TRUE(ffmpeg) << "ffmpeg is not installed; the set-up installs it";
  const ChildCommand make{*ffmpeg,
                          {"-nostdin", "-y", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=640x480:rate=25,noise=alls=100:allf=t",
                           "-f", "lavfi", "-i", "sine=frequency=440", "-t", "2", "-c:v", "libx264", "-preset", "ultrafast",
                           "-pix_fmt", "yuv420p", "-c:a", "aac", (lib() / "phone.mp4").string()}};
  ASSERT_TRUE(ffmpeg_run_captured(make, "phone.mp4").value().exit_code == 0);
  const std::string original = platform::read_file(lib() / "phone.mp4").value();
  ASSERT_GT(original.rfind("moov"), std::size_t{5'000'000}) << "the index is at the end, past what a probe buffers";
  auto built = video_proxy_build(request(*ffmpeg, lib() / "phone.mp4"));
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
  std::ofstream(lib() / "a.webm") << "webm";
  ProxyRequest req = request(dir_ / "ffmpeg", lib() / "a.webm");
  std::thread canceller([flag = req.cancel] {
    std::this_thread::sleep_for(300ms);
    flag->store(true);
  });
  auto built = video_proxy_build(req);
  canceller.join();
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "the playback proxy for " + (lib() / "a.webm").string() + " was cancelled");
  EXPECT_EQ(files_in_proxies(), 0u);
}

TEST_F(VideoProxyBuild, AFailedConversionQuotesFfmpegAndLeavesNoFile) {
  testing::write_script(dir_ / "ffmpeg",
                        "for last; do :; done\n"
                        "case \" $* \" in *\" -y \"*) echo partial > \"${last#file:}\"; echo 'Conversion failed!' >&2; exit 1;; esac\n");
  std::ofstream(lib() / "a.mov") << "movie";
  auto built = video_proxy_build(request(dir_ / "ffmpeg", lib() / "a.mov"));
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "ffmpeg could not build a playback proxy for " + (lib() / "a.mov").string() +
                               ": Conversion failed!");
  EXPECT_EQ(files_in_proxies(), 0u);
}

TEST_F(VideoProxyBuild, AMissingHiddenFolderIsNotCreated) {
  testing::write_script(dir_ / "ffmpeg", "exit 1\n");
  std::filesystem::remove_all(dir_ / "lib" / ".quillory");
  auto built = video_proxy_build(request(dir_ / "ffmpeg", lib() / "a.mov"));
  ASSERT_FALSE(built);
  EXPECT_TRUE(built.error().starts_with("creating proxies dir ")) << built.error();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "lib" / ".quillory"));
}


// Another computer can replace the proxies folder, or one of its shards, by a link: the build
// neither writes through it nor takes a file found there for its proxy.
TEST_F(VideoProxyBuild, ALinkedProxiesFolderIsNeverWrittenThrough) {
  testing::write_script(dir_ / "ffmpeg",
                        "for last; do :; done\n"
                        "case \" $* \" in *\" -y \"*) echo proxy > \"${last#file:}\";; esac\n");
  std::ofstream(lib() / "a.mov") << "movie";
  const auto proxy = proxy_file_path(dir_ / "lib", hash_of(0xab));
  for (const std::filesystem::path& linked : {proxies_dir(dir_ / "lib"), proxy.parent_path()}) {
    TempDir outside;
    std::ofstream(outside / proxy.filename()) << "theirs";
    std::filesystem::remove_all(proxies_dir(dir_ / "lib"));
    std::filesystem::create_directories(linked.parent_path());
    std::filesystem::create_symlink(outside.path(), linked);
    auto built = video_proxy_build(request(dir_ / "ffmpeg", lib() / "a.mov"));
    ASSERT_FALSE(built) << linked;
    EXPECT_NE(built.error().find("is a symbolic link"), std::string::npos) << built.error();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.path()), std::filesystem::directory_iterator()), 1);
    EXPECT_EQ(platform::read_file(outside / proxy.filename()).value(), "theirs");
  }
}

// What another computer can leave where a video was: a playlist or a concatenation list naming
// files outside the library (by path and by address), a link to a video outside or to a device,
// a FIFO. None of it becomes a proxy, in either kind, nothing outside is opened (the FIFO named
// there would hold ffmpeg), and the reason is said plainly.
TEST_F(VideoProxyBuild, AnOriginalThatIsNoVideoOfTheLibraryIsRefusedWithoutReadingOutside) {
  const auto ffmpeg = testing::system_ffmpeg();
  ASSERT_TRUE(ffmpeg) << "ffmpeg is not installed; the set-up installs it";
  TempDir outside;
  ASSERT_TRUE(testing::make_clip(*ffmpeg, outside / "private.mkv", "64x48", "mpeg4", 0.5));
  testing::make_fifo(outside / "segment.ts");
  const std::string trap = (outside / "segment.ts").string();
  std::ofstream(lib() / "holiday.mp4") << "#EXTM3U\n#EXT-X-TARGETDURATION:3\n#EXTINF:3.0,\n" << trap
                                        << "\n#EXTINF:3.0,\nfile://" << (outside / "private.mkv").string()
                                        << "\n#EXT-X-ENDLIST\n";
  std::ofstream(lib() / "joined.mp4") << "ffconcat version 1.0\nfile '" << trap << "'\n";
  std::filesystem::create_symlink(outside / "private.mkv", lib() / "linked.mp4");
  std::filesystem::create_symlink("/dev/urandom", lib() / "noise.mp4");
  testing::make_fifo(lib() / "fifo.mp4");
  const auto named = [&](const char* name) { return (lib() / name).string(); };
  const auto unbuilt = [&](const char* name) { return "ffmpeg could not build a playback proxy for " + named(name) + ": "; };
  const std::pair<const char*, std::string> cases[] = {
      {"holiday.mp4", unbuilt("holiday.mp4") + "the file is not a video container this program reads (ffmpeg reads it as hls)"},
      {"joined.mp4", unbuilt("joined.mp4") + "the file is not a video container this program reads (ffmpeg reads it as concat)"},
      {"linked.mp4", "reading " + named("linked.mp4") + ": " + named("linked.mp4") + " is a symbolic link, which is not followed"},
      {"noise.mp4", "reading " + named("noise.mp4") + ": " + named("noise.mp4") + " is a symbolic link, which is not followed"},
      {"fifo.mp4", "reading " + named("fifo.mp4") + ": " + named("fifo.mp4") + " is not a regular file"},
  };
  for (const bool copy_hevc : {true, false}) {
    for (const auto& [name, refusal] : cases) {
      ProxyRequest asked = request(*ffmpeg, lib() / name);
      asked.copy_hevc = copy_hevc;
      Result<std::filesystem::path, std::string> built;
      EXPECT_TRUE(testing::returns_without_waiting_on(outside / "segment.ts", [&] { built = video_proxy_build(asked); }))
          << name << " made ffmpeg open a file outside the library";
      ASSERT_FALSE(built) << name;
      EXPECT_EQ(built.error(), refusal);
      EXPECT_EQ(files_in_proxies(), 0u) << name;
    }
  }
}

// The proxy is written into the folder that was checked, whatever its name leads to once ffmpeg
// runs: another computer that swaps the shard for a link then gets nothing through it.
TEST_F(VideoProxyBuild, TheProxyIsWrittenThroughTheFolderCheckedBeforeTheBuild) {
  TempDir outside;
  const auto shard = proxy_file_path(lib(), hash_of(0xab)).parent_path();
  const auto moved = dir_ / "moved-shard";
  testing::write_script(dir_ / "ffmpeg",
                        "for last; do :; done\n"
                        "case \" $* \" in *\" -y \"*)\n"
                        "  mv '" + shard.string() + "' '" + moved.string() + "'; ln -s '" + outside.path().string() + "' '" + shard.string() + "'\n"
                        "  cat '" + whole_mp4().string() + "' > \"${last#file:}\";;\n"
                        "esac\n");
  std::ofstream(lib() / "a.mov") << "movie";
  auto built = video_proxy_build(request(dir_ / "ffmpeg", lib() / "a.mov"));
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside.path()), std::filesystem::directory_iterator()), 0);
  EXPECT_EQ(platform::read_file(moved / proxy_file_path(lib(), hash_of(0xab)).filename()).value(),
            platform::read_file(whole_mp4()).value());
}

// A proxy cut at its size limit is no proxy: ffmpeg ends such a file as a finished one.
TEST_F(VideoProxyBuild, AProxyThatReachesItsSizeLimitIsRefused) {
  testing::write_script(dir_ / "ffmpeg",
                        "for last; do :; done\n"
                        "for arg; do [ \"$previous\" = -fs ] && limit=$arg; previous=$arg; done\n"
                        "case \" $* \" in *\" -y \"*) head -c \"$limit\" /dev/zero > \"${last#file:}\";; esac\n");
  std::ofstream(lib() / "a.mov") << "movie";
  auto built = video_proxy_build(request(dir_ / "ffmpeg", lib() / "a.mov"));
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "ffmpeg could not build a playback proxy for " + (lib() / "a.mov").string() +
                               ": it grew to " + std::to_string((64u << 20) + 8 * 5) +
                               " bytes, more than a proxy of a 5-byte video can need");
  EXPECT_EQ(files_in_proxies(), 0u);
}

// ffmpeg ends with 0 when a read of the original fails (it takes that for the input's end) and
// when it cannot finish the file: such a proxy is kept by no one, and the reason is the share's.
TEST_F(VideoProxyBuild, AConversionThatEndedWithZeroIsKeptOnlyWhenItsFileIsWhole) {
  std::ofstream(lib() / "a.mov") << "movie";
  const std::string half =
      "head -c " + std::to_string(std::filesystem::file_size(whole_mp4()) / 2) + " '" + whole_mp4().string() + "' > \"$out\"";
  const std::string whole = "cat '" + whole_mp4().string() + "' > \"$out\"";
  const std::string ten_seconds = "  Duration: 00:00:10.00, start: 0.000000, bitrate: 100 kb/s";
  const std::string unbuilt = "ffmpeg could not build a playback proxy for " + (lib() / "a.mov").string() + ": ";
  const struct {
    std::string probe;
    std::string convert;
    std::string refusal;
  } cases[] = {
      {"", half + "; echo '[error] Error writing trailer of file:/proc/self/fd/4: Input/output error' >&2",
       unbuilt + "writing the proxy failed: Input/output error"},
      {"", whole + "; echo '[error] file:/proc/self/fd/3: Input/output error' >&2",
       unbuilt + "reading the original failed: Input/output error"},
      {"", half, unbuilt + "it is not a complete MP4 file"},
      {ten_seconds, whole, unbuilt + "it holds 1.0 s of the original's 10.0 s"},
  };
  for (const auto& [probe, convert, refusal] : cases) {
    fake_ffmpeg(probe, convert);
    auto built = video_proxy_build(request(dir_ / "ffmpeg", lib() / "a.mov"));
    ASSERT_FALSE(built) << refusal;
    EXPECT_EQ(built.error(), refusal);
    EXPECT_EQ(files_in_proxies(), 0u) << refusal;
  }
  // A decoder's complaint about one damaged frame does not cost the proxy.
  fake_ffmpeg("  Duration: 00:00:01.00", whole + "; echo '[h264 @ 0x55] [error] error while decoding MB 3 4' >&2");
  auto built = video_proxy_build(request(dir_ / "ffmpeg", lib() / "a.mov"));
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(files_in_proxies(), 1u);
}

// Thirty frames, then one ten minutes later: the proxy keeps each frame's time instead of
// repeating the first for the whole gap, 18,000 frames written for 31 read.
TEST_F(VideoProxyBuild, AGapBetweenFramesIsKeptNotFilledWithCopies) {
  const auto ffmpeg = testing::system_ffmpeg();
  ASSERT_TRUE(ffmpeg) << "ffmpeg is not installed; the set-up installs it";
  const ChildCommand make{*ffmpeg,
                          {"-nostdin", "-y", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=30", "-frames:v",
                           "31", "-vf", "setpts='if(lt(N,30),N/30/TB,600/TB)'", "-fps_mode", "passthrough", "-c:v",
                           "mjpeg", (lib() / "long-gap.mkv").string()}};
  ASSERT_EQ(ffmpeg_run_captured(make, "long-gap.mkv").value().exit_code, 0u);
  auto built = video_proxy_build(request(*ffmpeg, lib() / "long-gap.mkv"));
  ASSERT_TRUE(built) << built.error();
  const ChildCommand count{*ffmpeg, {"-nostdin", "-i", built->string(), "-map", "0:v", "-c", "copy", "-f", "null", "-"}};
  const std::string report = ffmpeg_run_captured(count, "proxy").value().stderr_bytes;
  const std::size_t frames = report.rfind("frame=");
  ASSERT_NE(frames, std::string::npos) << report;
  EXPECT_EQ(std::stoul(report.substr(frames + 6)), 31u) << report;
  EXPECT_EQ(report_duration_ms(report).value_or(0) / 1000, 600u);
}

// Another computer can swap the original for another file once this program has opened it:
// ffmpeg reads the file that was opened, the frame and the proxy alike, never what the name
// leads to by the time it runs.
TEST_F(VideoProxyBuild, FfmpegReadsTheOpenedOriginalNotWhatItsNameLeadsToWhenItRuns) {
  const auto ffmpeg = testing::system_ffmpeg();
  ASSERT_TRUE(ffmpeg) << "ffmpeg is not installed; the set-up installs it";
  const auto original = lib() / "a.avi";
  const auto other = dir_ / "other.avi";
  testing::write_script(dir_ / "ffmpeg", "[ -e '" + other.string() + "' ] && mv '" + other.string() + "' '" +
                                             original.string() + "'\nexec '" + ffmpeg->string() + "' \"$@\"\n");
  const auto swap_ready = [&] {
    ASSERT_TRUE(testing::make_clip(*ffmpeg, original, "64x48", "mpeg4", 0.5));
    ASSERT_TRUE(testing::make_clip(*ffmpeg, other, "320x240", "mpeg4", 3.0));
  };

  swap_ready();
  const Result<VideoFrame, std::string> frame = video_frame_extract(dir_ / "ffmpeg", testing::video_opened(original), 512);
  ASSERT_TRUE(frame) << frame.error();
  EXPECT_EQ(frame->image.width, 64u);
  EXPECT_EQ(frame->duration_ms, 500u);

  swap_ready();
  auto built = video_proxy_build(request(dir_ / "ffmpeg", original));
  ASSERT_TRUE(built) << built.error();
  const std::optional<QuickTimeInfo> proxy = quicktime_read_file(*built);
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->width, 64u);
  EXPECT_LT(proxy->duration_ms.value_or(0), 1000u);
}

}  // namespace
}  // namespace quillory
