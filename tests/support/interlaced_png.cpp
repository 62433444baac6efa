#include "tests/support/interlaced_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace quillory::testing {

bool write_interlaced_png(const std::filesystem::path& file, const std::uint8_t* rgba, std::uint32_t width,
                          std::uint32_t height) {
  FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) return false;
  // Made before libpng may jump back here on an error.
  std::vector<png_bytep> rows(height);
  for (std::uint32_t y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(rgba + std::size_t{y} * width * 4);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return false;
  }
  png_init_io(png, out);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0;
}

}  // namespace quillory::testing
