#include "core/ocr/line_recognition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/decode/resample.h"

namespace quillory {

namespace {

using Homography = std::array<double, 8>;

std::uint32_t rounded_side(float a, float b) {
  float longer = std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b);
  longer = std::max(1.0f, std::round(longer));
  if (std::isnan(longer)) return 1;
  return static_cast<std::uint32_t>(std::min(longer, static_cast<float>(std::numeric_limits<std::uint32_t>::max())));
}

float distance(const Quad& q, std::size_t a, std::size_t b) {
  return std::hypot(q[2 * b] - q[2 * a], q[2 * b + 1] - q[2 * a + 1]);
}

// The map taking (0,0), (w,0), (w,h), (0,h) to the quad's corners, or none when singular.
std::optional<Homography> perspective(const Quad& q, double w, double h) {
  const std::array<std::array<double, 2>, 4> from{{{0, 0}, {w, 0}, {w, h}, {0, h}}};
  std::array<std::array<double, 9>, 8> m{};
  for (std::size_t i = 0; i < 4; ++i) {
    const double u = from[i][0], v = from[i][1], x = q[2 * i], y = q[2 * i + 1];
    m[2 * i] = {u, v, 1, 0, 0, 0, -u * x, -v * x, x};
    m[2 * i + 1] = {0, 0, 0, u, v, 1, -u * y, -v * y, y};
  }
  for (std::size_t col = 0; col < 8; ++col) {
    std::size_t pivot = col;
    for (std::size_t row = col; row < 8; ++row) {
      if (std::abs(m[row][col]) >= std::abs(m[pivot][col])) pivot = row;
    }
    if (std::abs(m[pivot][col]) < 1e-9) return std::nullopt;
    std::swap(m[col], m[pivot]);
    for (std::size_t row = 0; row < 8; ++row) {
      if (row == col) continue;
      const double factor = m[row][col] / m[col][col];
      for (std::size_t k = col; k < 9; ++k) m[row][k] -= factor * m[col][k];
    }
  }
  Homography out{};
  for (std::size_t i = 0; i < 8; ++i) out[i] = m[i][8] / m[i][i];
  return out;
}

std::uint8_t round_byte(double value) { return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0)); }

}  // namespace

DecodedImage ocr_line_crop(const DecodedImage& photo, const Quad& q) {
  const std::uint32_t w = rounded_side(distance(q, 0, 1), distance(q, 3, 2));
  const std::uint32_t h = rounded_side(distance(q, 0, 3), distance(q, 1, 2));
  const std::optional<Homography> map = perspective(q, w, h);
  float min_x = q[0], max_x = q[0], min_y = q[1], max_y = q[1];
  for (std::size_t i = 0; i < 4; ++i) {
    min_x = std::min(min_x, q[2 * i]), max_x = std::max(max_x, q[2 * i]);
    min_y = std::min(min_y, q[2 * i + 1]), max_y = std::max(max_y, q[2 * i + 1]);
  }
  DecodedImage crop{std::vector<std::uint8_t>(std::size_t{w} * h * 4), w, h};
  const double max_px = photo.width == 0 ? 0.0 : photo.width - 1.0;
  const double max_py = photo.height == 0 ? 0.0 : photo.height - 1.0;
  for (std::uint32_t v = 0; v < h; ++v) {
    for (std::uint32_t u = 0; u < w; ++u) {
      const double cu = u + 0.5, cv = v + 0.5;
      double x = 0, y = 0;
      if (map) {
        const Homography& m = *map;
        const double denominator = m[6] * cu + m[7] * cv + 1.0;
        x = (m[0] * cu + m[1] * cv + m[2]) / denominator;
        y = (m[3] * cu + m[4] * cv + m[5]) / denominator;
      } else {
        x = min_x + cu * (max_x - min_x) / w;
        y = min_y + cv * (max_y - min_y) / h;
      }
      x = std::clamp(x - 0.5, 0.0, max_px);
      y = std::clamp(y - 0.5, 0.0, max_py);
      if (std::isnan(x)) x = 0;
      if (std::isnan(y)) y = 0;
      const auto x0 = static_cast<std::uint32_t>(x), y0 = static_cast<std::uint32_t>(y);
      const std::uint32_t x1 = std::min<std::uint32_t>(x0 + 1, static_cast<std::uint32_t>(max_px));
      const std::uint32_t y1 = std::min<std::uint32_t>(y0 + 1, static_cast<std::uint32_t>(max_py));
      const double fx = x - x0, fy = y - y0;
      auto at = [&](std::uint32_t px, std::uint32_t py, std::size_t c) {
        return static_cast<double>(photo.pixels[(std::size_t{py} * photo.width + px) * 4 + c]);
      };
      std::uint8_t* dst = crop.pixels.data() + (std::size_t{v} * w + u) * 4;
      for (std::size_t c = 0; c < 4; ++c) {
        const double top = at(x0, y0, c) * (1 - fx) + at(x1, y0, c) * fx;
        const double bottom = at(x0, y1, c) * (1 - fx) + at(x1, y1, c) * fx;
        dst[c] = photo.pixels.empty() ? 0 : round_byte(top * (1 - fy) + bottom * fy);
      }
    }
  }
  if (static_cast<float>(h) / static_cast<float>(w) < 1.5f) return crop;
  DecodedImage turned{std::vector<std::uint8_t>(crop.pixels.size()), h, w};
  for (std::uint32_t y = 0; y < w; ++y) {
    for (std::uint32_t x = 0; x < h; ++x) {
      const std::uint8_t* src = crop.pixels.data() + (std::size_t{x} * w + (w - 1 - y)) * 4;
      std::copy_n(src, 4, turned.pixels.data() + (std::size_t{y} * h + x) * 4);
    }
  }
  return turned;
}

RecognizerInput ocr_rec_preprocess(const DecodedImage& line) {
  const float wanted = std::ceil(static_cast<float>(line.width) / static_cast<float>(std::max<std::uint32_t>(line.height, 1)) *
                                 static_cast<float>(kRecognizerHeight));
  std::uint32_t width = static_cast<std::uint32_t>(std::clamp(wanted, 0.0f, static_cast<float>(kRecognizerMaxWidth)));
  if (width == 0) width = 1;
  RecognizerInput input;
  input.width = width;
  input.padded_width = std::max(width, kRecognizerMinWidth);
  const bool same = width == line.width && line.height == kRecognizerHeight;
  DecodedImage resized;
  if (!same) resized = resample(line, width, kRecognizerHeight, ResampleFilter::Triangle);
  const DecodedImage& source = same ? line : resized;
  const std::size_t plane = std::size_t{kRecognizerHeight} * input.padded_width;
  input.tensor.assign(3 * plane, 0.0f);
  constexpr std::array<std::size_t, 3> kPlaneByte{2, 1, 0};
  for (std::uint32_t y = 0; y < kRecognizerHeight; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = source.pixels.data() + (std::size_t{y} * width + x) * 4;
      for (std::size_t c = 0; c < 3; ++c) {
        input.tensor[c * plane + std::size_t{y} * input.padded_width + x] =
            (static_cast<float>(p[kPlaneByte[c]]) / 255.0f - 0.5f) * 2.0f;
      }
    }
  }
  return input;
}

Result<std::optional<LineReading>, std::string> ctc_greedy_decode(std::span<const float> values, std::size_t steps,
                                                                  std::size_t classes,
                                                                  const std::vector<std::string>& dictionary) {
  if (classes != dictionary.size()) {
    return make_unexpected("recognizer emits " + std::to_string(classes) + " classes but the dictionary has " +
                           std::to_string(dictionary.size()));
  }
  if (values.size() != steps * classes) {
    return make_unexpected("recognizer output has " + std::to_string(values.size()) + " values, expected " +
                           std::to_string(steps) + " \u00d7 " + std::to_string(classes));
  }
  LineReading reading;
  float sum = 0.0f;
  std::size_t emitted = 0;
  std::optional<std::size_t> previous;
  for (std::size_t t = 0; t < steps; ++t) {
    const float* row = values.data() + t * classes;
    std::optional<std::size_t> best;
    for (std::size_t k = 0; k < classes; ++k) {
      if (std::isnan(row[k])) continue;
      if (!best || row[k] > row[*best]) best = k;
    }
    if (!best || *best == 0) {
      previous.reset();
      continue;
    }
    if (previous != best) {
      reading.text += dictionary[*best];
      sum += row[*best];
      ++emitted;
    }
    previous = best;
  }
  if (emitted == 0) return std::optional<LineReading>();
  reading.confidence = sum / static_cast<float>(emitted);
  return std::optional<LineReading>(std::move(reading));
}

std::vector<std::string> ocr_dictionary_from_metadata(std::string_view metadata) {
  std::vector<std::string> dictionary{""};
  std::size_t start = 0;
  while (start < metadata.size()) {
    const std::size_t end = metadata.find('\n', start);
    std::string_view line = metadata.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    dictionary.emplace_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  dictionary.emplace_back(" ");
  return dictionary;
}

}  // namespace quillory
