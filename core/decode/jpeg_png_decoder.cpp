#include "core/decode/jpeg_png_decoder.h"

#include "core/decode/byte_reader.h"
#include "core/decode/extension.h"
#include "core/decode/image_reader.h"
#include "core/decode/jpeg_codec.h"
#include "core/decode/jpeg_scaled.h"
#include "core/decode/raw_extensions.h"

namespace quillory {

namespace {

bool is_jpeg(Bytes bytes) { return starts_with(bytes, {0xFF, 0xD8, 0xFF}); }

// A JPEG preview decoded at the DCT scale that keeps its longer edge at least max_edge; other
// formats (and JPEGs whose header cannot be read) decode in full.
PreviewResult preview(Bytes bytes, std::uint32_t max_edge) {
  if (is_jpeg(bytes) && max_edge > 0) {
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
  if (is_jpeg(bytes) || extension_in(path, {"jpg", "jpeg"})) {
    return SourceFormat::JpegPng;
  }
  if (starts_with(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) ||
      extension_is(path, "png")) {
    return SourceFormat::JpegPng;
  }
  if (starts_with(bytes, {'B', 'M'}) || extension_is(path, "bmp")) {
    return SourceFormat::Bmp;
  }
  if (starts_with(bytes, {'G', 'I', 'F', '8', '7', 'a'}) ||
      starts_with(bytes, {'G', 'I', 'F', '8', '9', 'a'}) || extension_is(path, "gif")) {
    return SourceFormat::Gif;
  }
  if (bytes.size() >= 4) {
    if (starts_with(bytes, {0x00, 0x00, 0x01, 0x00}) || extension_is(path, "ico")) {
      return SourceFormat::Ico;
    }
    if (starts_with(bytes, {'I', 'I', 0x2A, 0x00}) || starts_with(bytes, {'M', 'M', 0x00, 0x2A})) {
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

}  // namespace quillory
