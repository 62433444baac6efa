// PNG through libpng; every bit depth and colour type becomes 8-bit RGBA.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/decode/decode_stop.h"
#include "core/decode/decoded_rows.h"
#include "core/decode/image_reader.h"
#include "core/decode/pixel_budget.h"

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

// libpng's error callback must not return; it jumps back to the frame that set the jump below.
void on_error(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  failure->message = message;
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

enum class Step { Ok, Failed, TooLarge, Whole };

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

// What a decode makes and keeps: libpng jumps out of its calls on an error, so nothing with a
// destructor may live in the frames it jumps back to.
struct PngOutput {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  // Adam7's 7 for an interlaced file, whose passes each go over every row of the picture.
  int passes = 1;
  std::optional<DecodedRows> rows;
};

// Rows a whole decode reads between two looks at whether the picture is still wanted.
constexpr std::size_t kWholeRowsPerRun = 16;

// Reads the header and readies the rows: for the whole picture, or, when `fit` is given, for the
// resample. A fitted decode leaves an interlaced file (whose rows are complete only after its
// last pass) and a picture that fits already to the whole decode: Step::Whole.
Step read_header(PngReader& r, MemoryStream& stream, std::uint64_t limit, const FitRequest* fit, PngOutput& out) {
  png_structp png = r.png;
  png_infop info = r.info;
  if (setjmp(png_jmpbuf(png)) != 0) {
    return Step::Failed;
  }
  png_set_read_fn(png, &stream, read_from_memory);
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_set_chunk_malloc_max(png, limit);
  png_read_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  if (!buffer_size_within(out.width, out.height, 4, limit)) {
    return Step::TooLarge;
  }
  const int color = png_get_color_type(png, info);
  png_set_expand(png);
  png_set_scale_16(png);
  if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  out.passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (fit == nullptr) {
    out.rows.emplace(DecodedRows::whole(out.width, out.height));
    return Step::Ok;
  }
  const std::optional<FittedSize> size = out.passes == 1 ? reduced_size(out.width, out.height, *fit) : std::nullopt;
  if (!size) return Step::Whole;
  out.rows.emplace(DecodedRows::fitted(out.width, out.height, *fit, *size));
  return Step::Ok;
}

// The next `count` rows of the pass. libpng's errors jump back to this frame, on the thread that
// reads.
bool read_rows(png_structp png, std::uint8_t* rows, std::size_t count, std::size_t row_bytes) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  for (std::size_t i = 0; i < count; ++i) png_read_row(png, rows + i * row_bytes, nullptr);
  return true;
}

// Every row of every pass, a run at a time, so that a picture no longer wanted stops between
// runs: an interlaced file's pass adds its pixels to the rows the earlier passes left, which is
// what png_read_image does in one call that nothing can stop.
bool read_pixels(png_structp png, PngOutput& out, bool whole) {
  const std::size_t row_bytes = std::size_t{out.width} * 4;
  const auto produce = [&](std::uint8_t* rows, std::size_t, std::size_t count) {
    return read_rows(png, rows, count, row_bytes);
  };
  if (!whole) return out.rows->fill(0, produce);
  for (int pass = 0; pass < out.passes; ++pass) {
    if (!out.rows->fill(kWholeRowsPerRun, produce)) return false;
  }
  return true;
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

// The picture, or none when a fitted decode leaves it to the whole one.
std::optional<FittedResult> decode(Bytes bytes, std::uint64_t limit, const FitRequest* fit) {
  PngReader reader;
  if (reader.png == nullptr || reader.info == nullptr) {
    return make_unexpected(std::string("PNG reader could not be created"));
  }
  MemoryStream stream{bytes, 0};
  PngOutput out;
  switch (read_header(reader, stream, limit, fit, out)) {
    case Step::Failed:
      return make_unexpected(plain_failure(reader.failure.message));
    case Step::TooLarge:
      return make_unexpected(budget_exceeded_text(out.width, out.height, limit));
    case Step::Whole:
      return std::nullopt;
    case Step::Ok:
      break;
  }
  if (!read_pixels(reader.png, out, fit == nullptr)) {
    return make_unexpected(decode_stop_requested() ? std::string(kDecodeStoppedText)
                                                   : plain_failure(reader.failure.message));
  }
  return SizedPreview{out.rows->finish(), out.width, out.height};
}

}  // namespace

CodecResult decode_png(Bytes bytes, std::uint64_t limit) {
  std::optional<FittedResult> decoded = decode(bytes, limit, nullptr);
  if (!*decoded) return make_unexpected(std::move(decoded->error()));
  return std::move((*decoded)->image);
}

std::optional<FittedResult> decode_png_fitted(Bytes bytes, FitRequest fit, std::uint64_t limit) {
  return decode(bytes, limit, &fit);
}

}  // namespace quillory
