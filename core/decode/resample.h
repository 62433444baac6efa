#pragma once
// Separable resampling of RGBA pictures: one pass over the rows, one over the columns, each
// channel on its own (straight alpha is resampled like a colour).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/decode/media_decoder.h"

namespace quillory {

enum class ResampleFilter {
  Triangle,  // bilinear
  Lanczos3,  // windowed sinc of radius 3, for high-quality reductions
  CatmullRom,  // the cubic with B = 0, C = 0.5, radius 2 (what the scene model was trained on)
};

// The picture at width x height (each at least 1). When reducing, the filter's support is
// widened by the reduction ratio; results are rounded to the nearest value and clamped.
DecodedImage resample(const DecodedImage& image, std::uint32_t width, std::uint32_t height,
                      ResampleFilter filter);

// One plane of 8-bit samples (a picture's luma or one of its chroma channels, each on its own),
// rows `stride` bytes apart.
struct PlaneBytes {
  const std::uint8_t* data = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t stride = 0;
};

// The plane at width x height (each at least 1) as resample does it, with the same filter, but
// unrounded, for a caller that computes more from the values (resampled_byte makes them what
// resample would give). Row-major, width values a row.
std::vector<float> resample_plane(const PlaneBytes& plane, std::uint32_t width, std::uint32_t height,
                                  ResampleFilter filter);

// A resampled value rounded to the nearest and clamped, as resample gives it.
std::uint8_t resampled_byte(float value);

// The size that fits a width x height picture within max_edge on its longer edge, keeping its
// proportions: floor(max_edge * edge / longer), each at least 1. A picture already within
// max_edge (or max_edge 0) keeps its size.
struct FittedSize {
  std::uint32_t width;
  std::uint32_t height;
};
FittedSize fit_within(std::uint32_t width, std::uint32_t height, std::uint32_t max_edge);

}  // namespace quillory
