#include "core/media_types/classify.h"

#include <initializer_list>
#include <string>

namespace quillory {

namespace {

constexpr std::uint32_t kCustomRenderedPanorama = 6;
constexpr std::uint32_t kCustomRenderedPortrait = 7;
constexpr std::uint32_t kCustomRenderedPortraitDepth = 8;
constexpr double kSlowMotionFrameRate = 100.0;
constexpr double kPanoramaAspect = 2.0;

// Lower-cases ASCII letters only. Every word tested below is ASCII without "k", and the only
// non-ASCII characters whose full Unicode lower-case mapping yields ASCII are the Kelvin sign
// (to "k") and the dotted capital I (to "i" plus a combining dot, which no word can match), so
// the tests give the same answers as on the fully lower-cased text.
std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  for (const auto word : words) {
    if (text.find(word) != std::string_view::npos) return true;
  }
  return false;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && lower_ascii(a) == lower_ascii(b);
}

MediaTypeSet classify_video(const ClassifyInput& input) {
  MediaTypeSet labels;
  const std::string name = lower_ascii(input.filename);
  const QuickTimeHints* hints = input.hints;

  const bool time_lapse_mode =
      hints && hints->capture_mode && equals_ignoring_ascii_case(*hints->capture_mode, "time-lapse");
  if (time_lapse_mode || contains_any(name, {"timelapse", "time-lapse", "time_lapse"})) {
    labels.insert(MediaType::TimeLapse);
  }

  const bool slow_by_hints =
      hints && (hints->full_frame_rate_playback_intent ||
                (hints->frame_rate && *hints->frame_rate >= kSlowMotionFrameRate));
  if (slow_by_hints || contains_any(name, {"slomo", "slow-mo", "slowmotion"})) {
    labels.insert(MediaType::SloMo);
  }

  if (contains_any(name, {"rpreplay", "screenrecording", "screen recording", "screen-recording",
                          "screen_recording"})) {
    labels.insert(MediaType::ScreenRecording);
  }
  return labels;
}

MediaTypeSet classify_photo(const ClassifyInput& input) {
  MediaTypeSet labels;
  const std::string name = lower_ascii(input.filename);

  const bool screenshot_by_comment =
      input.user_comment && input.user_comment->find("Screenshot") != std::string_view::npos;
  const bool screenshot_by_name = input.mime_type == "image/png" && !input.make &&
                                  (name.starts_with("screenshot") || name.starts_with("screen shot"));
  const bool screenshot = screenshot_by_comment || screenshot_by_name;
  if (screenshot) labels.insert(MediaType::Screenshot);

  if (input.lens_model && lower_ascii(*input.lens_model).find("front") != std::string::npos) {
    labels.insert(MediaType::Selfie);
  }

  if (input.custom_rendered == kCustomRenderedPortrait ||
      input.custom_rendered == kCustomRenderedPortraitDepth) {
    labels.insert(MediaType::Portrait);
  }

  // The aspect rule is landscape-only; tall panoramas are known only from CustomRendered.
  const bool wide = input.width && input.height && *input.height > 0 && *input.width > *input.height &&
                    static_cast<double>(*input.width) / static_cast<double>(*input.height) >=
                        kPanoramaAspect;
  if (input.custom_rendered == kCustomRenderedPanorama || (!screenshot && wide)) {
    labels.insert(MediaType::Panorama);
  }
  return labels;
}

}  // namespace

MediaTypeSet media_types_classify(const ClassifyInput& input) {
  return input.is_video ? classify_video(input) : classify_photo(input);
}

}  // namespace quillory
