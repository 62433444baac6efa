#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "core/editor/adjust/adjust.h"
#include "core/editor/adjust/adjust_factors.h"
#include "core/editor/adjust/sharpen.h"
#include "core/editor/foreground_rows.h"
#include "core/editor/pixel_math.h"

namespace quillory {
namespace {

constexpr std::size_t kEncodeBuckets = 4096;

// (c / 255)^2.2 depends only on the byte, so the table holds exactly the values the formula gives.
const std::array<float, 256>& linear_of_byte() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> values{};
    for (int c = 0; c < 256; ++c) values[static_cast<std::size_t>(c)] = std::pow(static_cast<float>(c) / 255.0f, 2.2f);
    return values;
  }();
  return table;
}

// Encoding through a table of the byte boundaries gives exactly the bytes of the formula
// (encode_exact), which rises with its input, without three powers per pixel.
struct EncodeTable {
  std::array<float, 257> first_of_byte{};  // the smallest input that encodes to the byte or more
  std::array<std::uint8_t, kEncodeBuckets + 1> byte_at_bucket{};
};

const EncodeTable& encode_table() {
  static const EncodeTable table = [] {
    EncodeTable t;
    for (int b = 1; b < 256; ++b) {
      // Positive floats order by their bits.
      std::uint32_t low = 0, high = std::bit_cast<std::uint32_t>(1.0f);
      while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        if (encode_exact(std::bit_cast<float>(mid)) >= b) {
          high = mid;
        } else {
          low = mid + 1;
        }
      }
      t.first_of_byte[static_cast<std::size_t>(b)] = std::bit_cast<float>(low);
    }
    t.first_of_byte[256] = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i <= kEncodeBuckets; ++i) {
      t.byte_at_bucket[i] = encode_exact(static_cast<float>(i) / static_cast<float>(kEncodeBuckets));
    }
    return t;
  }();
  return table;
}

// The kernel takes the table once, so that each channel's lookup is inlined.
inline std::uint8_t encode_with(const EncodeTable& t, float v) {
  v = clamp_to(v, 0.0f, 1.0f);
  // v × buckets is exact (a power of two), so the bucket's start is never above v.
  std::uint8_t b = t.byte_at_bucket[static_cast<std::size_t>(v * static_cast<float>(kEncodeBuckets))];
  while (v >= t.first_of_byte[b + 1u]) ++b;
  return b;
}

float highlights(float v, float h) {
  const float t = clamp_to((v - 0.5f) + (v - 0.5f), 0.0f, 1.0f);
  return v + (((3.0f - 2.0f * t) * (t * t)) * h) * (1.0f - v);
}

float shadows(float v, float s) {
  const float f = clamp_to(v + v, 0.0f, 1.0f);
  return v + ((1.0f - (3.0f - 2.0f * f) * (f * f)) * s) * v;
}

// Saturation and vibrance through HSV on the (unclamped) linear values.
void saturate(float& r, float& g, float& b, const AdjustFactors& f) {
  const float value = std::fmax(r, std::fmax(g, b));
  const float low = std::fmin(r, std::fmin(g, b));
  const float d = value - low;
  float hue = 0;
  if (!(d < 1e-6f)) {
    if (std::fabs(value - r) < 1e-6f) {
      hue = std::fmod((g - b) / d, 6.0f) * 60.0f;
    } else if (std::fabs(value - g) < 1e-6f) {
      hue = ((b - r) / d + 2.0f) * 60.0f;
    } else {
      hue = ((r - g) / d + 4.0f) * 60.0f;
    }
  }
  const float s = value > 0 ? d / value : 0.0f;
  float s2 = s;
  if (adjust_value_set(f.adjust.saturation)) s2 = clamp_to(s * f.saturation_gain, 0.0f, 1.0f);
  if (adjust_value_set(f.adjust.vibrance)) s2 = clamp_to(s2 + (1.0f - s) * f.adjust.vibrance, 0.0f, 1.0f);

  const float h2 = std::fmod(hue < 0 ? hue + 360.0f : hue, 360.0f);
  const float q = h2 / 60.0f;
  const int sector = q > 0 ? static_cast<int>(q) : 0;
  const float c = s2 * value;
  const float x = (1.0f - std::fabs(std::fmod(q, 2.0f) - 1.0f)) * c;
  const float m = value - c;
  switch (sector) {
    case 0: r = c, g = x, b = 0; break;
    case 1: r = x, g = c, b = 0; break;
    case 2: r = 0, g = c, b = x; break;
    case 3: r = 0, g = x, b = c; break;
    case 4: r = x, g = 0, b = c; break;
    default: r = c, g = 0, b = x; break;
  }
  r = r + m;
  g = g + m;
  b = b + m;
}

}  // namespace

std::uint8_t encode_exact(float v) {
  v = std::pow(clamp_to(v, 0.0f, 1.0f), 0.45454544f);
  return byte_of(v * 255.0f);
}

std::uint8_t encode_linear(float v) { return encode_with(encode_table(), v); }

namespace {

// Which of an Adjust's values are set, worked out once outside the pixel loop.
struct ValuesSet {
  bool exposure, highlights, shadows, contrast, brightness, hsv, warmth, tint;
};

ValuesSet values_set(const Adjust& a) {
  return {adjust_value_set(a.exposure),   adjust_value_set(a.highlights),
          adjust_value_set(a.shadows),    adjust_value_set(a.contrast),
          adjust_value_set(a.brightness), adjust_value_set(a.saturation) || adjust_value_set(a.vibrance),
          adjust_value_set(a.warmth),     adjust_value_set(a.tint)};
}

// One pixel's linear values through the pass, before encoding.
void adjust_linear(float (&v)[3], const AdjustFactors& f, const ValuesSet& set) {
  const Adjust& a = f.adjust;
  for (float& c : v) {
    if (set.exposure) c = c * f.exposure_gain;
    if (set.highlights) c = highlights(c, a.highlights);
    if (set.shadows) c = shadows(c, a.shadows);
    if (set.contrast) c = (c - 0.5f) * f.contrast_gain + 0.5f;
    if (set.brightness) c = c + f.brightness_offset;
  }
  if (set.hsv) saturate(v[0], v[1], v[2], f);
  if (set.warmth) {
    v[0] = v[0] + f.warmth_offset;
    v[2] = v[2] - f.warmth_offset;
  }
  if (set.tint) v[1] = v[1] + f.tint_offset;
}

}  // namespace

AdjustFactors adjust_factors(const Adjust& adjust) {
  AdjustFactors f;
  f.adjust = adjust;
  f.exposure_gain = std::exp2(adjust.exposure);
  f.contrast_gain = 1.0f + adjust.contrast;
  f.brightness_offset = adjust.brightness * 0.5f;
  f.saturation_gain = 1.0f + adjust.saturation;
  f.warmth_offset = 0.1f * adjust.warmth;
  f.tint_offset = 0.1f * adjust.tint;
  const ValuesSet set = values_set(adjust);
  if (!set.hsv) {
    const auto& linear = linear_of_byte();
    const EncodeTable& encode = encode_table();
    f.channel_bytes.resize(3 * 256);
    for (std::size_t byte = 0; byte < 256; ++byte) {
      float v[3] = {linear[byte], linear[byte], linear[byte]};
      adjust_linear(v, f, set);
      for (std::size_t c = 0; c < 3; ++c) f.channel_bytes[c * 256 + byte] = encode_with(encode, v[c]);
    }
  }
  return f;
}

void adjust_pixel_kernel_with(std::span<std::uint8_t> row, const AdjustFactors& f) {
  if (!f.channel_bytes.empty()) {
    const std::uint8_t* bytes = f.channel_bytes.data();
    for (std::size_t i = 0; i + 4 <= row.size(); i += 4) {
      row[i] = bytes[row[i]];
      row[i + 1] = bytes[256 + row[i + 1]];
      row[i + 2] = bytes[512 + row[i + 2]];
    }
    return;
  }
  const ValuesSet set = values_set(f.adjust);
  const auto& linear = linear_of_byte();
  const EncodeTable& encode = encode_table();
  for (std::size_t i = 0; i + 4 <= row.size(); i += 4) {
    float v[3] = {linear[row[i]], linear[row[i + 1]], linear[row[i + 2]]};
    adjust_linear(v, f, set);
    row[i] = encode_with(encode, v[0]);
    row[i + 1] = encode_with(encode, v[1]);
    row[i + 2] = encode_with(encode, v[2]);
  }
}

void adjust_pixel_kernel(std::span<std::uint8_t> row, const Adjust& adjust) {
  adjust_pixel_kernel_with(row, adjust_factors(adjust));
}

DecodedImage adjust_apply(DecodedImage image, const Adjust& adjust, RenderStop stop) {
  const AdjustFactors factors = adjust_factors(adjust);
  const std::size_t row_bytes = std::size_t{image.width} * 4;
  if (row_bytes > 0) {
    std::uint8_t* pixels = image.pixels.data();
    foreground_rows(image.height, stop, [&](std::size_t y) {
      adjust_pixel_kernel_with(std::span<std::uint8_t>(pixels + y * row_bytes, row_bytes), factors);
    });
  }
  if (adjust_value_set(adjust.sharpness) && !render_stopped(stop)) sharpen(image, adjust.sharpness, stop);
  return image;
}

}  // namespace quillory
