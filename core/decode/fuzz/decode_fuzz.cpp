// libFuzzer entry: outside bytes through each image decoder. The first byte picks the decoder
// and the preview bound, so that every codec also sees inputs its probe would refuse.
#include <cstddef>
#include <cstdint>

#include "core/decode/heif_codec.h"
#include "core/decode/jpeg_png_decoder.h"
#include "core/decode/jpeg_codec.h"
#include "core/decode/modern_decoder.h"
#include "core/decode/svg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const quillory::JpegPngDecoder jpeg_png;
  static const quillory::ModernDecoder modern;
  static const quillory::SvgDecoder svg;
  static const quillory::HeicDecoder heic;
  static const quillory::MediaDecoder* const decoders[] = {&jpeg_png, &modern, &svg, &heic};
  if (size < 1) {
    return 0;
  }
  const std::uint8_t selector = data[0];
  const quillory::Bytes bytes(data + 1, size - 1);
  const quillory::MediaDecoder& decoder = *decoders[selector % 4];
  const std::uint32_t max_edge = (selector >> 4) * 64u;
  (void)decoder.probe(bytes, "fuzz");
  if ((selector & 0x08) != 0) {
    (void)decoder.decode_preview_sized(bytes, max_edge);
  } else {
    (void)decoder.decode_full(bytes);
  }
  // The same bits pick the orientation of a decode brought down as it is read.
  (void)decoder.decode_full_fitted(bytes, max_edge, (selector & 0x07u) + 1);
  (void)quillory::jpeg_decode_scaled(bytes, max_edge);
  return 0;
}
