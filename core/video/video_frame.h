#pragma once
// A video's first frame and duration, read through ffmpeg.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.h"
#include "core/decode/media_decoder.h"
#include "core/video/video_input.h"

namespace quillory {

struct FrameSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const FrameSize&) const = default;
};

struct VideoFrame {
  std::optional<std::uint64_t> duration_ms;
  DecodedImage image;  // the first frame, 8-bit RGBA, brought down to the asked edge
  FrameSize display;   // the frame's size as shown, before that reduction
  // The container's creation time as ffmpeg reports it ("2021-07-14T10:20:30.000000Z"): the one
  // date of Matroska and WebM files, which have no movie header.
  std::optional<std::string> creation_time;
};

// ffmpeg's arguments for what it makes of the input: the first frame as raw RGBA (nothing to
// compress and decode again), its pixels made square, so that a wide-pixel video's frame has its
// display size, and brought down by ffmpeg itself to at most max_edge on its longer edge.
std::vector<std::string> video_frame_args(std::uint32_t max_edge);

// Runs the given ffmpeg (never one looked up again) for the first frame of the opened video,
// within 30 s; a failure names the video once and quotes ffmpeg's reason. Blocking.
Result<VideoFrame, std::string> video_frame_extract(const std::filesystem::path& ffmpeg, const VideoInput& video,
                                                    std::uint32_t max_edge);

// The size of the frame that ffmpeg's showinfo filter reported first ("s:3840x2160").
std::optional<FrameSize> report_frame_size(std::string_view report);

// The duration of the first "Duration: " line of ffmpeg's report, when that line gives one.
std::optional<std::uint64_t> report_duration_ms(std::string_view report);

// The value of the first "creation_time" line of what ffmpeg read (its report on the output
// after "Output #" does not count); none when there is no such line.
std::optional<std::string> report_creation_time(std::string_view report);

// Milliseconds from the digits after a duration's decimal point: "5" 500, "45" 450, "123456" 123.
std::optional<std::uint64_t> duration_fraction_ms(std::string_view digits);

}  // namespace quillory
