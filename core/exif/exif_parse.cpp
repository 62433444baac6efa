// From a photo's bytes to its ExifData: locate the EXIF block, read its fields strictly, build
// the field map, and read the derived facts from the primary image.
#include <cmath>
#include <map>
#include <tuple>
#include <string_view>

#include "core/base/path_text.h"
#include "core/exif/capture_time.h"
#include "core/exif/exif_container.h"
#include "core/exif/exif_data.h"
#include "core/exif/exif_tags.h"
#include "core/exif/exif_values.h"

namespace quillory {

namespace {

using exif::Context;
using exif::TiffField;
using exif::ValueType;
namespace tag = exif::tag;

// The field map of one block may not grow past this: many entries can point at the same large
// value, and its text must not multiply without bound. A block past it counts as malformed.
constexpr std::size_t kMaxFieldTextBytes = 32u * 1024 * 1024;

constexpr std::string_view kAsciiCharacterCode{"ASCII\0\0\0", 8};
constexpr std::string_view kUndefinedCharacterCode{"\0\0\0\0\0\0\0\0", 8};

class PrimaryImage {
 public:
  explicit PrimaryImage(const std::vector<TiffField>& fields) : fields_(fields) {}

  // The last field with this tag in that directory of the primary image.
  const TiffField* find(Context context, std::uint16_t number) const {
    const TiffField* found = nullptr;
    for (const auto& field : fields_) {
      if (field.image == 0 && field.context == context && field.tag == number) found = &field;
    }
    return found;
  }

 private:
  const std::vector<TiffField>& fields_;
};

// The strings of an ASCII value joined, when valid UTF-8, trimmed.
std::optional<std::string> exif_ascii_text(const TiffField* field) {
  if (!field || !field->is(ValueType::Ascii)) return std::nullopt;
  std::string joined;
  for (const auto& part : exif::ascii_strings(*field)) joined += part;
  if (!utf8_valid(joined)) return std::nullopt;
  return std::string(exif::trim_white_space(joined));
}

std::optional<std::uint32_t> first_unsigned(const TiffField* field) {
  if (!field) return std::nullopt;
  return exif::first_unsigned(*field);
}

std::optional<char> exif_gps_ref(const TiffField* field) {
  const auto text = exif_ascii_text(field);
  if (!text || text->size() != 1) return std::nullopt;
  const char letter = static_cast<char>((*text)[0] & ~0x20);  // upper case for ASCII letters
  if (letter == 'N' || letter == 'S' || letter == 'E' || letter == 'W') return letter;
  return std::nullopt;
}

// Degrees, minutes and seconds with their reference. A zero denominator would make the value
// infinite or NaN, which is no position: the coordinate is then absent. Some phones store the
// components as signed rationals; the reference alone gives the sign.
std::optional<double> exif_gps_coordinate(const TiffField* value, const TiffField* ref) {
  const auto letter = exif_gps_ref(ref);
  if (!letter || !value || !(value->is(ValueType::Rational) || value->is(ValueType::SRational)) ||
      value->count < 3) {
    return std::nullopt;
  }
  double parts[3] = {};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto r = exif::rational_at(*value, i);
    if (!r || r->denominator == 0) return std::nullopt;
    parts[i] = std::abs(static_cast<double>(r->numerator) / static_cast<double>(r->denominator));
  }
  const double degrees = parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
  return (*letter == 'S' || *letter == 'W') ? -degrees : degrees;
}

std::optional<CaptureTime> capture_time(const PrimaryImage& primary) {
  struct Pair {
    Context context;
    std::uint16_t date;
    std::uint16_t offset;
  };
  constexpr Pair kPairs[] = {{Context::Exif, tag::kDateTimeOriginal, tag::kOffsetTimeOriginal},
                             {Context::Exif, tag::kDateTimeDigitized, tag::kOffsetTimeDigitized},
                             {Context::Tiff, tag::kDateTime, tag::kOffsetTime}};
  for (const auto& pair : kPairs) {
    const auto text = exif_ascii_text(primary.find(pair.context, pair.date));
    if (!text) continue;
    const auto seconds = exif::exif_date_seconds(*text);
    if (!seconds) continue;
    CaptureTime time;
    time.local_ms = *seconds * 1000;
    if (const auto offset = exif_ascii_text(primary.find(Context::Exif, pair.offset))) {
      time.offset_minutes = exif::exif_offset_minutes(*offset);
    }
    return time;
  }
  return std::nullopt;
}

std::optional<Json> field_map(const std::vector<TiffField>& fields) {
  // The last field of each tag in each directory, for units that show another field's value.
  using DirectoryTag = std::tuple<std::uint32_t, Context, std::uint16_t>;
  std::map<DirectoryTag, const TiffField*> last;
  for (const auto& field : fields) last[{field.image, field.context, field.tag}] = &field;

  std::map<std::string, std::string> members;
  std::size_t text_bytes = 0;
  for (const auto& field : fields) {
    const auto sibling = [&](std::uint16_t number) -> const TiffField* {
      const auto it = last.find({field.image, field.context, number});
      return it == last.end() ? nullptr : it->second;
    };
    std::string text = exif::field_display(field, sibling);
    text_bytes += text.size();
    if (text_bytes > kMaxFieldTextBytes) return std::nullopt;
    members[exif::field_key(field)] = std::move(text);
  }
  Json map = Json::object();
  for (auto& [key, text] : members) map[key] = std::move(text);
  return map;
}

// A CR3's image directory is read strictly; its EXIF and GPS directories join it when they
// read, each whole or not at all.
std::optional<std::vector<TiffField>> cr3_fields(const exif::Cr3Blocks& blocks) {
  auto fields = exif::tiff_read_fields(blocks.image);
  if (!fields) return std::nullopt;
  for (const auto& [block, context] : {std::pair{blocks.exif, Context::Exif}, std::pair{blocks.gps, Context::Gps}}) {
    if (!block) continue;
    if (const auto more = exif::tiff_read_directory(*block, context)) {
      fields->insert(fields->end(), more->begin(), more->end());
    }
  }
  return fields;
}

std::optional<std::vector<TiffField>> read_fields(const ByteWindow& file) {
  if (const auto cr3 = exif::exif_locate_cr3(file)) return cr3_fields(*cr3);
  const auto block = exif::exif_locate_block(file);
  if (!block) return std::nullopt;
  return exif::tiff_read_fields(*block);
}

}  // namespace

ExifData exif_parse(std::span<const std::uint8_t> file_bytes) {
  ExifData data;
  const auto fields = read_fields(ByteWindow(file_bytes));
  if (!fields) return data;
  auto map = field_map(*fields);
  if (!map) return data;
  data.fields = std::move(*map);

  const PrimaryImage primary(*fields);
  data.make = exif_ascii_text(primary.find(Context::Tiff, tag::kMake));
  data.model = exif_ascii_text(primary.find(Context::Tiff, tag::kModel));
  data.lens_model = exif_ascii_text(primary.find(Context::Exif, tag::kLensModel));
  // A JPEG XL's codestream records the orientation that holds, and its decoder applies it; the
  // Exif copy beside it (often another value) must not turn the picture a second time.
  if (!exif::is_jxl_container(ByteWindow(file_bytes))) {
    data.orientation = first_unsigned(primary.find(Context::Tiff, tag::kOrientation));
  }
  data.pixel_x_dimension = first_unsigned(primary.find(Context::Exif, tag::kPixelXDimension));
  data.pixel_y_dimension = first_unsigned(primary.find(Context::Exif, tag::kPixelYDimension));
  data.custom_rendered = first_unsigned(primary.find(Context::Exif, tag::kCustomRendered));
  if (const TiffField* comment = primary.find(Context::Exif, tag::kUserComment);
      comment && comment->is(ValueType::Undefined)) {
    data.user_comment = exif_user_comment_text(comment->value.bytes());
  }
  data.latitude = exif_gps_coordinate(primary.find(Context::Gps, tag::kGpsLatitude),
                                      primary.find(Context::Gps, tag::kGpsLatitudeRef));
  data.longitude = exif_gps_coordinate(primary.find(Context::Gps, tag::kGpsLongitude),
                                       primary.find(Context::Gps, tag::kGpsLongitudeRef));
  // A position is both coordinates or none: one without the other (a latitude of 0/0 beside a
  // good longitude) places nothing. A latitude past a pole or a longitude past the date line is no
  // place on Earth (a stitching program's 213.64° among them): the photo keeps no position rather
  // than a wrong one.
  if (!data.latitude || !data.longitude || std::abs(*data.latitude) > 90.0 || std::abs(*data.longitude) > 180.0) {
    data.latitude.reset();
    data.longitude.reset();
  }
  data.capture_time = capture_time(primary);
  return data;
}

std::optional<std::string> exif_user_comment_text(std::span<const std::uint8_t> comment) {
  const ByteWindow window(comment);
  if (window.size() < 8) return std::nullopt;
  if (!window.matches(0, kAsciiCharacterCode) && !window.matches(0, kUndefinedCharacterCode)) {
    return std::nullopt;
  }
  const auto rest = comment.subspan(8);
  const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
  if (!utf8_valid(text)) return std::nullopt;
  const auto first = text.find_first_not_of(std::string_view("\0 ", 2));
  if (first == std::string_view::npos) return std::nullopt;
  const auto last = text.find_last_not_of(std::string_view("\0 ", 2));
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace quillory
