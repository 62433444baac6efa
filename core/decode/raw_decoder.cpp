#include "core/decode/raw_decoder.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/base/byte_window.h"
#include "core/decode/image_reader.h"
#include "core/decode/image_signature.h"
#include "core/decode/jpeg_codec.h"
#include "core/decode/extension.h"
#include "core/exif/exif_container.h"
#include "core/exif/exif_data.h"
#include "core/exif/exif_values.h"
#include "core/exif/tiff_fields.h"
#include "core/quicktime/box_walk.h"

namespace quillory {
namespace {

// The X3F directory holds at most this many entries; more marks a file not worth walking.
constexpr std::uint32_t kX3fMostEntries = 64;
constexpr std::uint32_t kX3fJpegFormat = 18;
constexpr std::uint64_t kX3fImageDataOffset = 28;
// Preview and developed picture may differ this much in their proportions.
constexpr double kAspectTolerance = 0.02;

bool is_x3f(Bytes bytes) { return ByteWindow(bytes).matches(0, "FOVb"); }

DecodeError from_bridge(const RawlinkError& error) {
  if (error.kind == RawlinkError::Kind::Failed || error.kind == RawlinkError::Kind::Damaged) {
    return DecodeError::failed(error.text());
  }
  return DecodeError::unavailable(error.text());
}

bool same_proportions(const DecodedImage& preview, const RawlinkDimensions& developed) {
  const double developed_aspect = static_cast<double>(developed.width) / developed.height;
  const double preview_aspect = static_cast<double>(preview.width) / preview.height;
  return std::abs((preview_aspect - developed_aspect) / developed_aspect) <= kAspectTolerance;
}

}  // namespace

std::optional<Bytes> x3f_embedded_jpeg(Bytes bytes) {
  const ByteWindow file(bytes, ByteOrder::Little);
  if (file.size() < 8) return std::nullopt;
  const std::uint64_t directory = *file.u32(file.size() - 4);
  if (!file.matches(directory, "SECd")) return std::nullopt;
  const std::uint32_t count = file.u32(directory + 8).value_or(0);
  if (count > kX3fMostEntries) return std::nullopt;

  std::optional<Bytes> best;
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto entry = file.sub(directory + 12 + std::uint64_t{12} * i, 12);
    if (!entry) continue;
    if (!entry->matches(8, "IMAG") && !entry->matches(8, "IMA2")) continue;
    const std::uint64_t offset = *entry->u32(0);
    const std::uint64_t length = *entry->u32(4);
    if (length < 30 || !file.matches(offset, "SECi")) continue;
    if (file.u32(offset + 12) != kX3fJpegFormat) continue;
    const auto data = file.sub(offset + kX3fImageDataOffset, length - kX3fImageDataOffset);
    if (!data || !data->matches(0, "\xFF\xD8")) continue;
    if (!best || data->size() > best->size()) best = data->bytes();
  }
  return best;
}

std::optional<DecodedImage> raw_preview_image(const RawlinkBridge& bridge, Bytes bytes,
                                              std::uint32_t max_edge) {
  const auto jpeg = bridge.preview(bytes);
  if (!jpeg) return std::nullopt;
  if (has_jpeg_signature(*jpeg)) {
    if (auto scaled = jpeg_decode_scaled(*jpeg, max_edge)) return std::move(scaled->image);
  }
  auto decoded = read_image(*jpeg);
  if (!decoded) return std::nullopt;
  return std::move(*decoded);
}

namespace {

// The file's picture, whether it is a CR3's own preview, which stands in for a file the RAW
// library refuses, and whether it is the embedded preview standing in for damaged image data.
struct RawPicture {
  DecodedImage image;
  bool own_preview = false;
  bool damaged_data = false;
};

Result<RawPicture, DecodeError> raw_picture(const RawlinkBridge& bridge, Bytes bytes) {
  if (is_x3f(bytes)) {
    if (const auto jpeg = x3f_embedded_jpeg(bytes)) {
      if (auto decoded = read_image(*jpeg)) return RawPicture{std::move(*decoded)};
    }
    return make_unexpected(DecodeError::failed("no extractable embedded preview in this x3f"));
  }
  auto developed = bridge.decode(bytes);
  if (developed) return RawPicture{std::move(*developed)};
  // A file the bridge cannot develop may still carry a usable preview, one the bridge finds or
  // one the RAW library cannot reach because it refuses the whole file.
  const bool damaged = developed.error().kind == RawlinkError::Kind::Damaged;
  if (const auto jpeg = bridge.preview(bytes)) {
    if (auto decoded = read_image(*jpeg)) return RawPicture{std::move(*decoded), false, damaged};
  }
  for (const auto& jpeg : {cr3_embedded_jpeg(bytes), tiff_embedded_jpeg(bytes)}) {
    if (!jpeg) continue;
    if (auto decoded = read_image(*jpeg)) return RawPicture{std::move(*decoded), true, damaged};
  }
  return make_unexpected(from_bridge(developed.error()));
}

// The camera's picture size that EXIF records, when it has the preview's proportions.
std::optional<std::pair<std::uint32_t, std::uint32_t>> recorded_size(Bytes bytes, const DecodedImage& preview) {
  const ExifData exif = exif_parse(bytes);
  if (!exif.pixel_x_dimension || !exif.pixel_y_dimension || *exif.pixel_y_dimension == 0) return std::nullopt;
  const RawlinkDimensions recorded{*exif.pixel_x_dimension, *exif.pixel_y_dimension};
  if (preview.height == 0 || !same_proportions(preview, recorded)) return std::nullopt;
  return std::pair{recorded.width, recorded.height};
}

}  // namespace

DecodeResult raw_decode_full(const RawlinkBridge& bridge, Bytes bytes) {
  auto picture = raw_picture(bridge, bytes);
  if (!picture) return make_unexpected(std::move(picture.error()));
  return std::move(picture->image);
}

PreviewResult raw_decode_preview_sized(const RawlinkBridge& bridge, Bytes bytes,
                                       std::uint32_t max_edge) {
  if (!is_x3f(bytes)) {
    auto preview = raw_preview_image(bridge, bytes, max_edge);
    if (preview && std::max(preview->width, preview->height) >= max_edge) {
      const auto developed = bridge.dimensions(bytes);
      if (developed && developed->width != 0 && developed->height != 0 && preview->height != 0 &&
          same_proportions(*preview, *developed)) {
        return SizedPreview{std::move(*preview), developed->width, developed->height};
      }
    }
  }
  auto picture = raw_picture(bridge, bytes);
  if (!picture) return make_unexpected(std::move(picture.error()));
  SizedPreview out{std::move(picture->image), 0, 0, picture->damaged_data};
  out.source_width = out.image.width;
  out.source_height = out.image.height;
  if (picture->own_preview) {
    if (const auto size = recorded_size(bytes, out.image)) std::tie(out.source_width, out.source_height) = *size;
  }
  return out;
}

std::optional<SourceFormat> RawDecoder::probe(Bytes /*bytes*/, std::string_view path) const {
  if (is_raw_extension(path)) return SourceFormat::Raw;
  return std::nullopt;
}

DecodeResult RawDecoder::decode_full(Bytes bytes) const {
  return raw_decode_full(rawlink_process_bridge(), bytes);
}

DecodeResult RawDecoder::decode_preview(Bytes bytes, std::uint32_t max_edge) const {
  auto sized = decode_preview_sized(bytes, max_edge);
  if (!sized) return make_unexpected(std::move(sized.error()));
  return std::move(sized->image);
}

PreviewResult RawDecoder::decode_preview_sized(Bytes bytes, std::uint32_t max_edge) const {
  return raw_decode_preview_sized(rawlink_process_bridge(), bytes, max_edge);
}

namespace {

using namespace std::string_view_literals;

// The top-level uuid box that holds the PRVW box.
constexpr std::string_view kPreviewUuid = "\xea\xf4\x2b\x5e\x1c\x98\x4b\x88\xb9\xfb\xb7\xdc\x40\x6e\x4d\x16"sv;
// The identifier and 8 bytes of its own lie before the PRVW box.
constexpr std::size_t kPrvwStart = 24;
// PRVW: 4 unknown bytes, 2, width 2, height 2, 2, the JPEG's length 4, then the JPEG.
constexpr std::size_t kPrvwJpegLengthAt = 12;
// THMB (in the metadata box): version and flags 4, width 2, height 2, the JPEG's length 4, 4,
// then the JPEG.
constexpr std::size_t kThmbJpegLengthAt = 8;
constexpr std::size_t kJpegAt = 16;
// The TIFF tags of an image directory's JPEG: where it starts and its length.
constexpr std::uint16_t kJpegInterchangeFormat = 513;
constexpr std::uint16_t kJpegInterchangeFormatLength = 514;

// The JPEG a box holds at kJpegAt, its length at length_at; none when it is not all there.
std::optional<Bytes> boxed_jpeg(const std::optional<ByteWindow>& box, std::size_t length_at) {
  const auto length = box ? box->u32(length_at) : std::nullopt;
  const auto jpeg = length ? box->sub(kJpegAt, *length) : std::nullopt;
  if (!jpeg || !jpeg->matches(0, "\xFF\xD8\xFF"sv)) return std::nullopt;
  return jpeg->bytes();
}

}  // namespace

std::optional<Bytes> cr3_embedded_jpeg(Bytes bytes) {
  const ByteWindow file(bytes);
  const auto ftyp = quicktime::box_at(file, 0);
  if (!ftyp || ftyp->box.type != "ftyp" || !ftyp->box.payload.matches(0, "crx ")) return std::nullopt;
  std::optional<Bytes> found;
  quicktime::for_each_child(file, [&](const quicktime::Box& box) {
    if (box.type != "uuid" || !box.payload.matches(0, kPreviewUuid)) return true;
    const auto inner = box.payload.from(kPrvwStart);
    found = boxed_jpeg(inner ? quicktime::first_child(*inner, "PRVW") : std::nullopt, kPrvwJpegLengthAt);
    return false;
  });
  if (found) return found;
  const auto metadata = exif::exif_cr3_metadata(file);
  return metadata ? boxed_jpeg(quicktime::first_child(*metadata, "THMB"), kThmbJpegLengthAt) : std::nullopt;
}

std::optional<Bytes> tiff_embedded_jpeg(Bytes bytes) {
  const auto block = exif::exif_locate_block(ByteWindow(bytes));
  const auto fields = block ? exif::tiff_read_fields(*block) : std::nullopt;
  if (!fields) return std::nullopt;
  std::optional<Bytes> best;
  for (const exif::TiffField& start : *fields) {
    if (start.context != exif::Context::Tiff || start.tag != kJpegInterchangeFormat) continue;
    const auto length_field = std::find_if(fields->begin(), fields->end(), [&](const exif::TiffField& f) {
      return f.image == start.image && f.context == exif::Context::Tiff && f.tag == kJpegInterchangeFormatLength;
    });
    if (length_field == fields->end()) continue;
    const auto offset = exif::first_unsigned(start);
    const auto length = exif::first_unsigned(*length_field);
    const auto jpeg = offset && length ? block->sub(*offset, *length) : std::nullopt;
    if (!jpeg || !jpeg->matches(0, "\xFF\xD8\xFF"sv)) continue;
    if (!best || jpeg->size() > best->size()) best = jpeg->bytes();
  }
  return best;
}

}  // namespace quillory
