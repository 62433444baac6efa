#include "core/video/video_proxy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <system_error>

#include "core/base/path_text.h"
#include "core/base/uuid.h"
#include "core/library/library_paths.h"
#include "core/library/share_files.h"
#include "core/video/ffmpeg_run.h"

namespace quillory {

namespace {

constexpr std::string_view kScaleFilter =
    "scale='min(iw,if(gte(iw,ih),1920,1080))':'min(ih,if(gte(iw,ih),1080,1920))'"
    ":force_original_aspect_ratio=decrease:force_divisible_by=2";

bool names_regular_file(const platform::OwnedFd& folder, const std::string& name) {
  struct stat info {};
  return ::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

std::string thread_text(unsigned threads) { return std::to_string(threads == 0 ? 1 : threads); }

Status<std::error_code> flush_to_disk(const platform::OwnedFd& folder, const std::string& name) {
  const int fd = ::openat(folder.get(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return make_unexpected(std::error_code(errno, std::generic_category()));
  const int synced = ::fsync(fd);
  const int sync_error = errno;
  ::close(fd);
  if (synced != 0) return make_unexpected(std::error_code(sync_error, std::generic_category()));
  return {};
}

// Moves the finished file into place inside the proxies folder opened before the build (the
// move never follows a link planted since); another build of the same content that placed its
// proxy first counts as success.
Result<std::filesystem::path, std::string> place_proxy(const platform::OwnedFd& folder, const std::string& tmp,
                                                       const std::filesystem::path& proxy) {
  const std::string name = proxy.filename().string();
  if (names_regular_file(folder, name)) {
    (void)platform::remove_at(folder, tmp);
    return proxy;
  }
  std::error_code ec;
  if (Status<std::error_code> flushed = flush_to_disk(folder, tmp); !flushed) {
    ec = flushed.error();
  } else if (Status<IoError> moved = platform::rename_at(folder, tmp, name); !moved) {
    ec = moved.error().code;
  }
  if (ec) {
    (void)platform::remove_at(folder, tmp);
    if (names_regular_file(folder, name)) return proxy;
    return make_unexpected("placing playback proxy " + path_text(proxy) + " failed: " + ec.message());
  }
  return proxy;
}

}  // namespace

std::optional<std::string> stream_codec(std::string_view report, std::string_view marker) {
  for (std::string_view line : report_lines(report)) {
    line = skip_leading_space(line);
    if (!line.starts_with("Stream #")) continue;
    const std::size_t at = line.find(marker);
    if (at == std::string_view::npos) continue;
    std::string_view after = line.substr(at + marker.size());
    after = after.substr(0, after.find(marker));
    const std::size_t stop = after.find_first_of(" \t\r\n\f\v(,");
    const std::string_view name = after.substr(0, stop);
    if (name.empty()) continue;
    std::string lowered(name);
    for (char& c : lowered) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
  }
  return std::nullopt;
}

std::vector<std::string> video_proxy_args(const ProxyCodecs& codecs, unsigned threads, bool copy_hevc) {
  std::vector<std::string> args{"-map", "0:v:0", "-map", "0:a:0?", "-sn", "-dn"};
  const std::string video = codecs.video.value_or("");
  if (video == "h264") {
    args.insert(args.end(), {"-c:v", "copy"});
  } else if (video == "hevc" && copy_hevc) {
    args.insert(args.end(), {"-c:v", "copy", "-tag:v", "hvc1"});
  } else {
    args.insert(args.end(), {"-vf", std::string(kScaleFilter), "-c:v", "libx264", "-preset", "veryfast", "-crf",
                             "23", "-pix_fmt", "yuv420p"});
  }
  if (codecs.audio.value_or("") == "aac") {
    args.insert(args.end(), {"-c:a", "copy"});
  } else {
    args.insert(args.end(), {"-c:a", "aac"});
  }
  args.insert(args.end(), {"-threads", thread_text(threads), "-movflags", "+faststart", "-f", "mp4"});
  return args;
}

Result<std::filesystem::path, std::string> video_proxy_build(const ProxyRequest& request) {
  std::filesystem::path proxy = proxy_file_path(request.library_root, request.content_hash);
  if (!request.copy_hevc) proxy.replace_extension().concat(kProxyH264Suffix);
  const std::filesystem::path folder = proxy.parent_path();
  Result<platform::OwnedFd, IoError> opened = share_dir_open(folder, platform::MissingFolders::Create);
  if (!opened) return make_unexpected("creating proxies dir " + path_text(folder) + " failed: " + opened.error().text());
  if (names_regular_file(*opened, proxy.filename().string())) return proxy;

  const std::string source = path_text(request.source);
  ChildCommand probe_command{request.ffmpeg, {"-nostdin"}};
  probe_command.args.insert(probe_command.args.end(), std::begin(kFfmpegReportArgs), std::end(kFfmpegReportArgs));
  probe_command.args.insert(probe_command.args.end(), {"-i", request.source.string()});
  Result<CapturedOutput, std::string> probe = ffmpeg_run_captured(probe_command, source);
  if (!probe) return make_unexpected(std::move(probe.error()));
  const std::string report = report_read_levels(utf8_lossy(probe->stderr_bytes)).text;
  const ProxyCodecs codecs{stream_codec(report, "Video: "), stream_codec(report, "Audio: ")};

  const std::string tmp_name = proxy.filename().string() + ".tmp-" + Uuid::new_v4().to_string();
  const std::filesystem::path tmp = folder / tmp_name;

  ChildCommand convert{request.ffmpeg, {"-nostdin"}};
  convert.args.insert(convert.args.end(), std::begin(kFfmpegReportArgs), std::end(kFfmpegReportArgs));
  convert.args.insert(convert.args.end(), {"-y", "-threads", thread_text(request.threads), "-i", request.source.string()});
  for (std::string& arg : video_proxy_args(codecs, request.threads, request.copy_hevc)) convert.args.push_back(std::move(arg));
  convert.args.push_back(tmp.string());

  Result<CapturedOutput, RunError> run = subprocess_run_captured(convert, source, request.cancel, kProxyBuildLimit);
  std::optional<std::string> failure;
  if (!run && run.error().is_cancelled()) {
    failure = "the playback proxy for " + source + " was cancelled";
  } else if (!run) {
    failure = std::move(run.error().text);
  } else if (run->exit_code != 0) {
    failure = "ffmpeg could not build a playback proxy for " + source + ": " +
              report_failure_reason(report_read_levels(utf8_lossy(run->stderr_bytes)));
  }
  if (failure) {
    (void)platform::remove_at(*opened, tmp_name);
    return make_unexpected(std::move(*failure));
  }
  return place_proxy(*opened, tmp_name, proxy);
}

}  // namespace quillory
