#pragma once
// The total order of 32-bit floats (negative NaN < -inf < ... < -0 < +0 < ... < +inf < NaN), for
// sorts that must not depend on how NaN compares.
#include <bit>
#include <cstdint>

namespace quillory {

constexpr std::int32_t float_total_key(float value) {
  const auto bits = std::bit_cast<std::int32_t>(value);
  return bits < 0 ? static_cast<std::int32_t>(bits ^ 0x7FFFFFFF) : bits;
}

constexpr bool float_total_less(float a, float b) { return float_total_key(a) < float_total_key(b); }

}  // namespace quillory
