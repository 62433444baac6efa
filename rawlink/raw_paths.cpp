#include "rawlink/raw_paths.h"

#include <cstring>

#include <libraw/libraw.h>

#include "rawlink/jpeg_encode.h"
#include "rawlink/opened_raw.h"

namespace quillory::rawlink {
namespace {

// LibRaw writes 3 (or 1) samples per pixel; the rows are laid out with the RGBA stride and each
// row is then widened in place from its end, so no second picture-sized buffer exists.
void widen_rows_to_rgba(std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                        int colors) {
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = pixels + y * stride;
    for (std::size_t x = width; x-- > 0;) {
      const std::uint8_t* src = row + x * static_cast<std::size_t>(colors);
      const std::uint8_t r = src[0];
      const std::uint8_t g = colors == 3 ? src[1] : src[0];
      const std::uint8_t b = colors == 3 ? src[2] : src[0];
      std::uint8_t* dst = row + x * 4;
      dst[0] = r;
      dst[1] = g;
      dst[2] = b;
      dst[3] = 255;
    }
  }
}

tl::expected<OwnedBuffer, Failure> copy_exact(const char* data, std::size_t len) {
  OwnedBuffer out(len);
  if (len != 0) std::memcpy(out.data(), data, len);
  return out;
}

}  // namespace

tl::expected<DevelopedImage, Failure> develop_raw(const std::uint8_t* data, std::size_t len) {
  OpenedRaw opened(data, len);
  if (auto ok = opened.recognise(); !ok) return tl::make_unexpected(ok.error());
  if (auto ok = opened.unpack(); !ok) return tl::make_unexpected(ok.error());
  LibRaw& raw = opened.raw();
  if (const int code = raw.dcraw_process(); code != LIBRAW_SUCCESS) {
    return OpenedRaw::fail("RAW develop failed: ", code);
  }
  int width = 0;
  int height = 0;
  int colors = 0;
  int bps = 0;
  raw.get_mem_image_format(&width, &height, &colors, &bps);
  if (width <= 0 || height <= 0 || bps != 8 || (colors != 1 && colors != 3)) {
    return tl::make_unexpected(std::string("developed image has an unsupported pixel layout"));
  }
  DevelopedImage image;
  image.width = static_cast<std::uint32_t>(width);
  image.height = static_cast<std::uint32_t>(height);
  image.pixels = OwnedBuffer(static_cast<std::size_t>(image.width) * image.height * 4);
  if (const int code = raw.copy_mem_image(image.pixels.data(), width * 4, 0);
      code != LIBRAW_SUCCESS) {
    return OpenedRaw::fail("RAW develop failed: ", code);
  }
  widen_rows_to_rgba(image.pixels.data(), image.width, image.height, colors);
  return image;
}

tl::expected<PixelSize, Failure> raw_dimensions(const std::uint8_t* data, std::size_t len) {
  OpenedRaw opened(data, len);
  if (auto ok = opened.recognise(); !ok) return tl::make_unexpected(ok.error());
  // A file whose image data the metadata places past its end is not sized as if it had it.
  if (auto ok = opened.image_data_within_file(true); !ok) return tl::make_unexpected(ok.error());
  LibRaw& raw = opened.raw();
  // Works out the size that development will produce (margins cropped, non-square pixels and
  // rotated sensors straightened) without reading any pixels.
  if (const int code = raw.adjust_sizes_info_only(); code != LIBRAW_SUCCESS) {
    return OpenedRaw::fail("RAW metadata read failed: ", code);
  }
  return PixelSize{raw.imgdata.sizes.width, raw.imgdata.sizes.height};
}

tl::expected<OwnedBuffer, Failure> extract_preview_jpeg(const std::uint8_t* data,
                                                            std::size_t len) {
  OpenedRaw opened(data, len);
  if (auto ok = opened.recognise(); !ok) return tl::make_unexpected(ok.error());
  LibRaw& raw = opened.raw();
  const int code = raw.unpack_thumb();
  if (code == LIBRAW_NO_THUMBNAIL) {
    return tl::make_unexpected(std::string("no embedded preview in this RAW"));
  }
  if (code != LIBRAW_SUCCESS) return OpenedRaw::fail("preview extraction failed: ", code);
  const libraw_thumbnail_t& thumb = raw.imgdata.thumbnail;
  if (thumb.thumb == nullptr || thumb.tlength == 0) {
    return tl::make_unexpected(std::string("no embedded preview in this RAW"));
  }
  switch (thumb.tformat) {
    case LIBRAW_THUMBNAIL_JPEG:
      // Already a JPEG: handed out as the camera wrote it, without a decode and re-encode.
      return copy_exact(thumb.thumb, thumb.tlength);
    case LIBRAW_THUMBNAIL_BITMAP: {
      const std::size_t needed =
          static_cast<std::size_t>(thumb.twidth) * thumb.theight * thumb.tcolors;
      if ((thumb.tcolors != 1 && thumb.tcolors != 3) || thumb.twidth == 0 ||
          thumb.theight == 0 || thumb.tlength < needed) {
        return tl::make_unexpected(
            std::string("preview extraction failed: unsupported embedded bitmap layout"));
      }
      auto encoded = encode_jpeg(reinterpret_cast<const std::uint8_t*>(thumb.thumb),
                                 thumb.twidth, thumb.theight, thumb.tcolors, kPreviewJpegQuality);
      if (!encoded) return tl::make_unexpected(Failure("preview JPEG encode failed: " + encoded.error()));
      return std::move(*encoded);
    }
    default:
      return tl::make_unexpected(
          std::string("preview extraction failed: unsupported embedded preview format"));
  }
}

}  // namespace quillory::rawlink
