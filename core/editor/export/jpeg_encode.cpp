#include <cstdlib>

#include "core/decode/jpeg_error_trap.h"
#include "core/editor/export/image_encode.h"

namespace quillory {
namespace {

constexpr std::uint32_t kJpegMaxEdge = 65535;
// From here on the colour planes keep full resolution (4:4:4): halving them costs more than the
// quantisation does at these qualities, most visibly on edited copies of small or sharp pictures.
constexpr int kFullChromaQuality = 90;

struct Compressor {
  jpeg_compress_struct cinfo;
  JpegErrorTrap trap;
  unsigned char* out = nullptr;
  unsigned long out_size = 0;

  Compressor() : cinfo{}, trap{} {
    cinfo.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = jpeg_trap_error;
    jpeg_create_compress(&cinfo);
  }
  ~Compressor() {
    jpeg_destroy_compress(&cinfo);
    std::free(out);
  }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
};

// Everything libjpeg may jump out of happens in here, with only plain C state in this frame.
bool run_encode(Compressor& c, const DecodedImage& image, int quality) {
  jpeg_compress_struct& cinfo = c.cinfo;
  if (setjmp(c.trap.jump) != 0) return false;
  jpeg_mem_dest(&cinfo, &c.out, &c.out_size);
  cinfo.image_width = image.width;
  cinfo.image_height = image.height;
  // libjpeg-turbo reads the RGBA rows directly and skips the fourth byte.
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_RGBX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (quality >= kFullChromaQuality) {
    for (int i = 0; i < cinfo.num_components; ++i) {
      cinfo.comp_info[i].h_samp_factor = 1;
      cinfo.comp_info[i].v_samp_factor = 1;
    }
  }
  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t stride = std::size_t{image.width} * 4;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + std::size_t{cinfo.next_scanline} * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

}  // namespace

Result<std::string, std::string> jpeg_encode_rgb(const DecodedImage& image, int quality) {
  if (image.width == 0 || image.height == 0) return make_unexpected(std::string("the image is empty"));
  if (image.width > kJpegMaxEdge || image.height > kJpegMaxEdge) {
    return make_unexpected("a JPEG holds at most 65535 pixels per edge; the image is " + std::to_string(image.width) +
                           " x " + std::to_string(image.height));
  }
  Compressor compressor;
  if (!run_encode(compressor, image, quality)) return make_unexpected(std::string(compressor.trap.message));
  return std::string(reinterpret_cast<const char*>(compressor.out), compressor.out_size);
}

}  // namespace quillory
