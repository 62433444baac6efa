#pragma once
// What ffmpeg is given to read: the file this program opened itself, never a path or address
// that ffmpeg would open, and follow, on its own. The child inherits the descriptor and reads it
// through the file protocol alone, as /proc/self/fd/N: that reopens the very file that was
// opened (seekable, as a movie whose index sits at its end needs; this ffmpeg has no "fd:"
// protocol, and a pipe cannot seek). And only in the containers a video comes in: a playlist, a
// concatenation list or an image sequence, which would make ffmpeg open further files by their
// names, is refused before any of it is read.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/process/child_process.h"
#include "platform/owned_fd.h"

namespace quillory {

// The number the child reads its input under, and the input as ffmpeg is told it.
inline constexpr int kFfmpegInputFd = 3;
inline constexpr std::string_view kFfmpegInputUrl = "file:/proc/self/fd/3";

// The containers of camera, phone and web videos, as ffmpeg names its readers for them.
inline constexpr std::string_view kVideoContainers = "mov,matroska,avi,mpegts,mpeg,asf";

struct VideoInput {
  platform::OwnedFd fd;
  std::string shown;  // the file's path as failure texts name it
};

// An original of the library: below the root with no link on the way, a regular file, never
// waited on. The failure reads "reading {path}: {cause}".
Result<VideoInput, std::string> video_input_open_below(const std::filesystem::path& root,
                                                       const std::filesystem::path& path);
// A second descriptor of a file opened already (the import's source, inside the library or one
// the user picked elsewhere).
Result<VideoInput, std::string> video_input_share(int fd, std::string shown);

// The command that runs `ffmpeg` on the input: "-nostdin" and the report arguments, `before`
// (options for the whole run), the input with its protocol and container lists, then `after`
// (what to make of it). The input's descriptor is inherited; more may be added by the caller.
ChildCommand video_input_command(const std::filesystem::path& ffmpeg, const VideoInput& input,
                                 const std::vector<std::string>& before, const std::vector<std::string>& after);

// The reason to quote for a failed run on the input, from its report (as read under the report
// arguments): a container outside the list said in plain words, else ffmpeg's last error line
// without the name it gives the input.
std::string video_input_failure_reason(std::string_view report);

}  // namespace quillory
