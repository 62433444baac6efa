#include "core/decode/jxl_codec.h"

#include <jxl/decode_cxx.h>

#include <optional>
#include <vector>

#include "core/decode/cmyk_profile.h"
#include "core/decode/pixel_budget.h"

namespace quillory {

namespace {

constexpr const char* kHeaderIncomplete = "reader ended before parsing image header";

// The index of the black channel of a CMYK picture, which travels as an extra channel.
std::optional<std::uint32_t> black_channel(const JxlDecoder* dec, const JxlBasicInfo& info) {
  for (std::uint32_t i = 0; i < info.num_extra_channels; ++i) {
    JxlExtraChannelInfo channel;
    if (JxlDecoderGetExtraChannelInfo(dec, i, &channel) == JXL_DEC_SUCCESS && channel.type == JXL_CHANNEL_BLACK) {
      return i;
    }
  }
  return std::nullopt;
}

std::vector<std::uint8_t> original_icc(const JxlDecoder* dec) {
  std::size_t size = 0;
  if (JxlDecoderGetICCProfileSize(dec, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &size) != JXL_DEC_SUCCESS) return {};
  std::vector<std::uint8_t> icc(size);
  if (JxlDecoderGetColorAsICCProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, icc.data(), icc.size()) !=
      JXL_DEC_SUCCESS) {
    return {};
  }
  return icc;
}

// The colour channels hold cyan, magenta and yellow, the black channel the rest; JPEG XL stores
// ink inverted (0 is full ink). Through the file's own profile where it has a usable one.
void cmyk_to_rgba(DecodedImage& image, const std::vector<std::uint8_t>& black, const std::vector<std::uint8_t>& icc) {
  const auto profile = CmykProfileTransform::from_icc(icc, true);
  std::vector<std::uint8_t> alpha(image.width);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::uint8_t* row = image.pixels.data() + std::size_t{y} * image.width * 4;
    const std::uint8_t* k = black.data() + std::size_t{y} * image.width;
    for (std::uint32_t x = 0; x < image.width; ++x) {
      alpha[x] = row[std::size_t{x} * 4 + 3];
      row[std::size_t{x} * 4 + 3] = k[x];
    }
    if (profile) {
      profile->row_to_rgba(row, image.width);
    } else {
      cmyk_row_to_rgba(row, image.width, true);
    }
    for (std::uint32_t x = 0; x < image.width; ++x) row[std::size_t{x} * 4 + 3] = alpha[x];
  }
}

}  // namespace

Result<DecodedImage, std::string> decode_jxl(Bytes bytes, std::uint64_t limit) {
  JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
  if (!decoder) {
    return make_unexpected(std::string("JPEG XL decoder could not be created"));
  }
  JxlDecoder* dec = decoder.get();
  if (JxlDecoderSubscribeEvents(dec, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE) !=
          JXL_DEC_SUCCESS ||
      JxlDecoderSetKeepOrientation(dec, JXL_FALSE) != JXL_DEC_SUCCESS ||
      // Pictures are handed on with straight alpha, whatever the file stores.
      JxlDecoderSetUnpremultiplyAlpha(dec, JXL_TRUE) != JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(dec, bytes.data(), bytes.size()) != JXL_DEC_SUCCESS) {
    return make_unexpected(std::string("JPEG XL decoder could not be set up"));
  }
  // The input stays open, so that data ending early is told apart from corrupt data.
  const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  DecodedImage out;
  bool have_header = false;
  std::optional<std::uint32_t> black_index;
  std::vector<std::uint8_t> black;
  std::vector<std::uint8_t> icc;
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
        // The black plane of a CMYK picture is a fifth byte per pixel.
        black_index = black_channel(dec, info);
        if (!buffer_size_within(width, height, black_index ? 5 : 4, limit)) {
          return make_unexpected(budget_exceeded_text(width, height, limit));
        }
        out.width = width;
        out.height = height;
        break;
      }
      case JXL_DEC_COLOR_ENCODING:
        if (black_index) icc = original_icc(dec);
        break;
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
        if (black_index) {
          black.assign(std::size_t{out.width} * out.height, 0);
          if (JxlDecoderSetExtraChannelBuffer(dec, &format, black.data(), black.size(), *black_index) !=
              JXL_DEC_SUCCESS) {
            return make_unexpected(std::string("JPEG XL black channel buffer was refused"));
          }
        }
        break;
      }
      case JXL_DEC_FULL_IMAGE:
        // The first frame is the picture; later frames of an animation are not decoded.
        if (black_index) cmyk_to_rgba(out, black, icc);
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
