#pragma once
// The first bytes by which the image codecs recognise their formats, in one place for the probes,
// the content-sniffing reader and the header-size reader.
#include "core/decode/media_decoder.h"

namespace quillory {

[[nodiscard]] bool has_jpeg_signature(Bytes bytes);  // SOI followed by a marker
[[nodiscard]] bool has_png_signature(Bytes bytes);
[[nodiscard]] bool has_gif_signature(Bytes bytes);   // GIF87a or GIF89a
[[nodiscard]] bool has_webp_signature(Bytes bytes);  // a RIFF container of form WEBP
[[nodiscard]] bool has_tiff_signature(Bytes bytes);  // either byte order
[[nodiscard]] bool has_bmp_signature(Bytes bytes);
[[nodiscard]] bool has_ico_signature(Bytes bytes);

}  // namespace quillory
