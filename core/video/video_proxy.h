#pragma once
// The video module runs ffmpeg for what the program needs of videos: their first frame and
// duration, and playback proxies built once per content. It uses library, oplog, decode and
// process.
//
// Playback proxies: an MP4 copy of a video that the web view can play (H.264 or HEVC tagged
// "hvc1", AAC audio, index at the front), kept in the library's .quillory/proxies folder under
// the original's content hash and made once per content.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/process/captured_run.h"

namespace quillory {

inline constexpr std::chrono::milliseconds kProxyBuildLimit{900'000};

struct ProxyRequest {
  std::filesystem::path ffmpeg;
  std::filesystem::path library_root;
  std::filesystem::path source;  // the original, below library_root; the build opens it itself
  RunCancelFlag cancel;
  ContentHash content_hash;
  unsigned threads = 1;  // 0 counts as 1
  // False for a web view that cannot decode HEVC: the video is then converted to H.264 and the
  // proxy kept under a name of its own (kProxyH264Suffix), beside the one that copies HEVC.
  bool copy_hevc = true;
};

inline constexpr std::string_view kProxyH264Suffix = ".h264.mp4";

struct ProxyCodecs {
  std::optional<std::string> video;  // lower-case, as ffmpeg names it: h264, hevc, ...
  std::optional<std::string> audio;
};

// The proxy's path, built first when missing; or the failure's text. Blocks for as long as
// ffmpeg runs (a 30 s probe and a conversion of up to 900 s).
Result<std::filesystem::path, std::string> video_proxy_build(const ProxyRequest& request);

// The codec named after `marker` ("Video: " or "Audio: ") on the report's first "Stream #" line
// that has one.
std::optional<std::string> stream_codec(std::string_view report, std::string_view marker);

// ffmpeg's output arguments for a proxy of streams in these codecs; HEVC video is converted
// unless `copy_hevc`.
std::vector<std::string> video_proxy_args(const ProxyCodecs& codecs, unsigned threads, bool copy_hevc = true);

}  // namespace quillory
