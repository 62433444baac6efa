#include "core/video/video_input.h"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

#include "core/base/path_text.h"
#include "core/video/ffmpeg_run.h"
#include "platform/files.h"

namespace quillory {

namespace {

// The reader ffmpeg chose for a file outside the container list: the context of its refusal
// ("[hls @ 0x55…] Format not on whitelist …").
std::optional<std::string> refused_container(std::string_view report) {
  for (std::string_view line : report_lines(report)) {
    if (!line.starts_with('[') || line.find("] Format not on whitelist") == std::string_view::npos) continue;
    const std::size_t at = line.find(" @ ");
    if (at == std::string_view::npos) continue;
    return std::string(line.substr(1, at - 1));
  }
  return std::nullopt;
}

}  // namespace

Result<VideoInput, std::string> video_input_open_below(const std::filesystem::path& root,
                                                       const std::filesystem::path& path) {
  Result<platform::OpenedBelow, IoError> opened = platform::open_regular_below(root, path);
  if (!opened) return make_unexpected("reading " + path_text(path) + ": " + opened.error().text());
  return VideoInput{std::move(opened->fd), path_text(path)};
}

Result<VideoInput, std::string> video_input_share(int fd, std::string shown) {
  platform::OwnedFd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!copy.is_open()) return make_unexpected("reading " + shown + ": " + std::generic_category().message(errno));
  return VideoInput{std::move(copy), std::move(shown)};
}

ChildCommand video_input_command(const std::filesystem::path& ffmpeg, const VideoInput& input,
                                 const std::vector<std::string>& before, const std::vector<std::string>& after) {
  ChildCommand command{ffmpeg, {"-nostdin"}};
  command.args.insert(command.args.end(), std::begin(kFfmpegReportArgs), std::end(kFfmpegReportArgs));
  command.args.insert(command.args.end(), before.begin(), before.end());
  command.args.insert(command.args.end(), {"-protocol_whitelist", "file", "-format_whitelist",
                                           std::string(kVideoContainers), "-i", std::string(kFfmpegInputUrl)});
  command.args.insert(command.args.end(), after.begin(), after.end());
  command.inherited.push_back({input.fd.get(), kFfmpegInputFd});
  return command;
}

std::string video_input_failure_reason(std::string_view report) {
  const LeveledReport read = report_read_levels(report);
  if (std::optional<std::string> container = refused_container(read.text)) {
    return "the file is not a video container this program reads (ffmpeg reads it as " + *container + ")";
  }
  std::string reason = report_failure_reason(read);
  const std::string named = std::string(kFfmpegInputUrl) + ": ";
  if (reason.starts_with(named)) reason.erase(0, named.size());
  return reason;
}

}  // namespace quillory
