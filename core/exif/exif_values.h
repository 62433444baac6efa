#pragma once
// Reading the components of a field's value, and the default display text of each value type.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/exif/tiff_fields.h"

namespace quillory::exif {

// The first component of a BYTE, SHORT or LONG value.
std::optional<std::uint32_t> first_unsigned(const TiffField& field);

struct Rational {
  std::int64_t numerator = 0;
  std::int64_t denominator = 0;
};
// Component i of a RATIONAL or SRATIONAL value.
std::optional<Rational> rational_at(const TiffField& field, std::size_t i);

// The strings of an ASCII value: split at zero bytes, the terminating one dropped.
std::vector<std::string> ascii_strings(const TiffField& field);

// The display text by value type: numbers joined by ", ", ASCII strings quoted and escaped,
// rationals as n/d, UNDEFINED bytes in hex, and a description of a value of unknown type.
std::string default_display(const TiffField& field);

}  // namespace quillory::exif
