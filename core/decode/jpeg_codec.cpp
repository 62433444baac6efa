#include "core/decode/jpeg_codec.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "core/decode/cmyk_profile.h"
#include "core/decode/decode_stop.h"
#include "core/decode/jpeg_error_trap.h"
#include "core/decode/pixel_budget.h"

namespace quillory {

namespace {

// Warnings are silent. Data that ends inside the scan is one of them: libjpeg then fills the rows
// it has no data for with grey, and the picture shows what the file holds, as image viewers do.
void silent_message(j_common_ptr, int) {}

struct Decompressor {
  jpeg_decompress_struct cinfo;
  JpegErrorTrap trap;
  // Held here, outside the frame that libjpeg may jump out of, so that it is always released.
  std::optional<CmykProfileTransform> profile;

  explicit Decompressor(std::uint64_t limit) : cinfo{}, trap{} {
    cinfo.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = jpeg_trap_error;
    trap.manager.emit_message = silent_message;
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = static_cast<long>(limit);
  }
  ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
};

// The file's own profile for its CMYK samples, when it carries a usable one.
std::optional<CmykProfileTransform> embedded_cmyk_profile(jpeg_decompress_struct& cinfo) {
  JOCTET* icc = nullptr;
  unsigned int length = 0;
  if (!jpeg_read_icc_profile(&cinfo, &icc, &length)) return std::nullopt;
  std::unique_ptr<JOCTET, decltype(&std::free)> owned(icc, &std::free);
  return CmykProfileTransform::from_icc(Bytes(owned.get(), length), cinfo.saw_Adobe_marker != 0);
}

enum class Step { Ok, Failed, TooLarge };

// Everything that libjpeg may jump out of happens in here; out is owned by the caller's frame.
Step run_decode(Decompressor& d, Bytes bytes, unsigned eighths, std::uint64_t limit,
                DecodedImage& out) {
  jpeg_decompress_struct& cinfo = d.cinfo;
  if (setjmp(d.trap.jump) != 0) {
    return Step::Failed;
  }
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);  // where an ICC profile travels
  jpeg_read_header(&cinfo, TRUE);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  if (cmyk) d.profile = embedded_cmyk_profile(cinfo);
  cinfo.scale_num = eighths;
  cinfo.scale_denom = 8;
  jpeg_calc_output_dimensions(&cinfo);
  const auto size = buffer_size_within(cinfo.output_width, cinfo.output_height, 4, limit);
  if (!size) {
    return Step::TooLarge;
  }
  out.width = cinfo.output_width;
  out.height = cinfo.output_height;
  out.pixels.assign(*size, 0);
  jpeg_start_decompress(&cinfo);
  const std::size_t stride = std::size_t{out.width} * 4;
  while (cinfo.output_scanline < cinfo.output_height) {
    if (decode_stop_requested()) return Step::Failed;
    JSAMPROW row = out.pixels.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
    if (d.profile) {
      d.profile->row_to_rgba(row, out.width);
    } else if (cmyk) {
      cmyk_row_to_rgba(row, out.width, cinfo.saw_Adobe_marker != 0);
    }
  }
  jpeg_finish_decompress(&cinfo);
  return Step::Ok;
}

}  // namespace

std::optional<JpegHeader> read_jpeg_header(Bytes bytes) {
  Decompressor d(kReaderAllocationLimit);
  jpeg_decompress_struct& cinfo = d.cinfo;
  if (setjmp(d.trap.jump) != 0) {
    return std::nullopt;
  }
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    return std::nullopt;
  }
  JpegHeader header;
  header.width = cinfo.image_width;
  header.height = cinfo.image_height;
  header.components = cinfo.num_components;
  header.precision = cinfo.data_precision;
  header.cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  return header;
}

std::uint32_t jpeg_scaled_edge(std::uint32_t edge, unsigned eighths) {
  return static_cast<std::uint32_t>((std::uint64_t{edge} * eighths + 7) / 8);
}

Result<DecodedImage, std::string> jpeg_decode_rgba(Bytes bytes, unsigned eighths,
                                                   std::uint64_t limit) {
  Decompressor d(limit);
  DecodedImage out;
  switch (run_decode(d, bytes, eighths, limit, out)) {
    case Step::Failed:
      return make_unexpected(std::string(d.trap.message));
    case Step::TooLarge:
      return make_unexpected(
          budget_exceeded_text(d.cinfo.output_width, d.cinfo.output_height, limit));
    case Step::Ok:
      break;
  }
  return out;
}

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
