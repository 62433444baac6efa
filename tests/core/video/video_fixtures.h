#pragma once
// Small clips made with the installed ffmpeg, and stand-in ffmpeg scripts for the runs whose
// timing a test controls.
#include <filesystem>
#include <optional>
#include <string>

#include "core/video/video_input.h"

namespace quillory::testing {

// /usr/bin/ffmpeg when installed.
std::optional<std::filesystem::path> system_ffmpeg();
// Makes a clip of the given length with ffmpeg's test source, with a tone in audio_codec unless
// that is empty; false when ffmpeg failed.
bool make_clip(const std::filesystem::path& ffmpeg, const std::filesystem::path& out, const std::string& size,
               const std::string& video_codec, double seconds, const std::string& audio_codec = "");
// Writes an executable shell script.
void write_script(const std::filesystem::path& path, const std::string& body);
// The file opened as ffmpeg receives a video (below its own folder).
VideoInput video_opened(const std::filesystem::path& file);

}  // namespace quillory::testing
