#include "core/decode/jxl_codec.h"

#include <jxl/decode_cxx.h>

#include "core/decode/pixel_budget.h"

namespace quillory {

namespace {

constexpr const char* kHeaderIncomplete = "reader ended before parsing image header";

}  // namespace

Result<DecodedImage, std::string> decode_jxl(Bytes bytes, std::uint64_t limit) {
  JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
  if (!decoder) {
    return make_unexpected(std::string("JPEG XL decoder could not be created"));
  }
  JxlDecoder* dec = decoder.get();
  if (JxlDecoderSubscribeEvents(dec, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetKeepOrientation(dec, JXL_FALSE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(dec, bytes.data(), bytes.size()) != JXL_DEC_SUCCESS) {
    return make_unexpected(std::string("JPEG XL decoder could not be set up"));
  }
  // The input stays open, so that data ending early is told apart from corrupt data.
  const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  DecodedImage out;
  bool have_header = false;
  for (;;) {
    const JxlDecoderStatus status = JxlDecoderProcessInput(dec);
    switch (status) {
      case JXL_DEC_BASIC_INFO: {
        JxlBasicInfo info;
        if (JxlDecoderGetBasicInfo(dec, &info) != JXL_DEC_SUCCESS) {
          return make_unexpected(std::string("JPEG XL header could not be read"));
        }
        have_header = true;
        // Orientations 5 to 8 transpose the picture.
        const bool transposed = info.orientation >= JXL_ORIENT_TRANSPOSE;
        const std::uint32_t width = transposed ? info.ysize : info.xsize;
        const std::uint32_t height = transposed ? info.xsize : info.ysize;
        if (!buffer_size_within(width, height, 4, limit)) {
          return make_unexpected(budget_exceeded_text(width, height, limit));
        }
        out.width = width;
        out.height = height;
        break;
      }
      case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
        std::size_t size = 0;
        if (JxlDecoderImageOutBufferSize(dec, &format, &size) != JXL_DEC_SUCCESS ||
            size != std::size_t{out.width} * out.height * 4) {
          return make_unexpected(std::string("JPEG XL output size does not match its header"));
        }
        out.pixels.assign(size, 0);
        if (JxlDecoderSetImageOutBuffer(dec, &format, out.pixels.data(), size) != JXL_DEC_SUCCESS) {
          return make_unexpected(std::string("JPEG XL output buffer was refused"));
        }
        break;
      }
      case JXL_DEC_FULL_IMAGE:
        // The first frame is the picture; later frames of an animation are not decoded.
        return out;
      case JXL_DEC_NEED_MORE_INPUT:
        return make_unexpected(
            std::string(have_header ? "JPEG XL data ends early" : kHeaderIncomplete));
      case JXL_DEC_SUCCESS:
        return make_unexpected(std::string("JPEG XL data holds no frame"));
      case JXL_DEC_ERROR:
        return make_unexpected(
            std::string(have_header ? "corrupt JPEG XL data" : "invalid JPEG XL header"));
      default:
        break;
    }
  }
}

}  // namespace quillory
