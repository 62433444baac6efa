#include "core/sync/exchange/segment_name.h"

#include <charconv>
#include <limits>

namespace quillory {

std::string segment_file_name(std::uint64_t sequence) {
  std::string digits = std::to_string(sequence);
  if (digits.size() < kSegmentNameDigits) digits.insert(0, kSegmentNameDigits - digits.size(), '0');
  return digits + std::string(kSegmentSuffix);
}

std::optional<std::uint64_t> segment_name_parse(std::string_view name) {
  if (!name.ends_with(kSegmentSuffix)) return std::nullopt;
  const std::string_view digits = name.substr(0, name.size() - kSegmentSuffix.size());
  if (digits.size() < kSegmentNameDigits) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace quillory
