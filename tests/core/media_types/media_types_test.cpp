#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/media_types/classify.h"
#include "core/media_types/media_type.h"

namespace quillory {
namespace {

std::vector<std::string> tokens(const MediaTypeSet& set) {
  std::vector<std::string> out;
  set.for_each([&](MediaType type) { out.emplace_back(media_type_token(type)); });
  return out;
}

using Tokens = std::vector<std::string>;

std::vector<std::string> video(std::string_view name, const QuickTimeHints* hints = nullptr) {
  ClassifyInput input;
  input.is_video = true;
  input.filename = name;
  input.hints = hints;
  return tokens(media_types_classify(input));
}

TEST(MediaTypesVideo, CaptureModeFrameRateAndFileName) {
  QuickTimeHints mixed_case;
  mixed_case.capture_mode = "Time-Lapse";
  EXPECT_EQ(video("IMG_1.MOV", &mixed_case), Tokens{"time_lapse"});
  QuickTimeHints no_hyphen;
  no_hyphen.capture_mode = "timelapse";
  EXPECT_EQ(video("IMG_1.MOV", &no_hyphen), Tokens{});
  EXPECT_EQ(video("my_TimeLapse.mov", &no_hyphen), Tokens{"time_lapse"});

  QuickTimeHints fast;
  fast.frame_rate = 100.0;
  EXPECT_EQ(video("a.mov", &fast), Tokens{"slo_mo"});
  fast.frame_rate = 99.9;
  EXPECT_EQ(video("a.mov", &fast), Tokens{});
  fast.full_frame_rate_playback_intent = true;
  EXPECT_EQ(video("a.mov", &fast), Tokens{"slo_mo"});
  // hints that say neither leave the decision to the name; absent hints too
  QuickTimeHints plain;
  EXPECT_EQ(video("beach SLOMO.mov", &plain), Tokens{"slo_mo"});
  EXPECT_EQ(video("slow-mo.mp4"), Tokens{"slo_mo"});

  EXPECT_EQ(video("RPReplay_Final.mp4"), Tokens{"screen_recording"});
  EXPECT_EQ(video("Screen Recording 2024-01-01.mov"), Tokens{"screen_recording"});
  EXPECT_EQ(video("screenrec.mov"), Tokens{});
  // photo rules never apply to a video
  EXPECT_EQ(video("Screenshot panorama.mov"), Tokens{});
}

struct PhotoCase {
  const char* name;
  std::optional<std::uint32_t> width, height;
  std::optional<std::string_view> mime, make, lens, comment;
  std::optional<std::uint32_t> custom_rendered;
  Tokens expected;
};

TEST(MediaTypesPhoto, RuleTable) {
  const std::vector<PhotoCase> cases = {
      {"Screen Shot 2021-03-01 at 10.00.png", 1200, 800, "image/png", {}, {}, {}, {}, {"screenshot"}},
      {"Screen Shot 2021-03-01 at 10.00.png", 1200, 800, "image/png", "Apple", {}, {}, {}, {}},
      {"Screenshot_1.jpg", 1200, 800, "image/jpeg", {}, {}, {}, {}, {}},
      {"IMG_1.HEIC", 10, 10, "image/heic", "Apple", {}, "a Screenshot", {}, {"screenshot"}},
      {"IMG_1.HEIC", 10, 10, "image/heic", {}, {}, "screenshot", {}, {}},
      {"p.jpg", 4000, 2000, "image/jpeg", {}, {}, {}, {}, {"panorama"}},
      {"p.jpg", 3999, 2000, "image/jpeg", {}, {}, {}, {}, {}},
      {"p.jpg", 2000, 4000, "image/jpeg", {}, {}, {}, {}, {}},
      {"p.jpg", 2000, 4000, "image/jpeg", {}, {}, {}, 6, {"panorama"}},
      {"screenshot wide.png", 3000, 1000, "image/png", {}, {}, {}, {}, {"screenshot"}},
      {"screenshot wide.png", 3000, 1000, "image/png", {}, {}, {}, 6, {"panorama", "screenshot"}},
      {"p.jpg", 4000, 0, "image/jpeg", {}, {}, {}, {}, {}},
      {"p.jpg", {}, 1000, "image/jpeg", {}, {}, {}, {}, {}},
      {"s.jpg", 10, 10, "image/jpeg", "Apple", "iPhone 12 FRONT camera", {}, 8, {"selfie", "portrait"}},
      {"s.jpg", 10, 10, "image/jpeg", "Apple", {}, {}, 7, {"portrait"}},
      {"s.jpg", 10, 10, "image/jpeg", "Apple", "back camera", {}, 1, {}},
      {"slomo timelapse RPReplay.jpg", 10, 10, "image/jpeg", {}, {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    ClassifyInput input;
    input.filename = c.name;
    input.width = c.width;
    input.height = c.height;
    input.mime_type = c.mime;
    input.make = c.make;
    input.lens_model = c.lens;
    input.user_comment = c.comment;
    input.custom_rendered = c.custom_rendered;
    QuickTimeHints ignored;
    ignored.frame_rate = 240;
    input.hints = &ignored;  // a photo's hints are ignored
    EXPECT_EQ(tokens(media_types_classify(input)), c.expected)
        << c.name << " " << c.width.value_or(0) << "x" << c.height.value_or(0);
  }
}

TEST(MediaTypeTokens, TokensAreExactAndFilterAddsVideo) {
  EXPECT_EQ(media_type_from_token("selfie"), MediaType::Selfie);
  EXPECT_EQ(media_type_from_token("screen_recording"), MediaType::ScreenRecording);
  EXPECT_FALSE(media_type_from_token("Selfie"));
  EXPECT_FALSE(media_type_from_token("video"));
  for (std::size_t i = 0; i < kMediaTypeCount; ++i) {
    const auto type = static_cast<MediaType>(i);
    EXPECT_EQ(media_type_from_token(media_type_token(type)), type);
  }
}

}  // namespace
}  // namespace quillory
