// PNG through libpng; every bit depth and colour type becomes 8-bit RGBA.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string_view>

#include "core/decode/pixel_budget.h"
#include "core/decode/image_reader.h"

namespace quillory {

namespace {

struct MemoryStream {
  Bytes bytes;
  std::size_t offset;
};

struct PngFailure {
  std::string message;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
  auto* stream = static_cast<MemoryStream*>(png_get_io_ptr(png));
  if (length > stream->bytes.size() - stream->offset) {
    png_error(png, "PNG data ends early");
  }
  std::memcpy(out, stream->bytes.data() + stream->offset, length);
  stream->offset += length;
}

// libpng's error callback must not return; it jumps back into run_decode below.
void on_error(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  failure->message = message;
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

enum class Step { Ok, Failed, TooLarge };

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngFailure failure;

  PngReader() {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, on_error, on_warning);
    if (png != nullptr) {
      info = png_create_info_struct(png);
    }
  }
  ~PngReader() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
};

Step run_decode(PngReader& r, MemoryStream& stream, std::uint64_t limit, DecodedImage& out,
                std::vector<png_bytep>& rows) {
  png_structp png = r.png;
  png_infop info = r.info;
  if (setjmp(png_jmpbuf(png)) != 0) {
    return Step::Failed;
  }
  png_set_read_fn(png, &stream, read_from_memory);
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_set_chunk_malloc_max(png, limit);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const auto size = buffer_size_within(width, height, 4, limit);
  if (!size) {
    out.width = width;
    out.height = height;
    return Step::TooLarge;
  }
  const int color = png_get_color_type(png, info);
  png_set_expand(png);
  png_set_scale_16(png);
  if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  out.width = width;
  out.height = height;
  out.pixels.assign(*size, 0);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) {
    rows[y] = out.pixels.data() + std::size_t{y} * width * 4;
  }
  png_read_image(png, rows.data());
  return Step::Ok;
}

// libpng's reason in plain words, after "the PNG file is damaged: ". Its messages name the chunk
// it was reading before a colon ("eXIf: missing IHDR"), which means nothing to a user.
std::string plain_failure(std::string_view message) {
  std::string_view problem = message;
  std::string_view chunk;
  if (message.size() > 6 && message.substr(4, 2) == ": ") {
    chunk = message.substr(0, 4);
    problem = message.substr(6);
  }
  std::string plain;
  if (problem == "missing IHDR") {
    plain = "it does not begin with its header";
  } else if (problem == "CRC error") {
    plain = "the checksum of its " + std::string(chunk) + " data does not match";
  } else if (problem == "Not enough image data" || problem == "PNG data ends early") {
    plain = "its picture data ends early";
  } else {
    plain = std::string(message);
  }
  return "the PNG file is damaged: " + plain;
}

}  // namespace

CodecResult decode_png(Bytes bytes, std::uint64_t limit) {
  PngReader reader;
  if (reader.png == nullptr || reader.info == nullptr) {
    return make_unexpected(std::string("PNG reader could not be created"));
  }
  MemoryStream stream{bytes, 0};
  DecodedImage out;
  std::vector<png_bytep> rows;
  switch (run_decode(reader, stream, limit, out, rows)) {
    case Step::Failed:
      return make_unexpected(plain_failure(reader.failure.message));
    case Step::TooLarge:
      return make_unexpected(budget_exceeded_text(out.width, out.height, limit));
    case Step::Ok:
      break;
  }
  return out;
}

}  // namespace quillory
