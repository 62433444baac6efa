#pragma once
// The media-type classifier: a pure function of the facts about one asset.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/media_types/media_type.h"
#include "core/quicktime/quicktime_info.h"

namespace quillory {

struct ClassifyInput {
  bool is_video = false;
  std::string_view filename;
  // Photos only.
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<std::string_view> mime_type;
  std::optional<std::string_view> make;
  std::optional<std::string_view> lens_model;
  std::optional<std::uint32_t> custom_rendered;
  std::optional<std::string_view> user_comment;
  // Videos only; absent when the movie header could not be read.
  const QuickTimeHints* hints = nullptr;
};

MediaTypeSet media_types_classify(const ClassifyInput& input);

}  // namespace quillory
