#include "core/thumbnails/make/thumb_make.h"

#include <webp/encode.h>

#include "core/decode/decode_stop.h"
#include "core/decode/resample.h"
#include "core/library/share_files.h"
#include "platform/files.h"

namespace quillory {

namespace {

const char* encoder_status_name(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_OK: return "VP8_ENC_OK";
    case VP8_ENC_ERROR_OUT_OF_MEMORY: return "VP8_ENC_ERROR_OUT_OF_MEMORY";
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY";
    case VP8_ENC_ERROR_NULL_PARAMETER: return "VP8_ENC_ERROR_NULL_PARAMETER";
    case VP8_ENC_ERROR_INVALID_CONFIGURATION: return "VP8_ENC_ERROR_INVALID_CONFIGURATION";
    case VP8_ENC_ERROR_BAD_DIMENSION: return "VP8_ENC_ERROR_BAD_DIMENSION";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW: return "VP8_ENC_ERROR_PARTITION0_OVERFLOW";
    case VP8_ENC_ERROR_PARTITION_OVERFLOW: return "VP8_ENC_ERROR_PARTITION_OVERFLOW";
    case VP8_ENC_ERROR_BAD_WRITE: return "VP8_ENC_ERROR_BAD_WRITE";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "VP8_ENC_ERROR_FILE_TOO_BIG";
    case VP8_ENC_ERROR_USER_ABORT: return "VP8_ENC_ERROR_USER_ABORT";
    case VP8_ENC_ERROR_LAST: break;
  }
  return "VP8_ENC_ERROR_LAST";
}

std::string encode_failed(std::string reason) { return "WebP encode failed: " + reason; }

}  // namespace

DecodedImage thumb_resize(DecodedImage image, std::uint32_t max_edge) {
  const FittedSize size = fit_within(image.width, image.height, max_edge);
  if (size.width == image.width && size.height == image.height) return image;
  return resample(image, size.width, size.height, ResampleFilter::Lanczos3);
}

Result<std::vector<std::uint8_t>, std::string> thumb_webp_encode(DecodedImage image) {
  if (image.pixels.size() != std::size_t{image.width} * image.height * 4) {
    return make_unexpected(encode_failed("the picture's pixels do not match its size"));
  }
  WebPConfig config;
  if (!WebPConfigInit(&config)) return make_unexpected(encode_failed("libwebp version mismatch"));
  config.quality = kThumbWebpQuality;
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return make_unexpected(encode_failed("libwebp version mismatch"));
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  // Lossy WebP is coded from YUV planes: made from the pixels straight away (2.5 bytes a pixel
  // with alpha), not from a 4-byte ARGB copy converted inside the encode, and the pixels let go,
  // the encode holds a third of what it held (the same bytes come out).
  picture.use_argb = 0;
  if (!WebPPictureImportRGBA(&picture, image.pixels.data(), static_cast<int>(image.width) * 4)) {
    const std::string reason = encoder_status_name(picture.error_code);
    WebPPictureFree(&picture);
    return make_unexpected(encode_failed(reason));
  }
  image.pixels = {};
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  // A large picture's encode takes as long as its decode: one no longer wanted stops part way.
  picture.progress_hook = [](int /*percent*/, const WebPPicture* /*picture*/) { return decode_stop_requested() ? 0 : 1; };
  const int ok = WebPEncode(&config, &picture);
  const WebPEncodingError error = picture.error_code;
  WebPPictureFree(&picture);
  if (!ok) {
    WebPMemoryWriterClear(&writer);
    if (error == VP8_ENC_ERROR_USER_ABORT) return make_unexpected(std::string(kDecodeStoppedText));
    return make_unexpected(encode_failed(encoder_status_name(error)));
  }
  std::vector<std::uint8_t> bytes(writer.mem, writer.mem + writer.size);
  WebPMemoryWriterClear(&writer);
  return bytes;
}

Status<std::string> thumb_make_file(DecodedImage image, const std::filesystem::path& target) {
  Result<std::vector<std::uint8_t>, std::string> encoded = thumb_webp_encode(thumb_resize(std::move(image), kThumbSize));
  if (!encoded) return make_unexpected(std::move(encoded.error()));
  Result<NewFileOutcome, IoError> written = write_new_file(target, platform::bytes_view(*encoded));
  if (!written) return make_unexpected(written.error().text());
  return {};
}

}  // namespace quillory
