#pragma once
// The two conversions every editor step shares. NaN clamps to the low end, so no step can turn
// an overflowed value into an undefined byte.
#include <cmath>
#include <cstdint>

namespace quillory {

inline float clamp_to(float v, float low, float high) { return v > low ? (v < high ? v : high) : low; }

// clamp(round(v), 0, 255), rounding half away from zero.
inline std::uint8_t byte_of(float v) { return static_cast<std::uint8_t>(std::round(clamp_to(v, 0.0f, 255.0f))); }

}  // namespace quillory
