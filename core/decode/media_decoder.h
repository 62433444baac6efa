#pragma once
// The one interface every photo decoder answers, and the values it exchanges.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/io_error.h"
#include "core/base/result.h"

namespace quillory {

// What a recogniser says a file is. JPEG and PNG share one value.
enum class SourceFormat { JpegPng, WebP, Avif, Jxl, Gif, Ico, Svg, Tiff, Bmp, Raw, Heic, Video };

// 8-bit RGBA, row-major, top row first, straight alpha; pixels holds exactly width * height * 4
// bytes.
struct DecodedImage {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// A preview together with the size of the picture the file holds before any reduction.
struct SizedPreview {
  DecodedImage image;
  std::uint32_t source_width = 0;
  std::uint32_t source_height = 0;
  // The picture is a camera RAW's embedded preview, standing in for its image data, which is
  // missing, cut short or corrupt.
  bool raw_data_damaged = false;
};

struct DecodeError {
  enum class Kind {
    Unavailable,  // no decoder takes the file, or a component it needs is missing
    Failed,       // the chosen decoder took the file and could not decode it
    Codec,        // the image codec library's own failure
    Io,           // an I/O failure while reading the bytes
  };
  Kind kind = Kind::Failed;
  std::string detail;

  static DecodeError unavailable(std::string text) { return {Kind::Unavailable, std::move(text)}; }
  static DecodeError failed(std::string text) { return {Kind::Failed, std::move(text)}; }
  static DecodeError codec(std::string text) { return {Kind::Codec, std::move(text)}; }
  static DecodeError io(const IoError& error) { return {Kind::Io, error.text()}; }

  // The displayed text, with the prefix of its kind.
  std::string text() const;
};

using Bytes = std::span<const std::uint8_t>;
using DecodeResult = Result<DecodedImage, DecodeError>;
using PreviewResult = Result<SizedPreview, DecodeError>;

// A decoded picture as a preview whose source size is its own size.
PreviewResult with_own_size(DecodeResult decoded);
// The picture of a preview, without its source size.
DecodeResult without_size(PreviewResult preview);

// Implementations hold no state, so one instance may serve any number of threads at once.
class MediaDecoder {
 public:
  virtual ~MediaDecoder() = default;

  // The implementation's type name, for logs.
  virtual std::string_view debug_name() const = 0;
  // Does this decoder take the file? Looks at leading bytes and the extension of path only;
  // never fails, never decodes.
  virtual std::optional<SourceFormat> probe(Bytes bytes, std::string_view path) const = 0;
  virtual DecodeResult decode_full(Bytes bytes) const = 0;
  // A picture for display whose longer edge may be brought down towards max_edge.
  virtual DecodeResult decode_preview(Bytes bytes, std::uint32_t max_edge) const = 0;
  // As decode_preview, together with the source size.
  virtual PreviewResult decode_preview_sized(Bytes bytes, std::uint32_t max_edge) const = 0;
  // The picture of decode_full turned by `orientation` (EXIF 2 to 8; any other value leaves it)
  // and brought down with Lanczos-3 to fit max_edge, as thumbnails and renditions are made, by a
  // decoder that feeds its rows to the resampler as it decodes them and so never holds the whole
  // picture; the source size is the stored one. None from a decoder that cannot (the default),
  // and for a file that it decodes whole, for the caller to decode as it otherwise would.
  virtual std::optional<PreviewResult> decode_full_fitted(Bytes bytes, std::uint32_t max_edge,
                                                          std::uint32_t orientation) const;
};

}  // namespace quillory
