#pragma once
// The media_types module: the media types an asset is labelled with and how a file is
// classified into them. It uses base and quicktime.
//
// Media subtypes of photos and videos, and the smart-album filter over them. The tokens are the
// only text form: stored in the catalogue, written into artifacts, read back from both.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json_io.h"
#include "core/base/result.h"

namespace quillory {

// The order is significant: label sets are ordered by it.
enum class MediaType : std::uint8_t {
  Selfie,
  Portrait,
  Panorama,
  TimeLapse,
  SloMo,
  Screenshot,
  ScreenRecording,
};
inline constexpr std::size_t kMediaTypeCount = 7;

enum class MediaTypeFilter : std::uint8_t {
  Video,
  Selfie,
  Portrait,
  Panorama,
  TimeLapse,
  SloMo,
  Screenshot,
  ScreenRecording,
};
inline constexpr std::size_t kMediaTypeFilterCount = 8;

std::string_view media_type_token(MediaType type);

// Exact, case-sensitive match of the seven tokens.
std::optional<MediaType> media_type_from_token(std::string_view token);

// The labels of one asset, without duplicates, in enumeration order.
class MediaTypeSet {
 public:
  void insert(MediaType type) { present_[static_cast<std::size_t>(type)] = true; }
  bool contains(MediaType type) const { return present_[static_cast<std::size_t>(type)]; }
  bool empty() const;
  // The labels in enumeration order.
  template <class Visit>
  void for_each(Visit&& visit) const {
    for (std::size_t i = 0; i < kMediaTypeCount; ++i) {
      if (present_[i]) visit(static_cast<MediaType>(i));
    }
  }
  bool operator==(const MediaTypeSet&) const = default;

 private:
  std::array<bool, kMediaTypeCount> present_{};
};

}  // namespace quillory
