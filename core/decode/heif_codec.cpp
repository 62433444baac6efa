#include "core/decode/heif_codec.h"

#include <algorithm>
#include <cstring>
#include <libheif/heif.h>
#include <memory>

#include "core/decode/decode_threads.h"
#include "core/decode/extension.h"
#include "core/decode/pixel_budget.h"
#include "core/decode/resample.h"
#include "core/exif/exif_data.h"

namespace quillory {

namespace {

constexpr std::size_t kMaxTileThreads = 8;

struct ContextFree {
  void operator()(heif_context* ctx) const { heif_context_free(ctx); }
};
struct HandleRelease {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
  void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

DecodeError decode_failed(std::string_view text) {
  return DecodeError::failed("HEIC decode failed: " + std::string(text));
}

DecodeError message(const heif_error& error) {
  if (error.code == heif_error_Unsupported_feature &&
      error.subcode == heif_suberror_Unsupported_codec) {
    return decode_failed(kHeifMissingCodecText);
  }
  const char* text = error.message != nullptr && error.message[0] != '\0' ? error.message
                                                                          : "unknown libheif error";
  return decode_failed(text);
}

DecodeError bad_size(std::uint64_t width, std::uint64_t height) {
  return DecodeError::failed("HEIC decode produced an invalid " +
                             std::to_string(static_cast<std::uint32_t>(width)) + "x" +
                             std::to_string(static_cast<std::uint32_t>(height)) + " buffer");
}

std::uint64_t positive(int value) { return value > 0 ? static_cast<std::uint64_t>(value) : 0; }

// Registers libheif's decoders once per process; they stay for the life of the program.
void init_libheif() {
  static const bool initialised = [] {
    heif_init(nullptr);
    return true;
  }();
  (void)initialised;
}

}  // namespace

bool heif_exif_turns_picture(Bytes bytes) {
  const std::optional<std::uint32_t> orientation = exif_parse(bytes).orientation;
  return orientation && *orientation >= 2 && *orientation <= 8;
}

DecodeResult wic_decode(Bytes bytes) {
  init_libheif();
  std::unique_ptr<heif_context, ContextFree> ctx(heif_context_alloc());
  if (!ctx) {
    return make_unexpected(decode_failed("libheif context could not be created"));
  }
  // libheif's own bound applies while it parses, before any of our checks can run.
  heif_context_set_maximum_image_size_limit(ctx.get(), static_cast<int>(kHeifMaxEdge) + 1);
  // A phone's HEIC is a grid of tiles that libheif decodes side by side: as many at once as the
  // calling thread's pool has threads, up to a bound beyond which tiles gain nothing.
  heif_context_set_max_decoding_threads(ctx.get(),
                                        static_cast<int>(std::clamp<std::size_t>(decode_thread_count(), 1, kMaxTileThreads)));
  heif_error error =
      heif_context_read_from_memory_without_copy(ctx.get(), bytes.data(), bytes.size(), nullptr);
  if (error.code != heif_error_Ok) {
    return make_unexpected(message(error));
  }
  heif_image_handle* raw_handle = nullptr;
  error = heif_context_get_primary_image_handle(ctx.get(), &raw_handle);
  if (error.code != heif_error_Ok) {
    return make_unexpected(message(error));
  }
  std::unique_ptr<heif_image_handle, HandleRelease> handle(raw_handle);

  // Both the stored size and the displayed one (edges swapped by a rotation, cut by a crop)
  // must fit before anything is decoded.
  const std::uint64_t width = positive(heif_image_handle_get_width(handle.get()));
  const std::uint64_t height = positive(heif_image_handle_get_height(handle.get()));
  const std::uint64_t stored_width = positive(heif_image_handle_get_ispe_width(handle.get()));
  const std::uint64_t stored_height = positive(heif_image_handle_get_ispe_height(handle.get()));
  for (const auto& [w, h] : {std::pair{width, height}, std::pair{stored_width, stored_height}}) {
    if (w == 0 || h == 0 || w > kHeifMaxEdge || h > kHeifMaxEdge) return make_unexpected(bad_size(w, h));
    if (!buffer_size_within(w, h, 4, kReaderAllocationLimit)) {
      return make_unexpected(decode_failed(budget_exceeded_text(w, h, kReaderAllocationLimit)));
    }
  }

  // The file's own rotation, mirror and crop make the picture upright unless EXIF does.
  const bool as_stored = heif_exif_turns_picture(bytes);
  std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
  options->ignore_transformations = as_stored ? 1 : 0;
  heif_image* raw_image = nullptr;
  error = heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB,
                            heif_chroma_interleaved_RGBA, options.get());
  if (error.code != heif_error_Ok) {
    return make_unexpected(message(error));
  }
  std::unique_ptr<heif_image, ImageRelease> image(raw_image);
  const int out_width = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int out_height = heif_image_get_height(image.get(), heif_channel_interleaved);
  int stride = 0;
  const std::uint8_t* plane =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  // libheif's sizes do not always show a rotation, so the picture may come out with its edges
  // swapped or cut, never larger than the sizes checked above.
  const std::uint64_t most_pixels = std::max(width * height, stored_width * stored_height);
  if (plane == nullptr || out_width <= 0 || out_height <= 0 || stride < out_width * 4 ||
      positive(out_width) * positive(out_height) > most_pixels) {
    return make_unexpected(bad_size(static_cast<std::uint64_t>(std::max(out_width, 0)),
                                    static_cast<std::uint64_t>(std::max(out_height, 0))));
  }
  DecodedImage out;
  out.width = static_cast<std::uint32_t>(out_width);
  out.height = static_cast<std::uint32_t>(out_height);
  out.pixels.resize(std::size_t{out.width} * out.height * 4);
  const std::size_t row_bytes = std::size_t{out.width} * 4;
  for (std::size_t y = 0; y < out.height; ++y) {
    std::memcpy(out.pixels.data() + y * row_bytes, plane + y * static_cast<std::size_t>(stride),
                row_bytes);
  }
  return out;
}

DecodeResult wic_preview(Bytes bytes, std::uint32_t max_edge) {
  auto decoded = wic_decode(bytes);
  if (!decoded) {
    return decoded;
  }
  const FittedSize size = fit_within(decoded->width, decoded->height, max_edge);
  if (size.width == decoded->width && size.height == decoded->height) {
    return decoded;
  }
  return resample(*decoded, size.width, size.height, ResampleFilter::Triangle);
}

namespace {

bool has_heif_brand(Bytes bytes) {
  if (bytes.size() < 12) {
    return false;
  }
  const std::string_view brand(reinterpret_cast<const char*>(bytes.data()) + 8, 4);
  return brand == "mif1" || brand == "heic" || brand == "heix" || brand == "hevc";
}

}  // namespace

std::optional<SourceFormat> HeicDecoder::probe(Bytes bytes, std::string_view path) const {
  if (extension_in(path, {"hif", "heic", "heif"}) || has_heif_brand(bytes)) {
    return SourceFormat::Heic;
  }
  return std::nullopt;
}

DecodeResult HeicDecoder::decode_full(Bytes bytes) const {
  return wic_decode(bytes);
}

DecodeResult HeicDecoder::decode_preview(Bytes bytes, std::uint32_t max_edge) const {
  return wic_preview(bytes, max_edge);
}

PreviewResult HeicDecoder::decode_preview_sized(Bytes bytes, std::uint32_t) const {
  return with_own_size(decode_full(bytes));
}

}  // namespace quillory
