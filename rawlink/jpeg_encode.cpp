#include "rawlink/jpeg_encode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace quillory::rawlink {
namespace {

struct ErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void on_error(j_common_ptr cinfo) {
  auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, trap->message);
  std::longjmp(trap->jump, 1);
}

// libjpeg reports failures by longjmp, so nothing with a destructor lives in this frame.
bool compress(const std::uint8_t* samples, std::uint32_t width, std::uint32_t height, int channels,
              int quality, unsigned char** out, unsigned long* out_len, ErrorTrap& trap) {
  jpeg_compress_struct cinfo;
  cinfo.err = jpeg_std_error(&trap.manager);
  trap.manager.error_exit = on_error;
  if (setjmp(trap.jump) != 0) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, out_len);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = channels;
  cinfo.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

tl::expected<OwnedBuffer, std::string> encode_jpeg(const std::uint8_t* samples,
                                                   std::uint32_t width, std::uint32_t height,
                                                   int channels, int quality) {
  ErrorTrap trap{};
  unsigned char* encoded = nullptr;
  unsigned long encoded_len = 0;
  const bool ok = compress(samples, width, height, channels, quality, &encoded, &encoded_len, trap);
  if (!ok) {
    std::free(encoded);
    return tl::make_unexpected(std::string(trap.message));
  }
  // The encoder's buffer grows in steps; hand out an allocation of exactly the encoded length.
  try {
    OwnedBuffer exact(encoded_len);
    if (encoded_len != 0) std::memcpy(exact.data(), encoded, encoded_len);
    std::free(encoded);
    return exact;
  } catch (...) {
    std::free(encoded);
    throw;
  }
}

}  // namespace quillory::rawlink
