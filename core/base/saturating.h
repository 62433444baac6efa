#pragma once
// Counts that stop at the top of their type instead of wrapping: progress figures and bounds
// sums that an overflow would turn into small, plausible numbers.
#include <cstdint>
#include <limits>

namespace quillory {

constexpr std::uint32_t saturating_add(std::uint32_t a, std::uint32_t b) {
  return b > std::numeric_limits<std::uint32_t>::max() - a ? std::numeric_limits<std::uint32_t>::max() : a + b;
}

}  // namespace quillory
