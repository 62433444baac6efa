#include "core/decode/heif_codec.h"

#include <algorithm>
#include <cstring>
#include <libheif/heif.h>
#include <unistd.h>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/decode/decode_stop.h"
#include "core/decode/decode_threads.h"
#include "core/decode/extension.h"
#include "core/decode/heif_grid.h"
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

// Shown after "decode failed: ", which says the rest: the reason alone, for HEIC and AVIF alike.
DecodeError decode_failed(std::string_view text) { return DecodeError::failed(std::string(text)); }

// What the primary item's type says the picture is coded as, and the libheif decoder it needs;
// derived pictures (grids, overlays, turned copies) decode as their parts do.
struct ItemKind {
  std::string_view type;
  std::string_view name;
  std::optional<heif_compression_format> compression;
};
constexpr ItemKind kItemKinds[] = {
    {"hvc1", "HEVC", heif_compression_HEVC},         {"hev1", "HEVC", heif_compression_HEVC},
    {"av01", "AV1", heif_compression_AV1},           {"jpeg", "JPEG", heif_compression_JPEG},
    {"avc1", "H.264", heif_compression_AVC},         {"vvc1", "VVC", heif_compression_VVC},
    {"evc1", "EVC", heif_compression_EVC},           {"j2k1", "JPEG 2000", heif_compression_JPEG2000},
    {"unci", "uncompressed", std::nullopt},          {"mski", "mask", std::nullopt},
    {"grid", "", std::nullopt},                      {"iovl", "", std::nullopt},
    {"iden", "", std::nullopt},
};

const ItemKind* item_kind(std::string_view type) {
  for (const ItemKind& kind : kItemKinds) {
    if (kind.type == type) return &kind;
  }
  return nullptr;
}

bool is_derived(std::string_view type) {
  const ItemKind* kind = item_kind(type);
  return kind != nullptr && kind->name.empty();
}

bool is_metadata(std::string_view type) { return type == "Exif" || type == "mime" || type == "uri "; }

// The kind of a picture that this libheif cannot decode at all, named for the user; none when
// it can (a failure is then the file's own fault, said in libheif's words). A derived picture
// (a grid of tiles, an overlay, a turned copy) is coded as its other pictures are. A picture
// coded as HEVC without its decoder keeps the text that says which one to install.
std::optional<std::string> unsupported_kind(Bytes bytes) {
  const auto items = heif_item_types(bytes);
  if (!items) return std::nullopt;
  // Named, not bound, for a lambda to capture.
  const std::uint32_t primary = items->primary;
  const std::vector<HeifItemType>& types = items->types;
  const bool primary_derived = std::any_of(types.begin(), types.end(), [&](const HeifItemType& item) {
    return item.id == primary && is_derived(item.type);
  });
  for (const HeifItemType& item : types) {
    if (is_metadata(item.type) || is_derived(item.type)) continue;
    if (item.id != primary && !primary_derived) continue;
    const ItemKind* kind = item_kind(item.type);
    if (kind == nullptr) return "'" + std::string(item.type) + "' pictures";
    if (kind->compression == heif_compression_HEVC) return std::nullopt;
    if (!kind->compression || heif_have_decoder_for_format(*kind->compression) == 0) return std::string(kind->name);
  }
  return std::nullopt;
}

DecodeError message(Bytes bytes, const heif_error& error) {
  if (const auto kind = unsupported_kind(bytes)) {
    return decode_failed("this kind of HEIF (" + *kind + ") is not supported");
  }
  if (error.code == heif_error_Unsupported_feature &&
      error.subcode == heif_suberror_Unsupported_codec) {
    return decode_failed(kHeifMissingCodecText);
  }
  const char* text = error.message != nullptr && error.message[0] != '\0' ? error.message
                                                                          : "unknown libheif error";
  return decode_failed(text);
}

DecodeError bad_size(std::uint64_t width, std::uint64_t height) {
  return DecodeError::failed("the picture's size " + std::to_string(static_cast<std::uint32_t>(width)) + "x" +
                             std::to_string(static_cast<std::uint32_t>(height)) + " is unusable");
}

std::uint64_t positive(int value) { return value > 0 ? static_cast<std::uint64_t>(value) : 0; }

std::string work_exceeded_text(const HeifDecodeWork& work) {
  if (work.decodes <= 1) return budget_exceeded_text(work.largest_width, work.largest_height, kReaderAllocationLimit);
  return "the picture's " + std::to_string(work.decodes) + " tiles, coded at up to " +
         std::to_string(work.largest_width) + "x" + std::to_string(work.largest_height) +
         ", need more than the decoding limit of " + std::to_string(kReaderAllocationLimit) + " bytes";
}

// The most coded bytes one picture of a file (the whole picture, or one tile of a grid) may hold,
// and one coded as HEVC. Nothing stops the decode of one coded picture once it has begun, and
// its time grows with its bytes: HEVC is decoded on one thread, where a single 8192 x 5464
// picture of 8.9 MB took 2.6 s, of 16 MB 3.4 s, and an 8192 x 8192 one of 82 MB 8.6 s; AV1 on
// several, where 8192 x 5464 of 21 MB took 1.5 s. The bounds leave room for a camera's finest
// single pictures (a 45-megapixel 10-bit one may hold well over 16 MB), so that a cancel waits a
// few seconds at most and no real photo is refused.
constexpr std::uint64_t kMostCodedPictureBytes = 64ull * 1024 * 1024;
constexpr std::uint64_t kMostHevcPictureBytes = 32ull * 1024 * 1024;

// This system's libheif stops a picture whose tiles and other derived parts take this many
// decodes, only once it has decoded that many.
constexpr std::uint64_t kLibheifDecodeLimit = 2000;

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

namespace {

// The file read by libheif: its primary picture, with its sizes checked before anything is
// decoded.
struct OpenedHeif {
  std::unique_ptr<heif_context, ContextFree> ctx;
  std::unique_ptr<heif_image_handle, HandleRelease> handle;
  // The displayed size (edges swapped by a rotation, cut by a crop) and the stored one.
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t stored_width = 0;
  std::uint64_t stored_height = 0;
  // The file's own rotation, mirror and crop are left out: its EXIF orientation turns it.
  bool as_stored = false;
};

Result<OpenedHeif, DecodeError> heif_open(Bytes bytes) {
  init_libheif();
  OpenedHeif opened;
  opened.ctx.reset(heif_context_alloc());
  if (!opened.ctx) {
    return make_unexpected(decode_failed("libheif context could not be created"));
  }
  heif_context* ctx = opened.ctx.get();
  // libheif's own bound applies while it parses, before any of our checks can run.
  heif_context_set_maximum_image_size_limit(ctx, static_cast<int>(kHeifMaxEdge) + 1);
  // A phone's HEIC is a grid of tiles that libheif decodes side by side: as many at once as the
  // calling thread's pool has threads, up to a bound beyond which tiles gain nothing.
  heif_context_set_max_decoding_threads(ctx,
                                        static_cast<int>(std::clamp<std::size_t>(decode_thread_count(), 1, kMaxTileThreads)));
  heif_error error = heif_context_read_from_memory_without_copy(ctx, bytes.data(), bytes.size(), nullptr);
  if (error.code != heif_error_Ok) {
    return make_unexpected(message(bytes, error));
  }
  heif_image_handle* raw_handle = nullptr;
  error = heif_context_get_primary_image_handle(ctx, &raw_handle);
  if (error.code != heif_error_Ok) {
    return make_unexpected(message(bytes, error));
  }
  opened.handle.reset(raw_handle);
  opened.width = positive(heif_image_handle_get_width(raw_handle));
  opened.height = positive(heif_image_handle_get_height(raw_handle));
  opened.stored_width = positive(heif_image_handle_get_ispe_width(raw_handle));
  opened.stored_height = positive(heif_image_handle_get_ispe_height(raw_handle));
  for (const auto& [w, h] : {std::pair{opened.width, opened.height}, std::pair{opened.stored_width, opened.stored_height}}) {
    if (w == 0 || h == 0 || w > kHeifMaxEdge || h > kHeifMaxEdge) return make_unexpected(bad_size(w, h));
    if (!buffer_size_within(w, h, 4, kReaderAllocationLimit)) {
      return make_unexpected(decode_failed(budget_exceeded_text(w, h, kReaderAllocationLimit)));
    }
  }
  // A grid's or overlay's canvas (even one used as a tile) is made at the size its own box
  // states, which need not be any size checked above.
  if (const auto canvas = heif_largest_canvas(bytes);
      canvas && canvas->width != 0 && canvas->height != 0 &&
      !buffer_size_within(canvas->width, canvas->height, 4, kReaderAllocationLimit)) {
    return make_unexpected(decode_failed(budget_exceeded_text(canvas->width, canvas->height, kReaderAllocationLimit)));
  }
  // Every picture it is made of is decoded at the size its stream is coded at, which its boxes
  // need not state: a tile named by every cell of a grid may be coded far larger than its box.
  const auto work = heif_decode_work(bytes);
  if (work && !buffer_size_within(work->pixels, 1, 4, kReaderAllocationLimit)) {
    return make_unexpected(decode_failed(work_exceeded_text(*work)));
  }
  for (const auto& [coded, most] : {std::pair{work ? work->largest_hevc_bytes : 0, kMostHevcPictureBytes},
                                     std::pair{work ? work->largest_coded_bytes : 0, kMostCodedPictureBytes}}) {
    if (coded > most) {
      return make_unexpected(decode_failed("a coded picture of " + std::to_string(coded) +
                                           " bytes is more than the limit of " + std::to_string(most) +
                                           " bytes for one picture"));
    }
  }
  opened.as_stored = heif_exif_turns_picture(bytes);
  return opened;
}

using HeifImage = std::unique_ptr<heif_image, ImageRelease>;

// The primary picture in the colour space and layout asked for (undefined: its own).
Result<HeifImage, DecodeError> heif_decode_as(const OpenedHeif& opened, Bytes bytes, heif_colorspace colorspace,
                                              heif_chroma chroma) {
  if (const auto work = heif_decode_work(bytes); work && work->decodes >= kLibheifDecodeLimit) {
    return make_unexpected(decode_failed("the picture is made of " + std::to_string(work->decodes) +
                                         " tiles; libheif decodes no more than " +
                                         std::to_string(kLibheifDecodeLimit - 1)));
  }
  std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
  options->ignore_transformations = opened.as_stored ? 1 : 0;
  heif_image* raw_image = nullptr;
  const heif_error error = heif_decode_image(opened.handle.get(), &raw_image, colorspace, chroma, options.get());
  if (error.code != heif_error_Ok) {
    return make_unexpected(message(bytes, error));
  }
  return HeifImage(raw_image);
}

// libheif's sizes do not always show a rotation, so the picture may come out with its edges
// swapped or cut, never larger than the sizes checked before decoding.
std::uint64_t most_decoded_pixels(const OpenedHeif& opened) {
  return std::max(opened.width * opened.height, opened.stored_width * opened.stored_height);
}

bool decoded_size_fits(const OpenedHeif& opened, int width, int height) {
  return width > 0 && height > 0 && positive(width) * positive(height) <= most_decoded_pixels(opened);
}

DecodeResult rgba_decode(const OpenedHeif& opened, Bytes bytes) {
  auto image = heif_decode_as(opened, bytes, heif_colorspace_RGB, heif_chroma_interleaved_RGBA);
  if (!image) return make_unexpected(std::move(image.error()));
  const int out_width = heif_image_get_width(image->get(), heif_channel_interleaved);
  const int out_height = heif_image_get_height(image->get(), heif_channel_interleaved);
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(image->get(), heif_channel_interleaved, &stride);
  if (plane == nullptr || !decoded_size_fits(opened, out_width, out_height) || stride < out_width * 4) {
    return make_unexpected(bad_size(static_cast<std::uint64_t>(std::max(out_width, 0)),
                                    static_cast<std::uint64_t>(std::max(out_height, 0))));
  }
  DecodedImage out;
  out.width = static_cast<std::uint32_t>(out_width);
  out.height = static_cast<std::uint32_t>(out_height);
  out.pixels.resize(std::size_t{out.width} * out.height * 4);
  const std::size_t row_bytes = std::size_t{out.width} * 4;
  for (std::size_t y = 0; y < out.height; ++y) {
    std::memcpy(out.pixels.data() + y * row_bytes, plane + y * static_cast<std::size_t>(stride), row_bytes);
  }
  return out;
}

// The preview of a source_width x source_height picture at its reduced size, opaque until its
// planes are filled in.
SizedPreview reduced_preview(std::uint32_t source_width, std::uint32_t source_height, FittedSize size) {
  SizedPreview preview;
  preview.source_width = source_width;
  preview.source_height = source_height;
  preview.image.width = size.width;
  preview.image.height = size.height;
  preview.image.pixels.assign(std::size_t{size.width} * size.height * 4, 255);
  return preview;
}

PlaneBytes plane_of(const heif_image* image, heif_channel channel) {
  int stride = 0;
  const std::uint8_t* data = heif_image_get_plane_readonly(image, channel, &stride);
  if (data == nullptr || stride <= 0 || heif_image_get_bits_per_pixel_range(image, channel) != 8) return {};
  return PlaneBytes{data, static_cast<std::uint32_t>(std::max(heif_image_get_width(image, channel), 0)),
                    static_cast<std::uint32_t>(std::max(heif_image_get_height(image, channel), 0)),
                    static_cast<std::size_t>(stride)};
}

// The picture reduced to fit max_edge from its colour planes: libheif puts a grid's tiles
// together as planes of red, green and blue, so asking for those leaves out its conversion of the
// whole picture into interleaved RGBA (and the copy, turn and resampling of that), and each plane
// is resampled to the reduced size on its own. None for a picture of more than 8 bits, which
// libheif brings down to 8 bits only when it converts to RGBA, or one whose planes come out
// otherwise than asked.
Result<std::optional<SizedPreview>, DecodeError> planes_preview(const OpenedHeif& opened, Bytes bytes,
                                                                std::uint32_t max_edge) {
  if (heif_image_handle_get_luma_bits_per_pixel(opened.handle.get()) != 8 ||
      heif_image_handle_get_chroma_bits_per_pixel(opened.handle.get()) != 8) {
    return std::nullopt;
  }
  auto image = heif_decode_as(opened, bytes, heif_colorspace_RGB, heif_chroma_444);
  if (!image) return make_unexpected(std::move(image.error()));
  const heif_image* decoded = image->get();
  const PlaneBytes planes[] = {plane_of(decoded, heif_channel_R), plane_of(decoded, heif_channel_G),
                               plane_of(decoded, heif_channel_B), plane_of(decoded, heif_channel_Alpha)};
  const PlaneBytes& red = planes[0];
  const bool with_alpha = planes[3].data != nullptr;
  for (std::size_t c = 0; c < (with_alpha ? 4 : 3); ++c) {
    if (planes[c].data == nullptr || planes[c].width != red.width || planes[c].height != red.height ||
        planes[c].stride < red.width) {
      return std::nullopt;
    }
  }
  if (!decoded_size_fits(opened, static_cast<int>(red.width), static_cast<int>(red.height))) {
    return make_unexpected(bad_size(red.width, red.height));
  }
  const FittedSize size = fit_within(red.width, red.height, max_edge);
  SizedPreview preview = reduced_preview(red.width, red.height, size);
  DecodedImage& out = preview.image;
  for (std::size_t c = 0; c < (with_alpha ? 4 : 3); ++c) {
    const std::vector<float> reduced = resample_plane(planes[c], size.width, size.height, ResampleFilter::Lanczos3);
    for (std::size_t i = 0; i < reduced.size(); ++i) out.pixels[i * 4 + c] = resampled_byte(reduced[i]);
  }
  return std::optional<SizedPreview>(std::move(preview));
}

// How libheif turns YCbCr into RGB for a matrix: its coefficients (BT.601's where the matrix is
// unspecified), after stretching limited-range samples. None for the matrices it converts by
// other means (identity, YCgCo, those derived from the primaries), left to it.
struct YcbcrToRgb {
  float r_cr = 1.402f;
  float g_cb = -0.344136f;
  float g_cr = -0.714136f;
  float b_cb = 1.772f;
};

std::optional<YcbcrToRgb> ycbcr_to_rgb(std::uint16_t matrix) {
  float kr = 0;
  float kb = 0;
  switch (matrix) {
    case 1: kr = 0.2126f, kb = 0.0722f; break;
    case 4: kr = 0.30f, kb = 0.11f; break;
    case 5: case 6: kr = 0.299f, kb = 0.114f; break;
    case 7: kr = 0.212f, kb = 0.087f; break;
    case 9: case 10: kr = 0.2627f, kb = 0.0593f; break;
    case 2: case 3: return YcbcrToRgb{};
    default: return std::nullopt;
  }
  return YcbcrToRgb{2 * (1 - kr), 2 * kb * (1 - kb) / (kb + kr - 1), 2 * kr * (1 - kr) / (kb + kr - 1), 2 * (1 - kb)};
}

// A grid's YCbCr turned into RGB as its colour description says.
class GridColour {
 public:
  GridColour(YcbcrToRgb conversion, bool full_range) : conversion_(conversion), full_range_(full_range) {}

  void to_rgb(float y, float cb, float cr, std::uint8_t* pixel) const {
    float u = cb - 128;
    float v = cr - 128;
    if (!full_range_) {
      y = (y - 16) * 1.1689f;
      u *= 1.1429f;
      v *= 1.1429f;
    }
    pixel[0] = resampled_byte(y + conversion_.r_cr * v);
    pixel[1] = resampled_byte(y + conversion_.g_cb * u + conversion_.g_cr * v);
    pixel[2] = resampled_byte(y + conversion_.b_cb * u);
  }

 private:
  YcbcrToRgb conversion_;
  bool full_range_;
};

// A phone's grid of tiles, read by the grid decoder with its colour description; none for a
// picture it leaves to libheif. Every way of showing the picture reads it so, and so shows it in
// the same colours.
struct ReadGrid {
  GridPlanes planes;
  GridColour colour;
};

std::optional<ReadGrid> read_grid(const OpenedHeif& opened, Bytes bytes) {
  if (heif_image_handle_has_alpha_channel(opened.handle.get()) != 0) return std::nullopt;
  std::optional<GridPlanes> grid = heif_grid_decode(bytes, opened.as_stored, most_decoded_pixels(opened));
  const std::optional<YcbcrToRgb> conversion = grid ? ycbcr_to_rgb(grid->matrix) : std::nullopt;
  if (!conversion) return std::nullopt;
  const bool full_range = grid->full_range;
  return ReadGrid{std::move(*grid), GridColour(*conversion, full_range)};
}

// The grid reduced to fit max_edge from its YCbCr: the luma and the two quarter-size chroma
// planes are each resampled to the reduced size, unrounded, and only those pixels are turned into
// RGB. libheif would convert all 12 megapixels to RGB first, one thread doing it, after decoding
// the tiles a few at a time.
SizedPreview grid_preview(const ReadGrid& grid, std::uint32_t max_edge) {
  const GridPlanes& planes = grid.planes;
  const FittedSize size = fit_within(planes.width, planes.height, max_edge);
  const auto reduced = [&](const std::vector<std::uint8_t>& plane, std::uint32_t width, std::uint32_t height) {
    return resample_plane(PlaneBytes{plane.data(), width, height, width}, size.width, size.height, ResampleFilter::Lanczos3);
  };
  const std::vector<float> luma = reduced(planes.luma, planes.width, planes.height);
  const std::vector<float> cb = reduced(planes.cb, planes.chroma_width(), planes.chroma_height());
  const std::vector<float> cr = reduced(planes.cr, planes.chroma_width(), planes.chroma_height());
  SizedPreview preview = reduced_preview(planes.width, planes.height, size);
  for (std::size_t i = 0; i < luma.size(); ++i) grid.colour.to_rgb(luma[i], cb[i], cr[i], preview.image.pixels.data() + i * 4);
  return preview;
}

// The grid at its full size, each chroma sample standing for the two by two luma samples it
// covers, as libheif takes them; row bands are turned over the pool.
DecodedImage grid_whole(const ReadGrid& grid) {
  const GridPlanes& planes = grid.planes;
  DecodedImage out;
  out.width = planes.width;
  out.height = planes.height;
  out.pixels.assign(std::size_t{out.width} * out.height * 4, 255);
  constexpr std::uint32_t kBandRows = 64;
  decode_parallel_for(0, (planes.height + kBandRows - 1) / kBandRows, [&](std::size_t band) {
    const auto first = static_cast<std::uint32_t>(band) * kBandRows;
    for (std::uint32_t y = first; y < std::min(first + kBandRows, planes.height); ++y) {
      const std::uint8_t* luma = planes.luma.data() + std::size_t{y} * planes.width;
      const std::uint8_t* cb = planes.cb.data() + std::size_t{y / 2} * planes.chroma_width();
      const std::uint8_t* cr = planes.cr.data() + std::size_t{y / 2} * planes.chroma_width();
      std::uint8_t* pixel = out.pixels.data() + std::size_t{y} * planes.width * 4;
      for (std::uint32_t x = 0; x < planes.width; ++x, pixel += 4) grid.colour.to_rgb(luma[x], cb[x / 2], cr[x / 2], pixel);
    }
  });
  return out;
}

// The whole picture: a grid as the grid decoder reads it, anything else through libheif.
DecodeResult whole_picture(const OpenedHeif& opened, Bytes bytes) {
  if (const std::optional<ReadGrid> grid = read_grid(opened, bytes)) return grid_whole(*grid);
  if (decode_stop_requested()) return make_unexpected(DecodeError::failed(std::string(kDecodeStoppedText)));
  return rgba_decode(opened, bytes);
}

}  // namespace

std::optional<HeifDecodeMemory> heif_decode_memory(int fd) {
  // libheif's buffers do not all live at once; the grid decoder's 1.5 + 4 + 4 fit within them.
  constexpr std::uint64_t kBytesPerPixel = 12;
  std::vector<std::uint8_t> head(kHeifHeadBytes);
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::pread(fd, head.data() + got, head.size() - got, static_cast<off_t>(got));
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  const auto size = heif_primary_size(Bytes(head.data(), got));
  if (!size) return std::nullopt;
  return HeifDecodeMemory{size->width, size->height, std::uint64_t{size->width} * size->height * kBytesPerPixel};
}

DecodeResult wic_decode(Bytes bytes) {
  auto opened = heif_open(bytes);
  if (!opened) return make_unexpected(std::move(opened.error()));
  return whole_picture(*opened, bytes);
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

PreviewResult HeicDecoder::decode_preview_sized(Bytes bytes, std::uint32_t max_edge) const {
  auto opened = heif_open(bytes);
  if (!opened) return make_unexpected(std::move(opened.error()));
  const FittedSize size = fit_within(static_cast<std::uint32_t>(opened->width),
                                     static_cast<std::uint32_t>(opened->height), max_edge);
  const bool reduce = size.width != opened->width || size.height != opened->height;
  if (const std::optional<ReadGrid> grid = read_grid(*opened, bytes)) {
    return reduce ? grid_preview(*grid, max_edge) : with_own_size(grid_whole(*grid));
  }
  if (decode_stop_requested()) return make_unexpected(DecodeError::failed(std::string(kDecodeStoppedText)));
  if (reduce) {
    auto reduced = planes_preview(*opened, bytes, max_edge);
    if (!reduced) return make_unexpected(std::move(reduced.error()));
    if (*reduced) return std::move(**reduced);
  }
  return with_own_size(rgba_decode(*opened, bytes));
}

}  // namespace quillory
