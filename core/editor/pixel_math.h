#pragma once
// The two conversions every editor step shares. NaN clamps to the low end, so no step can turn
// an overflowed value into an undefined byte.
#include <cmath>
#include <cstdint>

namespace quillory {

inline float clamp_to(float v, float low, float high) { return v > low ? (v < high ? v : high) : low; }

// clamp(round(v), 0, 255), rounding half away from zero. On 0..255 the whole part is the
// truncation and the fraction v − whole is exact, so this is round() without a library call.
inline std::uint8_t byte_of(float v) {
  v = clamp_to(v, 0.0f, 255.0f);
  const auto whole = static_cast<std::uint8_t>(v);
  return static_cast<std::uint8_t>(whole + (v - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

}  // namespace quillory
