#include "core/decode/decoder_registry.h"

#include "core/decode/heif_codec.h"
#include "core/decode/jpeg_png_decoder.h"
#include "core/decode/modern_decoder.h"
#include "core/decode/raw_decoder.h"
#include "core/decode/svg_decoder.h"
#include "core/decode/video_probe_decoder.h"

namespace quillory {

namespace {

const DecoderList& shared_decoders() {
  static const DecoderList list = default_decoders();
  return list;
}

DecodeError none_recognizes(std::string_view path) {
  return DecodeError::unavailable("no decoder recognizes " + std::string(path));
}

}  // namespace

DecoderList default_decoders() {
  DecoderList list;
  list.push_back(std::make_unique<JpegPngDecoder>());
  list.push_back(std::make_unique<ModernDecoder>());
  list.push_back(std::make_unique<SvgDecoder>());
  // RawDecoder sits between the SVG and the HEIC decoders: TIFF-structured RAW files are
  // declined by JpegPngDecoder and must reach it before anything later looks at them.
  list.push_back(std::make_unique<RawDecoder>());
  list.push_back(std::make_unique<HeicDecoder>());
  list.push_back(std::make_unique<VideoProbeDecoder>());
  return list;
}

const MediaDecoder* choose_decoder(const DecoderList& decoders, Bytes bytes,
                                   std::string_view path) {
  // A decoder that knows the content outranks one that only goes by the name: phones and
  // exports often save HEIC pictures under ".jpg", which the JPEG decoder would take and fail.
  const MediaDecoder* by_name = nullptr;
  for (const auto& decoder : decoders) {
    if (!decoder->probe(bytes, path)) continue;
    if (decoder->probe(bytes, {})) return decoder.get();
    if (by_name == nullptr) by_name = decoder.get();
  }
  return by_name;
}

DecodeResult decode_image(Bytes bytes, std::string_view path) {
  const MediaDecoder* decoder = choose_decoder(shared_decoders(), bytes, path);
  if (decoder == nullptr) {
    return make_unexpected(none_recognizes(path));
  }
  return decoder->decode_full(bytes);
}

PreviewResult decode_image_preview(Bytes bytes, std::string_view path, std::uint32_t max_edge) {
  const MediaDecoder* decoder = choose_decoder(shared_decoders(), bytes, path);
  if (decoder == nullptr) {
    return make_unexpected(none_recognizes(path));
  }
  return decoder->decode_preview_sized(bytes, max_edge);
}

std::optional<PreviewResult> decode_image_fitted(Bytes bytes, std::string_view path, std::uint32_t max_edge,
                                                 std::uint32_t orientation) {
  const MediaDecoder* decoder = choose_decoder(shared_decoders(), bytes, path);
  if (decoder == nullptr) return std::nullopt;
  return decoder->decode_full_fitted(bytes, max_edge, orientation);
}

}  // namespace quillory
