#include "core/decode/jpeg_scaled.h"

#include <algorithm>

#include "core/decode/jpeg_codec.h"
#include "core/decode/pixel_budget.h"

namespace quillory {

namespace {

constexpr std::uint32_t kFreeEdge = 65535;
constexpr unsigned kReducedScales[] = {1, 2, 4};

// The eighths for the shorter-edge rule: only the shorter edge is required to reach target.
unsigned shorter_edge_eighths(std::uint32_t width, std::uint32_t height, std::uint32_t target) {
  const std::uint32_t t = std::min<std::uint32_t>(target, kFreeEdge);
  std::uint32_t need_width = kFreeEdge;
  std::uint32_t need_height = kFreeEdge;
  if (width < height) {
    need_width = std::min(width, t);
  } else {
    need_height = std::min(height, t);
  }
  for (unsigned n : kReducedScales) {
    if (jpeg_scaled_edge(width, n) >= need_width || jpeg_scaled_edge(height, n) >= need_height) {
      return n;
    }
  }
  return 8;
}

using ScaleRule = unsigned (*)(std::uint32_t width, std::uint32_t height, std::uint32_t edge);

std::optional<ScaledJpeg> decode_at(Bytes bytes, std::uint32_t edge, ScaleRule rule) {
  const auto header = read_jpeg_header(bytes);
  if (!header || header->cmyk || header->precision != 8 ||
      (header->components != 1 && header->components != 3)) {
    return std::nullopt;
  }
  const unsigned eighths = rule(header->width, header->height, edge);
  auto decoded = jpeg_decode_rgba(bytes, eighths, kReaderAllocationLimit);
  if (!decoded || decoded->width < jpeg_scaled_edge(header->width, eighths) ||
      decoded->height < jpeg_scaled_edge(header->height, eighths)) {
    return std::nullopt;
  }
  return ScaledJpeg{std::move(*decoded), header->width, header->height};
}

}  // namespace

std::optional<ScaledJpeg> jpeg_decode_scaled(Bytes bytes, std::uint32_t target) {
  return decode_at(bytes, target, &shorter_edge_eighths);
}

std::optional<ScaledJpeg> jpeg_decode_preview(Bytes bytes, std::uint32_t max_edge) {
  return decode_at(bytes, max_edge, &jpeg_preview_eighths);
}

unsigned jpeg_preview_eighths(std::uint32_t width, std::uint32_t height, std::uint32_t max_edge) {
  if (max_edge == 0) {
    return 8;
  }
  const std::uint32_t longer = std::max(width, height);
  for (unsigned n : kReducedScales) {
    if (jpeg_scaled_edge(longer, n) >= max_edge) {
      return n;
    }
  }
  return 8;
}

}  // namespace quillory
