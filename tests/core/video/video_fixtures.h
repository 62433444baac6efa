#pragma once
// Small clips made with the installed ffmpeg, and stand-in ffmpeg scripts for the runs whose
// timing a test controls.
#include <filesystem>
#include <optional>
#include <string>

namespace quillory::testing {

// /usr/bin/ffmpeg when installed.
std::optional<std::filesystem::path> system_ffmpeg();
// Makes a clip of the given length with ffmpeg's test source, with a tone in audio_codec unless
// that is empty; false when ffmpeg failed.
bool make_clip(const std::filesystem::path& ffmpeg, const std::filesystem::path& out, const std::string& size,
               const std::string& video_codec, double seconds, const std::string& audio_codec = "");
// Writes an executable shell script.
void write_script(const std::filesystem::path& path, const std::string& body);

}  // namespace quillory::testing
