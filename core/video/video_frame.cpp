#include "core/video/video_frame.h"

#include <span>
#include <vector>

#include "core/base/path_text.h"
#include "core/decode/pixel_budget.h"
#include "core/decode/image_reader.h"
#include "core/video/ffmpeg_run.h"

namespace quillory {

namespace {

// Wide (or tall) pixels stretched to square ones, so that the frame has the proportions the video
// is shown at: the edge that the sample aspect ratio lengthens grows, to an even size, and a
// video of square (or unstated) pixels passes through untouched. showinfo then reports that
// display size, before the frame is brought down to the asked edge in the same pass that turns
// it into RGBA (a frame already within it is only converted, as it always was).
std::string frame_filter(std::uint32_t max_edge) {
  const std::string edge = std::to_string(max_edge);
  return "scale=w='if(gt(sar,1),round(iw*sar/2)*2,iw)':h='if(lt(sar,1)*gt(sar,0),round(ih/sar/2)*2,ih)',setsar=1,"
         "showinfo,scale=w='if(gte(iw,ih),min(iw," + edge + "),max(1,floor(min(ih," + edge + ")*iw/ih)))':"
         "h='if(gte(iw,ih),max(1,floor(min(iw," + edge + ")*ih/iw)),min(ih," + edge + "))'";
}

// An unsigned decimal: one optional leading "+", then digits only, not empty.
std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string_view trim(std::string_view text) {
  const std::string_view space = " \t\r\n\f\v";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(space);
  return text.substr(first, last - first + 1);
}

std::optional<std::uint64_t> duration_field_ms(std::string_view field) {
  const std::size_t first_colon = field.find(':');
  if (first_colon == std::string_view::npos) return std::nullopt;
  const std::size_t second_colon = field.find(':', first_colon + 1);
  if (second_colon == std::string_view::npos) return std::nullopt;
  const auto hours = parse_unsigned(field.substr(0, first_colon));
  const auto minutes = parse_unsigned(field.substr(first_colon + 1, second_colon - first_colon - 1));
  const std::string_view rest = field.substr(second_colon + 1);
  const std::size_t dot = rest.find('.');
  if (!hours || !minutes || dot == std::string_view::npos) return std::nullopt;
  const auto seconds = parse_unsigned(rest.substr(0, dot));
  const auto fraction = duration_fraction_ms(rest.substr(dot + 1));
  if (!seconds || !fraction) return std::nullopt;
  return ((*hours * 60 + *minutes) * 60 + *seconds) * 1000 + *fraction;
}

}  // namespace

std::optional<std::uint64_t> duration_fraction_ms(std::string_view digits) {
  const std::string_view taken = digits.substr(0, std::min<std::size_t>(3, digits.size()));
  if (taken.empty()) return std::nullopt;
  const auto value = parse_unsigned(taken);
  if (!value) return std::nullopt;
  std::uint64_t scale = 1;
  for (std::size_t i = taken.size(); i < 3; ++i) scale *= 10;
  return *value * scale;
}

std::optional<std::uint64_t> report_duration_ms(std::string_view report) {
  constexpr std::string_view kMarker = "Duration: ";
  for (std::string_view line : report_lines(report)) {
    line = skip_leading_space(line);
    if (!line.starts_with(kMarker)) continue;
    std::string_view field = line.substr(kMarker.size());
    field = trim(field.substr(0, field.find(',')));
    return duration_field_ms(field);
  }
  return std::nullopt;
}

std::optional<std::string> report_creation_time(std::string_view report) {
  constexpr std::string_view kKey = "creation_time";
  for (std::string_view line : report_lines(report)) {
    line = skip_leading_space(line);
    if (line.starts_with("Output #")) break;
    if (!line.starts_with(kKey)) continue;
    const std::string_view rest = skip_leading_space(line.substr(kKey.size()));
    if (!rest.starts_with(':')) continue;
    const std::string_view value = trim(rest.substr(1));
    if (!value.empty()) return std::string(value);
  }
  return std::nullopt;
}

std::optional<FrameSize> report_frame_size(std::string_view report) {
  for (std::string_view line : report_lines(report)) {
    if (line.find("showinfo") == std::string_view::npos) continue;
    const std::size_t at = line.find(" s:");
    if (at == std::string_view::npos) continue;
    std::string_view field = line.substr(at + 3);
    field = field.substr(0, field.find(' '));
    const std::size_t x = field.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto width = parse_unsigned(field.substr(0, x));
    const auto height = parse_unsigned(field.substr(x + 1));
    if (!width || !height || *width == 0 || *height == 0 || *width > UINT32_MAX || *height > UINT32_MAX) {
      return std::nullopt;
    }
    return FrameSize{static_cast<std::uint32_t>(*width), static_cast<std::uint32_t>(*height)};
  }
  return std::nullopt;
}

std::vector<std::string> video_frame_args(std::uint32_t max_edge) {
  return {"-frames:v", "1", "-vf", frame_filter(max_edge), "-f", "image2pipe", "-c:v", "pam", "-pix_fmt", "rgba", "-"};
}

Result<VideoFrame, std::string> video_frame_extract(const std::filesystem::path& ffmpeg, const VideoInput& video,
                                                    std::uint32_t max_edge) {
  const ChildCommand command = video_input_command(ffmpeg, video, {}, video_frame_args(max_edge));
  Result<CapturedOutput, std::string> run = ffmpeg_run_captured(command, video.shown);
  if (!run) return make_unexpected(std::move(run.error()));

  const std::string stderr_text = utf8_lossy(run->stderr_bytes);
  if (run->exit_code != 0 || run->stdout_bytes.empty()) {
    // The caller's report names the file beside the reason.
    return make_unexpected("ffmpeg could not decode a first frame: " + video_input_failure_reason(stderr_text));
  }
  const std::span<const std::uint8_t> pam(reinterpret_cast<const std::uint8_t*>(run->stdout_bytes.data()),
                                          run->stdout_bytes.size());
  CodecResult image = decode_pam(pam, kReaderAllocationLimit);
  if (!image) return make_unexpected("ffmpeg's frame is unreadable: " + image.error());
  const LeveledReport report = report_read_levels(stderr_text);
  const FrameSize shown_size = report_frame_size(report.text).value_or(FrameSize{image->width, image->height});
  return VideoFrame{report_duration_ms(report.text), std::move(*image), shown_size, report_creation_time(report.text)};
}

}  // namespace quillory
