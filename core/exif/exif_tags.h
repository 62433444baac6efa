#pragma once
// The reader's tag table: the standard name of each tag it knows, and the display rules (code
// texts and units) that turn a field's value into the text stored in the EXIF field map.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/exif/tiff_fields.h"

namespace quillory::exif {

// Standard tag numbers that the derived fields read.
namespace tag {
inline constexpr std::uint16_t kMake = 271;
inline constexpr std::uint16_t kModel = 272;
inline constexpr std::uint16_t kOrientation = 274;
inline constexpr std::uint16_t kDateTime = 306;
inline constexpr std::uint16_t kDateTimeOriginal = 36867;
inline constexpr std::uint16_t kDateTimeDigitized = 36868;
inline constexpr std::uint16_t kOffsetTime = 36880;
inline constexpr std::uint16_t kOffsetTimeOriginal = 36881;
inline constexpr std::uint16_t kOffsetTimeDigitized = 36882;
inline constexpr std::uint16_t kUserComment = 37510;
inline constexpr std::uint16_t kPixelXDimension = 40962;
inline constexpr std::uint16_t kPixelYDimension = 40963;
inline constexpr std::uint16_t kCustomRendered = 41985;
inline constexpr std::uint16_t kLensModel = 42036;
inline constexpr std::uint16_t kGpsLatitudeRef = 1;
inline constexpr std::uint16_t kGpsLatitude = 2;
inline constexpr std::uint16_t kGpsLongitudeRef = 3;
inline constexpr std::uint16_t kGpsLongitude = 4;
}  // namespace tag

// The field map key: image word, a dot and the tag's name (or Tag(Context, number)).
std::string field_key(const TiffField& field);

// Another field of the same image directory, by tag, or null when there is none.
using SiblingLookup = std::function<const TiffField*(std::uint16_t tag)>;

// The display text of the field's value, with the tag's unit where the table gives one.
std::string field_display(const TiffField& field, const SiblingLookup& sibling);

}  // namespace quillory::exif
