#include "core/media_types/media_type.h"

namespace quillory {

namespace {

constexpr std::array<std::string_view, kMediaTypeFilterCount> kFilterTokens = {
    "video", "selfie", "portrait", "panorama", "time_lapse", "slo_mo", "screenshot",
    "screen_recording"};

// The media types are the filter tokens after "video".
constexpr std::size_t kFirstMediaTypeFilter = 1;

std::string token_list(std::size_t first) {
  std::string list;
  for (std::size_t i = first; i < kFilterTokens.size(); ++i) {
    if (!list.empty()) list += ", ";
    list += "`";
    list += kFilterTokens[i];
    list += "`";
  }
  return list;
}

std::string unknown_variant(std::string_view text, std::size_t first) {
  return "unknown variant `" + std::string(text) + "`, expected one of " + token_list(first);
}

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

std::string_view media_type_filter_token(MediaTypeFilter filter) {
  return kFilterTokens[static_cast<std::size_t>(filter)];
}

std::optional<MediaType> media_type_from_token(std::string_view token) {
  const auto position = token_position(token, kFirstMediaTypeFilter);
  if (!position) return std::nullopt;
  return static_cast<MediaType>(*position - kFirstMediaTypeFilter);
}

Result<MediaType, std::string> media_type_deserialize(const Json& value) {
  if (!value.is_string()) {
    return make_unexpected(std::string("invalid type: ") + value.type_name() +
                           ", expected a media type token");
  }
  const auto& text = value.get_ref<const std::string&>();
  if (const auto type = media_type_from_token(text)) return *type;
  return make_unexpected(unknown_variant(text, kFirstMediaTypeFilter));
}

Result<MediaTypeFilter, std::string> media_type_filter_deserialize(const Json& value) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (const auto position = token_position(text, 0)) return static_cast<MediaTypeFilter>(*position);
    return make_unexpected(unknown_variant(text, 0));
  }
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    const auto index = value.get<std::uint64_t>();
    if (index < kMediaTypeFilterCount) return static_cast<MediaTypeFilter>(index);
    return make_unexpected("invalid value: integer `" + std::to_string(index) +
                           "`, expected variant index 0 <= i < " +
                           std::to_string(kMediaTypeFilterCount));
  }
  return make_unexpected(std::string("invalid type: ") + value.type_name() +
                         ", expected a media type filter token");
}

bool MediaTypeSet::empty() const {
  for (const bool present : present_) {
    if (present) return false;
  }
  return true;
}

}  // namespace quillory
