#include "core/decode/heif_codec.h"

#include <algorithm>
#include <cstring>
#include <libheif/heif.h>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/decode/decode_threads.h"
#include "core/decode/extension.h"
#include "core/decode/pixel_budget.h"
#include "core/decode/resample.h"
#include "core/exif/exif_data.h"
#include "core/quicktime/box_walk.h"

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

// An item number of 16 or 32 bits, as the box's version says.
std::optional<std::uint32_t> item_id(const ByteWindow& box, std::size_t at, bool wide) {
  if (wide) return box.u32(at);
  if (const auto id = box.u16(at)) return *id;
  return std::nullopt;
}

struct ItemType {
  std::uint32_t id = 0;
  std::string_view type;
};

// The primary item's number and every item's type, read from the file's boxes.
std::optional<std::pair<std::uint32_t, std::vector<ItemType>>> item_types(Bytes bytes) {
  const auto meta_box = quicktime::first_child(ByteWindow(bytes), "meta");
  const auto meta = meta_box ? meta_box->from(4) : std::nullopt;  // version and flags
  const auto pitm = meta ? quicktime::first_child(*meta, "pitm") : std::nullopt;
  const auto iinf = meta ? quicktime::first_child(*meta, "iinf") : std::nullopt;
  if (!pitm || !iinf) return std::nullopt;
  const auto primary = item_id(*pitm, 4, pitm->u8(0) != 0);
  const auto entries = iinf->from(iinf->u8(0) == 0 ? 6 : 8);
  if (!primary || !entries) return std::nullopt;
  std::vector<ItemType> items;
  quicktime::for_each_child(*entries, [&](const quicktime::Box& box) {
    const auto version = box.payload.u8(0);
    if (box.type != "infe" || (version != 2 && version != 3)) return true;
    const auto id = item_id(box.payload, 4, version == 3);
    const auto type = box.payload.sub(version == 3 ? 10 : 8, 4);
    if (id && type) items.push_back({*id, std::string_view(reinterpret_cast<const char*>(type->bytes().data()), 4)});
    return true;
  });
  return std::pair{*primary, std::move(items)};
}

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
  const auto items = item_types(bytes);
  if (!items) return std::nullopt;
  // Named, not bound, for a lambda to capture.
  const std::uint32_t primary = items->first;
  const std::vector<ItemType>& types = items->second;
  const bool primary_derived = std::any_of(types.begin(), types.end(), [&](const ItemType& item) {
    return item.id == primary && is_derived(item.type);
  });
  for (const ItemType& item : types) {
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
  opened.as_stored = heif_exif_turns_picture(bytes);
  return opened;
}

using HeifImage = std::unique_ptr<heif_image, ImageRelease>;

// The primary picture in the colour space and layout asked for (undefined: its own).
Result<HeifImage, DecodeError> heif_decode_as(const OpenedHeif& opened, Bytes bytes, heif_colorspace colorspace,
                                              heif_chroma chroma) {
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
bool decoded_size_fits(const OpenedHeif& opened, int width, int height) {
  const std::uint64_t most_pixels =
      std::max(opened.width * opened.height, opened.stored_width * opened.stored_height);
  return width > 0 && height > 0 && positive(width) * positive(height) <= most_pixels;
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
  SizedPreview preview;
  preview.source_width = red.width;
  preview.source_height = red.height;
  DecodedImage& out = preview.image;
  out.width = size.width;
  out.height = size.height;
  out.pixels.assign(std::size_t{size.width} * size.height * 4, 255);
  for (std::size_t c = 0; c < (with_alpha ? 4 : 3); ++c) {
    const std::vector<std::uint8_t> reduced = resample_plane(planes[c], size.width, size.height, ResampleFilter::Lanczos3);
    for (std::size_t i = 0; i < reduced.size(); ++i) out.pixels[i * 4 + c] = reduced[i];
  }
  return std::optional<SizedPreview>(std::move(preview));
}

}  // namespace

DecodeResult wic_decode(Bytes bytes) {
  auto opened = heif_open(bytes);
  if (!opened) return make_unexpected(std::move(opened.error()));
  return rgba_decode(*opened, bytes);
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
  if (size.width != opened->width || size.height != opened->height) {
    auto reduced = planes_preview(*opened, bytes, max_edge);
    if (!reduced) return make_unexpected(std::move(reduced.error()));
    if (*reduced) return std::move(**reduced);
  }
  return with_own_size(rgba_decode(*opened, bytes));
}

}  // namespace quillory
