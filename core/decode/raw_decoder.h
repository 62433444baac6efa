#pragma once
// The registry's decoder for camera RAW files, recognised by extension. It develops them through
// the RAW bridge; previews use the JPEG the camera embedded when it is large enough and has the
// developed picture's proportions. Sigma X3F files are never developed: their largest embedded
// JPEG is decoded instead.
#include <cstdint>
#include <optional>

#include "core/decode/media_decoder.h"
#include "core/decode/rawlink_loader.h"

namespace quillory {

class RawDecoder final : public MediaDecoder {
 public:
  std::string_view debug_name() const override { return "RawDecoder"; }
  std::optional<SourceFormat> probe(Bytes bytes, std::string_view path) const override;
  DecodeResult decode_full(Bytes bytes) const override;
  DecodeResult decode_preview(Bytes bytes, std::uint32_t max_edge) const override;
  PreviewResult decode_preview_sized(Bytes bytes, std::uint32_t max_edge) const override;
};

// The decoder's work through a given bridge (RawDecoder uses the process's bridge).
DecodeResult raw_decode_full(const RawlinkBridge& bridge, Bytes bytes);
PreviewResult raw_decode_preview_sized(const RawlinkBridge& bridge, Bytes bytes,
                                       std::uint32_t max_edge);
// The embedded preview through the bridge, decoded (at a reduced DCT scale where it is large).
std::optional<DecodedImage> raw_preview_image(const RawlinkBridge& bridge, Bytes bytes,
                                              std::uint32_t max_edge);

// The largest embedded JPEG of an X3F file (the bytes point into the file).
std::optional<Bytes> x3f_embedded_jpeg(Bytes bytes);

// The JPEG preview of a Canon CR3 file, read from its own boxes: the RAW library refuses some
// files (newer bodies, files whose sensor data was stripped, files cut short) that still carry
// it. The JPEG of the PRVW box in the file's preview box, else (a file cut before it) the
// thumbnail of its metadata box (the bytes point into the file), or none when the file is no
// CR3 or holds no whole JPEG there.
std::optional<Bytes> cr3_embedded_jpeg(Bytes bytes);

// The largest whole JPEG an image directory of a TIFF-structured RAW file points at (its
// thumbnail, its preview), read from the file's own structure for a file the RAW library
// refuses (one cut short among them); the bytes point into the file.
std::optional<Bytes> tiff_embedded_jpeg(Bytes bytes);

}  // namespace quillory
