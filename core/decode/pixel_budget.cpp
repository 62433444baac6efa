#include "core/decode/pixel_budget.h"

#include <limits>

namespace quillory {

std::optional<std::size_t> buffer_size_within(std::uint64_t width, std::uint64_t height,
                                              std::uint64_t bytes_per_pixel, std::uint64_t limit) {
  if (width == 0 || height == 0 || bytes_per_pixel == 0) {
    return std::nullopt;
  }
  // Each factor is at most 2^32 and the limit far below 2^64, so dividing first cannot overflow.
  if (width > limit / bytes_per_pixel / height) {
    return std::nullopt;
  }
  const std::uint64_t total = width * height * bytes_per_pixel;
  if (total > std::numeric_limits<std::size_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(total);
}

std::string budget_exceeded_text(std::uint64_t width, std::uint64_t height, std::uint64_t limit) {
  return "a " + std::to_string(width) + "x" + std::to_string(height) +
         " picture needs more than the decoding limit of " + std::to_string(limit) + " bytes";
}

std::string input_too_large_text(std::uint64_t file_bytes) {
  return "the file holds " + std::to_string(file_bytes) + " bytes, more than the " +
         std::to_string(kDecodeInputLimit >> 20) + " MiB a picture may have to be decoded";
}

}  // namespace quillory
