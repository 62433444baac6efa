#include "core/video/video_proxy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <system_error>

#include "core/base/path_text.h"
#include "core/hash/read_only_file.h"
#include "core/library/library_paths.h"
#include "core/library/share_files.h"
#include "core/library/share_temporaries.h"
#include "core/quicktime/quicktime_info.h"
#include "core/video/ffmpeg_run.h"
#include "core/video/video_frame.h"
#include "core/video/video_input.h"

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

// The number the child writes the proxy under.
constexpr int kProxyOutputFd = 4;

// A conversion that reads and writes nothing this long waits for input that does not come.
constexpr std::chrono::milliseconds kProxyIdleLimit{60'000};

// What a proxy may write: its copied streams come to about the original's size, and a conversion
// at the proxy's quality (CRF 23, at most 1080p) to a few times that of whatever a camera wrote;
// eight times and 64 MiB is room for both, and a bound for a file made to grow without end.
std::uint64_t proxy_byte_limit(std::uint64_t original_bytes) {
  constexpr std::uint64_t kRoom = std::uint64_t{64} << 20;
  return kRoom + std::min<std::uint64_t>(original_bytes, (UINT64_MAX - kRoom) / 8) * 8;
}

// The length written at most: the original's own and a second more, so that frames repeated past
// its end are never written.
std::string proxy_duration_text(std::uint64_t duration_ms) {
  const std::uint64_t ms = duration_ms + 1000;
  std::string fraction = std::to_string(ms % 1000);
  fraction.insert(0, 3 - fraction.size(), '0');
  return std::to_string(ms / 1000) + "." + fraction;
}

// The new temporary file, inside the proxies folder opened before the build: never through a
// link, never over a file that is there.
Result<platform::OwnedFd, std::error_code> temporary_create(const platform::OwnedFd& folder, const std::string& name) {
  platform::OwnedFd fd(::openat(folder.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.is_open()) return make_unexpected(std::error_code(errno, std::generic_category()));
  return fd;
}

// How far a proxy's length may fall short of the original's: its streams end a little apart,
// and containers round their lengths.
std::uint64_t proxy_length_slack_ms(std::uint64_t duration_ms) { return std::max<std::uint64_t>(1000, duration_ms / 50); }

std::string seconds_text(std::uint64_t ms) {
  return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

// Why the written proxy is not one ffmpeg finished: a read of it failed, it is no complete MP4,
// or (when the original's length is known) it holds less of the video than the original.
std::optional<std::string> proxy_file_fault(const ReadOnlyFile& file, std::optional<std::uint64_t> original_ms) {
  const Result<bool, IoError> complete = quicktime_file_complete(file);
  if (!complete) return "reading it back failed: " + complete.error().text();
  if (!*complete) return std::string("it is not a complete MP4 file");
  if (!original_ms) return std::nullopt;
  const std::uint64_t held = quicktime_read_file(file).value_or(QuickTimeInfo{}).duration_ms.value_or(0);
  if (held + proxy_length_slack_ms(*original_ms) >= *original_ms) return std::nullopt;
  return "it holds " + seconds_text(held) + " of the original's " + seconds_text(*original_ms);
}

Result<ReadOnlyFile, IoError> open_in(const platform::OwnedFd& folder, const std::string& name) {
  platform::OwnedFd fd(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.is_open()) return make_unexpected(IoError::from_errno(errno));
  return ReadOnlyFile::adopt(std::move(fd));
}

// The written file, read through the descriptor it was written through.
Result<ReadOnlyFile, IoError> read_back(const platform::OwnedFd& written) {
  platform::OwnedFd copy(::fcntl(written.get(), F_DUPFD_CLOEXEC, 0));
  if (!copy.is_open()) return make_unexpected(IoError::from_errno(errno));
  return ReadOnlyFile::adopt(std::move(copy));
}

// Whether the opened folder holds a proxy that a build finished (a broken one, left by a build
// that the share failed, is built anew); the read's failure when the share does not answer.
Result<bool, std::string> whole_proxy_at(const platform::OwnedFd& folder, const std::filesystem::path& proxy) {
  const std::string name = proxy.filename().string();
  if (!names_regular_file(folder, name)) return false;
  Result<ReadOnlyFile, IoError> file = open_in(folder, name);
  Result<bool, IoError> complete = file ? quicktime_file_complete(*file) : make_unexpected(file.error());
  if (!complete) return make_unexpected("reading playback proxy " + path_text(proxy) + " failed: " + complete.error().text());
  return *complete;
}

// The errors of a file that ffmpeg reports and still ends with 0: a read of the input that failed
// ends the input as if it were its end, and a trailer it could not write leaves the file unfinished.
// A decoder's complaint about a damaged frame is none of them.
constexpr int kFileErrors[] = {EIO, ENOSPC, EDQUOT, EROFS, ESTALE, ENOTCONN, ENXIO};

std::string after_last_colon(const std::string& line) {
  const std::size_t colon = line.rfind(": ");
  return colon == std::string::npos ? line : line.substr(colon + 2);
}

// The failure of a file that the conversion's report tells of, in the build's words.
std::optional<std::string> file_failure(const LeveledReport& report, const std::string& output_url) {
  for (const std::string& line : report.errors) {
    bool failed = line.find("Error writing trailer") != std::string::npos;
    for (const int error : kFileErrors) failed = failed || line.find(std::generic_category().message(error)) != std::string::npos;
    if (!failed) continue;
    if (line.find(output_url) != std::string::npos) return "writing the proxy failed: " + after_last_colon(line);
    if (line.find(kFfmpegInputUrl) != std::string::npos) return "reading the original failed: " + after_last_colon(line);
    return stderr_tail(line);
  }
  return std::nullopt;
}

// Moves the finished file into place inside the proxies folder opened before the build (the
// move never follows a link planted since); another build of the same content that placed a
// whole proxy first counts as success, and one that is not whole is replaced.
Result<std::filesystem::path, std::string> place_proxy(const platform::OwnedFd& folder, platform::OwnedFd written,
                                                       const std::string& tmp, const std::filesystem::path& proxy) {
  const std::string name = proxy.filename().string();
  if (whole_proxy_at(folder, proxy).value_or(false)) {
    (void)platform::remove_at(folder, tmp);
    return proxy;
  }
  std::error_code ec;
  if (::fsync(written.get()) != 0 || written.close() != 0) {
    ec = std::error_code(errno, std::generic_category());
  } else if (Status<IoError> moved = platform::rename_at(folder, tmp, name); !moved) {
    ec = moved.error().code;
  }
  if (ec) {
    (void)platform::remove_at(folder, tmp);
    if (whole_proxy_at(folder, proxy).value_or(false)) return proxy;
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
    // Each frame keeps its time: a constant rate would fill a gap between two frames with copies
    // of the first, a million of them for a gap of ten hours.
    args.insert(args.end(), {"-vf", std::string(kScaleFilter), "-c:v", "libx264", "-preset", "veryfast", "-crf",
                             "23", "-pix_fmt", "yuv420p", "-fps_mode", "vfr"});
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
  Result<bool, std::string> placed = whole_proxy_at(*opened, proxy);
  if (!placed) return make_unexpected(std::move(placed.error()));
  if (*placed) return proxy;

  // ffmpeg reads the original this build opened, and writes the file it created: no name that
  // another computer could have pointed elsewhere since reaches it.
  Result<VideoInput, std::string> input = video_input_open_below(request.library_root, request.source);
  if (!input) return make_unexpected(std::move(input.error()));
  const std::string source = input->shown;
  struct stat original {};
  if (::fstat(input->fd.get(), &original) != 0) return make_unexpected("reading " + source + ": " + std::strerror(errno));
  Result<CapturedOutput, std::string> probe = ffmpeg_run_captured(video_input_command(request.ffmpeg, *input, {}, {}), source);
  if (!probe) return make_unexpected(std::move(probe.error()));
  const std::string report = report_read_levels(utf8_lossy(probe->stderr_bytes)).text;
  const ProxyCodecs codecs{stream_codec(report, "Video: "), stream_codec(report, "Audio: ")};
  const std::optional<std::uint64_t> duration = report_duration_ms(report);
  const std::uint64_t byte_limit = proxy_byte_limit(static_cast<std::uint64_t>(original.st_size));

  const std::string tmp_name = share_temporary_name(proxy.filename().string());
  Result<platform::OwnedFd, std::error_code> tmp = temporary_create(*opened, tmp_name);
  if (!tmp) return make_unexpected("placing playback proxy " + path_text(proxy) + " failed: " + tmp.error().message());

  std::vector<std::string> output = video_proxy_args(codecs, request.threads, request.copy_hevc);
  if (duration) output.insert(output.end(), {"-t", proxy_duration_text(*duration)});
  const std::string output_url = "file:/proc/self/fd/" + std::to_string(kProxyOutputFd);
  output.insert(output.end(), {"-fs", std::to_string(byte_limit), output_url});
  ChildCommand convert =
      video_input_command(request.ffmpeg, *input, {"-y", "-threads", thread_text(request.threads)}, output);
  convert.inherited.push_back({tmp->get(), kProxyOutputFd});

  Result<CapturedOutput, RunError> run =
      subprocess_run_captured(convert, source, request.cancel, kProxyBuildLimit, kProxyIdleLimit);
  const std::string unbuilt = "ffmpeg could not build a playback proxy for " + source + ": ";
  struct stat written {};
  std::optional<std::string> failure;
  if (!run && run.error().is_cancelled()) {
    failure = "the playback proxy for " + source + " was cancelled";
  } else if (!run) {
    failure = std::move(run.error().text);
  } else if (run->stalled) {
    failure = unbuilt + "it read and wrote nothing for " + std::to_string(kProxyIdleLimit.count() / 1000) + " s";
  } else if (run->deadline_passed) {
    failure = unbuilt + "it took longer than the " + std::to_string(kProxyBuildLimit.count() / 1000) +
              " s a proxy build may take";
  } else if (run->exit_code != 0) {
    failure = unbuilt + video_input_failure_reason(utf8_lossy(run->stderr_bytes));
  } else if (std::optional<std::string> file = file_failure(report_read_levels(utf8_lossy(run->stderr_bytes)), output_url)) {
    failure = unbuilt + *file;
  } else if (::fstat(tmp->get(), &written) != 0) {
    failure = unbuilt + "reading it back failed: " + std::strerror(errno);
  } else if (static_cast<std::uint64_t>(written.st_size) >= byte_limit) {
    // ffmpeg ends a file cut at its size limit as a finished one.
    failure = unbuilt + "it grew to " + std::to_string(byte_limit) + " bytes, more than a proxy of a " +
              std::to_string(original.st_size) + "-byte video can need";
  } else {
    Result<ReadOnlyFile, IoError> back = read_back(*tmp);
    failure = back ? proxy_file_fault(*back, duration) : "reading it back failed: " + back.error().text();
    if (failure) failure = unbuilt + *failure;
  }
  if (failure) {
    (void)platform::remove_at(*opened, tmp_name);
    return make_unexpected(std::move(*failure));
  }
  return place_proxy(*opened, std::move(*tmp), tmp_name, proxy);
}

}  // namespace quillory
