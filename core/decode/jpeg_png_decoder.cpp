#include "core/decode/jpeg_png_decoder.h"

#include "core/decode/extension.h"
#include "core/decode/image_reader.h"
#include "core/decode/image_signature.h"
#include "core/decode/jpeg_codec.h"

namespace quillory {

namespace {

// A JPEG preview decoded at the DCT scale that keeps its longer edge at least max_edge; other
// formats (and JPEGs whose header cannot be read) decode in full.
PreviewResult preview(Bytes bytes, std::uint32_t max_edge) {
  if (has_jpeg_signature(bytes) && max_edge > 0) {
    if (const auto header = read_jpeg_header(bytes)) {
      const unsigned eighths = jpeg_preview_eighths(header->width, header->height, max_edge);
      auto decoded = jpeg_decode_rgba(bytes, eighths, kReaderAllocationLimit);
      if (!decoded) {
        return make_unexpected(DecodeError::codec(std::move(decoded.error())));
      }
      return SizedPreview{std::move(*decoded), header->width, header->height};
    }
  }
  return with_own_size(read_image(bytes));
}

}  // namespace

std::optional<SourceFormat> JpegPngDecoder::probe(Bytes bytes, std::string_view path) const {
  if (has_jpeg_signature(bytes) || extension_in(path, {"jpg", "jpeg"})) {
    return SourceFormat::JpegPng;
  }
  if (has_png_signature(bytes) || extension_is(path, "png")) {
    return SourceFormat::JpegPng;
  }
  if (has_bmp_signature(bytes) || extension_is(path, "bmp")) {
    return SourceFormat::Bmp;
  }
  if (has_gif_signature(bytes) || extension_is(path, "gif")) {
    return SourceFormat::Gif;
  }
  if (bytes.size() >= 4) {
    if (has_ico_signature(bytes) || extension_is(path, "ico")) {
      return SourceFormat::Ico;
    }
    if (has_tiff_signature(bytes)) {
      // TIFF-structured camera RAW files are left to the RAW decoder.
      if (is_raw_extension(path)) {
        return std::nullopt;
      }
      return SourceFormat::Tiff;
    }
  } else if (extension_is(path, "ico")) {
    return SourceFormat::Ico;
  }
  if (extension_in(path, {"tif", "tiff"})) {
    return SourceFormat::Tiff;
  }
  return std::nullopt;
}

DecodeResult JpegPngDecoder::decode_full(Bytes bytes) const { return read_image(bytes); }

DecodeResult JpegPngDecoder::decode_preview(Bytes bytes, std::uint32_t max_edge) const {
  return without_size(preview(bytes, max_edge));
}

PreviewResult JpegPngDecoder::decode_preview_sized(Bytes bytes, std::uint32_t max_edge) const {
  return preview(bytes, max_edge);
}

std::optional<PreviewResult> JpegPngDecoder::decode_full_fitted(Bytes bytes, std::uint32_t max_edge,
                                                                std::uint32_t orientation) const {
  const FitRequest fit{max_edge, orientation};
  std::optional<FittedResult> fitted;
  if (has_png_signature(bytes)) {
    fitted = decode_png_fitted(bytes, fit, kReaderAllocationLimit);
  } else if (has_tiff_signature(bytes)) {
    fitted = decode_tiff_fitted(bytes, fit, kReaderAllocationLimit);
  }
  if (!fitted) return std::nullopt;
  if (!*fitted) return PreviewResult(make_unexpected(DecodeError::codec(std::move(fitted->error()))));
  return PreviewResult(std::move(**fitted));
}

}  // namespace quillory
