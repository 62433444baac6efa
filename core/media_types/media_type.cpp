/*
 * Translates media types to their text tokens and back through one table shared with the
 * smart-album filter, shifting by one for the filter's extra first entry: Selfie has value 0 and
 * sits at position 1.
 */
#include "core/media_types/media_type.h"

namespace quillory {

namespace {

// The order must follow MediaTypeFilter, since enum values index the table directly.
constexpr std::array<std::string_view, kMediaTypeFilterCount> kFilterTokens = {
    "video", "selfie", "portrait", "panorama", "time_lapse", "slo_mo", "screenshot",
    "screen_recording"};

// The media types are the filter tokens after "video".
constexpr std::size_t kFirstMediaTypeFilter = 1;

std::optional<std::size_t> token_position(std::string_view token, std::size_t first) {
  for (std::size_t i = first; i < kFilterTokens.size(); ++i) {
    if (kFilterTokens[i] == token) return i;
  }
  return std::nullopt;
}

}  // namespace

std::string_view media_type_token(MediaType type) {
  return kFilterTokens[static_cast<std::size_t>(type) + kFirstMediaTypeFilter];
}

// The search begins past "video", so that token yields nothing here.
std::optional<MediaType> media_type_from_token(std::string_view token) {
  const auto position = token_position(token, kFirstMediaTypeFilter);
  if (!position) return std::nullopt;
  return static_cast<MediaType>(*position - kFirstMediaTypeFilter);
}

bool MediaTypeSet::empty() const {
  for (const bool present : present_) {
    if (present) return false;
  }
  return true;
}

}  // namespace quillory
