#include "core/decode/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/decode/decode_threads.h"

namespace quillory {

namespace {

// Below this many source pixels a resample is quicker on the calling thread alone.
constexpr std::size_t kParallelPixels = 1'000'000;

// Four channels of one pixel in float lanes (a GCC/Clang vector type).
using Pixel4 = float __attribute__((vector_size(16)));

double triangle(double x) {
  x = std::abs(x);
  return x < 1.0 ? 1.0 - x : 0.0;
}

double sinc(double x) {
  if (x == 0.0) {
    return 1.0;
  }
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double lanczos3(double x) { return std::abs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0; }

double catmull_rom(double x) {
  x = std::abs(x);
  if (x < 1.0) return (1.5 * x - 2.5) * x * x + 1.0;
  if (x < 2.0) return ((-0.5 * x + 2.5) * x - 4.0) * x + 2.0;
  return 0.0;
}

struct Kernel {
  double (*weight)(double);
  double radius;
};

Kernel kernel_of(ResampleFilter filter) {
  switch (filter) {
    case ResampleFilter::Lanczos3:
      return Kernel{lanczos3, 3.0};
    case ResampleFilter::CatmullRom:
      return Kernel{catmull_rom, 2.0};
    case ResampleFilter::Triangle:
      break;
  }
  return Kernel{triangle, 1.0};
}

// For each output position along one axis: the first source index and the normalised weights.
struct Taps {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  std::vector<float> weights;  // count[i] weights per output, laid out one output after another
  std::vector<std::size_t> offset;
};

Taps taps_for(std::uint32_t in, std::uint32_t out, Kernel kernel) {
  Taps taps;
  const double ratio = static_cast<double>(in) / out;
  const double scale = std::max(1.0, ratio);  // widen the support when reducing
  const double support = kernel.radius * scale;
  taps.first.resize(out);
  taps.count.resize(out);
  taps.offset.resize(out);
  std::vector<double> row;
  for (std::uint32_t i = 0; i < out; ++i) {
    const double centre = (i + 0.5) * ratio;
    const auto left = static_cast<std::int64_t>(std::floor(centre - support));
    const auto right = static_cast<std::int64_t>(std::ceil(centre + support));
    const std::int64_t lo = std::clamp<std::int64_t>(left, 0, in - 1);
    const std::int64_t hi = std::clamp<std::int64_t>(right, lo + 1, in);
    row.clear();
    double sum = 0.0;
    for (std::int64_t j = lo; j < hi; ++j) {
      const double w = kernel.weight((static_cast<double>(j) + 0.5 - centre) / scale);
      row.push_back(w);
      sum += w;
    }
    taps.first[i] = static_cast<std::uint32_t>(lo);
    taps.count[i] = static_cast<std::uint32_t>(row.size());
    taps.offset[i] = taps.weights.size();
    for (double w : row) {
      taps.weights.push_back(static_cast<float>(sum != 0.0 ? w / sum : 0.0));
    }
  }
  return taps;
}

// The float rows one band may hold at most, unless a single output row needs more.
constexpr std::size_t kBandBytes = std::size_t{8} << 20;

// Output rows per band: as many as keep the band's source rows within kBandBytes, at least one.
std::size_t band_height(const Taps& down, std::uint32_t width, std::uint32_t source_height, std::uint32_t height) {
  const std::size_t row_bytes = std::size_t{width} * sizeof(Pixel4);
  const std::size_t source_rows = std::max<std::size_t>(1, kBandBytes / row_bytes);
  const std::size_t widest = *std::max_element(down.count.begin(), down.count.end());
  if (source_rows <= widest) return 1;
  const double ratio = std::max(1.0, static_cast<double>(source_height) / height);
  return std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(source_rows - widest) / ratio));
}

}  // namespace

std::uint8_t resampled_byte(float value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

DecodedImage resample(const DecodedImage& image, std::uint32_t width, std::uint32_t height,
                      ResampleFilter filter) {
  const Kernel kernel = kernel_of(filter);
  const Taps across = taps_for(image.width, width, kernel);
  const Taps down = taps_for(image.height, height, kernel);

  // Rows first, into source rows of output width kept in float so that the second pass rounds
  // once; then columns. Each source row is widened to one four-lane vector per pixel, so that a
  // tap is one multiply and add over all four channels. The output rows go in bands, each with
  // only the source rows its taps reach (a band's neighbours work out the rows they share again),
  // so that the float rows never cover the whole picture: at 8192 pixels wide they were 16 bytes
  // a pixel of every source row. Bands are shared out over the pool the caller runs on; every
  // value is summed in the same order as on one thread, so the result is the same.
  const auto across_row = [&](std::size_t y, Pixel4* dst) {
    thread_local std::vector<Pixel4> row;
    row.resize(image.width);
    const std::uint8_t* src = image.pixels.data() + y * image.width * 4;
    for (std::uint32_t x = 0; x < image.width; ++x, src += 4) {
      row[x] = Pixel4{static_cast<float>(src[0]), static_cast<float>(src[1]),
                      static_cast<float>(src[2]), static_cast<float>(src[3])};
    }
    for (std::uint32_t x = 0; x < width; ++x) {
      Pixel4 acc = {0, 0, 0, 0};
      const float* w = across.weights.data() + across.offset[x];
      const Pixel4* p = row.data() + across.first[x];
      for (std::uint32_t k = 0; k < across.count[x]; ++k) {
        acc += w[k] * p[k];
      }
      dst[x] = acc;
    }
  };
  DecodedImage out;
  out.width = width;
  out.height = height;
  out.pixels.resize(std::size_t{width} * height * 4);
  const std::size_t stride = std::size_t{width} * 4;
  const auto down_row = [&](std::size_t y, const Pixel4* middle, std::size_t middle_first) {
    thread_local std::vector<Pixel4> acc;
    acc.assign(width, Pixel4{0, 0, 0, 0});
    const float* w = down.weights.data() + down.offset[y];
    for (std::uint32_t k = 0; k < down.count[y]; ++k) {
      const Pixel4* src = middle + (std::size_t{down.first[y]} + k - middle_first) * width;
      for (std::uint32_t x = 0; x < width; ++x) {
        acc[x] += w[k] * src[x];
      }
    }
    std::uint8_t* dst = out.pixels.data() + y * stride;
    for (std::uint32_t x = 0; x < width; ++x) {
      for (int c = 0; c < 4; ++c) {
        dst[std::size_t{x} * 4 + static_cast<std::size_t>(c)] = resampled_byte(acc[x][c]);
      }
    }
  };
  const std::size_t band_rows = band_height(down, width, image.height, height);
  const auto band = [&](std::size_t index) {
    const std::size_t first_row = index * band_rows;
    const std::size_t end_row = std::min<std::size_t>(height, first_row + band_rows);
    std::size_t first_source = image.height;
    std::size_t end_source = 0;
    for (std::size_t y = first_row; y < end_row; ++y) {
      first_source = std::min<std::size_t>(first_source, down.first[y]);
      end_source = std::max<std::size_t>(end_source, std::size_t{down.first[y]} + down.count[y]);
    }
    std::vector<Pixel4> middle((end_source - first_source) * width);
    for (std::size_t y = first_source; y < end_source; ++y) across_row(y, middle.data() + (y - first_source) * width);
    for (std::size_t y = first_row; y < end_row; ++y) down_row(y, middle.data(), first_source);
  };
  const std::size_t bands = (std::size_t{height} + band_rows - 1) / band_rows;
  if (std::size_t{image.width} * image.height < kParallelPixels) {
    for (std::size_t index = 0; index < bands; ++index) band(index);
    return out;
  }
  decode_parallel_for(0, bands, band);
  return out;
}

namespace {

// Output rows of a plane per band of work.
constexpr std::size_t kPlaneBandRows = 16;
// Source columns a row's vertical sum keeps in registers at once: eight lanes of four.
constexpr std::size_t kLanesAtOnce = 8;

// One row of samples as floats.
void widen_row(const std::uint8_t* src, std::uint32_t width, float* dst) {
  std::uint32_t x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; x + 16 <= width; x += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    const __m128i low = _mm_unpacklo_epi8(bytes, zero);
    const __m128i high = _mm_unpackhi_epi8(bytes, zero);
    _mm_storeu_ps(dst + x, _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)));
    _mm_storeu_ps(dst + x + 4, _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)));
    _mm_storeu_ps(dst + x + 8, _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)));
    _mm_storeu_ps(dst + x + 12, _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero)));
  }
#endif
  for (; x < width; ++x) dst[x] = static_cast<float>(src[x]);
}

// Lanes lanes of four columns summed down count rows `stride` floats apart, held in registers.
template <std::size_t Lanes>
void column_sums(const float* top, std::size_t stride, const float* weights, std::uint32_t count, Pixel4* out) {
  Pixel4 sum[Lanes] = {};
  for (std::uint32_t k = 0; k < count; ++k) {
    const float* src = top + k * stride;
#pragma GCC unroll 8
    for (std::size_t j = 0; j < Lanes; ++j) {
      Pixel4 values;
      std::memcpy(&values, src + j * 4, sizeof values);
      sum[j] += weights[k] * values;
    }
  }
#pragma GCC unroll 8
  for (std::size_t j = 0; j < Lanes; ++j) out[j] = sum[j];
}

}  // namespace

std::vector<float> resample_plane(const PlaneBytes& plane, std::uint32_t width, std::uint32_t height,
                                  ResampleFilter filter) {
  const Kernel kernel = kernel_of(filter);
  const Taps across = taps_for(plane.width, width, kernel);
  const Taps down = taps_for(plane.height, height, kernel);
  std::vector<float> out(std::size_t{width} * height);
  // Columns first: a band of output rows widens the source rows its taps reach to floats once,
  // then each of its rows sums them over the whole source width, independent sums that fill the
  // vector lanes (a single channel has no lanes of its own), and takes that one row across, in
  // four running sums so that the additions do not wait for one another.
  const std::size_t padded = (std::size_t{plane.width} + 3) / 4 * 4;
  const auto band = [&](std::size_t index) {
    const std::size_t first_row = index * kPlaneBandRows;
    const std::size_t end_row = std::min<std::size_t>(height, first_row + kPlaneBandRows);
    const std::size_t first_source = down.first[first_row];
    std::size_t end_source = 0;
    for (std::size_t y = first_row; y < end_row; ++y) {
      end_source = std::max<std::size_t>(end_source, std::size_t{down.first[y]} + down.count[y]);
    }
    thread_local std::vector<float> rows;
    thread_local std::vector<Pixel4> column;
    rows.resize((end_source - first_source) * padded);
    for (std::size_t y = first_source; y < end_source; ++y) {
      widen_row(plane.data + y * plane.stride, plane.width, rows.data() + (y - first_source) * padded);
    }
    const std::size_t lanes = padded / 4;
    column.resize(lanes);
    for (std::size_t y = first_row; y < end_row; ++y) {
      const float* w = down.weights.data() + down.offset[y];
      const float* top = rows.data() + (std::size_t{down.first[y]} - first_source) * padded;
      std::size_t lane = 0;
      for (; lane + kLanesAtOnce <= lanes; lane += kLanesAtOnce) {
        column_sums<kLanesAtOnce>(top + lane * 4, padded, w, down.count[y], column.data() + lane);
      }
      for (; lane < lanes; ++lane) column_sums<1>(top + lane * 4, padded, w, down.count[y], column.data() + lane);
      const float* sums = reinterpret_cast<const float*>(column.data());
      float* dst = out.data() + y * width;
      for (std::uint32_t x = 0; x < width; ++x) {
        const float* wx = across.weights.data() + across.offset[x];
        const float* p = sums + across.first[x];
        const std::uint32_t count = across.count[x];
        float acc[4] = {0, 0, 0, 0};
        std::uint32_t k = 0;
        for (; k + 4 <= count; k += 4) {
          for (int j = 0; j < 4; ++j) acc[j] += wx[k + j] * p[k + j];
        }
        for (; k < count; ++k) acc[0] += wx[k] * p[k];
        dst[x] = (acc[0] + acc[1]) + (acc[2] + acc[3]);
      }
    }
  };
  const std::size_t bands = (std::size_t{height} + kPlaneBandRows - 1) / kPlaneBandRows;
  if (std::size_t{plane.width} * plane.height < kParallelPixels) {
    for (std::size_t index = 0; index < bands; ++index) band(index);
  } else {
    decode_parallel_for(0, bands, band);
  }
  return out;
}

FittedSize fit_within(std::uint32_t width, std::uint32_t height, std::uint32_t max_edge) {
  const std::uint32_t longer = std::max(width, height);
  if (max_edge == 0 || longer <= max_edge) {
    return {width, height};
  }
  auto scaled = [&](std::uint32_t edge) {
    const std::uint64_t value = std::uint64_t{max_edge} * edge / longer;
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(value, 1, max_edge));
  };
  return {scaled(width), scaled(height)};
}

}  // namespace quillory
