#include "core/decode/image_signature.h"

#include <string_view>

#include "core/base/byte_window.h"

namespace quillory {

using namespace std::string_view_literals;

bool has_jpeg_signature(Bytes bytes) { return ByteWindow(bytes).matches(0, "\xFF\xD8\xFF"sv); }

bool has_png_signature(Bytes bytes) {
  return ByteWindow(bytes).matches(0, "\x89PNG\r\n\x1A\n"sv);
}

bool has_gif_signature(Bytes bytes) {
  const ByteWindow window(bytes);
  return window.matches(0, "GIF87a"sv) || window.matches(0, "GIF89a"sv);
}

bool has_webp_signature(Bytes bytes) {
  const ByteWindow window(bytes);
  return window.matches(0, "RIFF"sv) && window.matches(8, "WEBP"sv);
}

bool has_tiff_signature(Bytes bytes) {
  const ByteWindow window(bytes);
  // Classic TIFF (42) or BigTIFF (43), which scanners and editors write for large pictures.
  return window.matches(0, "II*\0"sv) || window.matches(0, "MM\0*"sv) || window.matches(0, "II+\0"sv) ||
         window.matches(0, "MM\0+"sv);
}

bool has_bmp_signature(Bytes bytes) { return ByteWindow(bytes).matches(0, "BM"sv); }

bool has_ico_signature(Bytes bytes) { return ByteWindow(bytes).matches(0, "\0\0\x01\0"sv); }

}  // namespace quillory
