#include "core/exif/tiff_fields.h"

#include <set>

namespace quillory::exif {

namespace {

constexpr std::size_t kEntryBytes = 12;
constexpr std::uint16_t kTiffMagic = 42;
// Camera RAW files laid out as TIFF under a magic number of their own.
constexpr std::uint16_t kPanasonicRawMagic = 0x55;
constexpr std::uint16_t kOlympusRawMagics[] = {0x4F52, 0x5352};
constexpr std::uint16_t kExifPointer = 34665;
constexpr std::uint16_t kGpsPointer = 34853;
constexpr std::uint16_t kInteropPointer = 40965;
constexpr std::uint16_t kIfdType = 13;  // TIFF's IFD type, used by some writers for pointers

class Reader {
 public:
  explicit Reader(const ByteWindow& block) : block_(block) {}

  // Reads one directory and the sub-directories it points to; gives the next-directory offset
  // for directories of the image chain.
  std::optional<std::uint32_t> directory(std::uint32_t offset, std::uint32_t image, Context context) {
    const auto count = block_.u16(offset);
    if (!count) return std::nullopt;
    const auto table = checked_add(offset, 2);
    const auto table_bytes = checked_mul(*count, kEntryBytes);
    if (!table || !table_bytes || !block_.contains(*table, *table_bytes)) return std::nullopt;
    for (std::uint16_t i = 0; i < *count; ++i) {
      const std::size_t at = *table + std::size_t{i} * kEntryBytes;
      if (!entry(at, image, context)) return std::nullopt;
    }
    if (context != Context::Tiff) return 0;
    return block_.u32(*table + *table_bytes);
  }

  std::vector<TiffField> take() { return std::move(fields_); }
  std::size_t field_count() const { return fields_.size(); }
  void keep_first(std::size_t count) { fields_.resize(count); }

  // False for a directory offset met before: a loop in the structure.
  bool first_visit(std::uint32_t offset) { return visited_.insert(offset).second; }

 private:
  bool entry(std::size_t at, std::uint32_t image, Context context) {
    TiffField field;
    field.image = image;
    field.context = context;
    field.tag = *block_.u16(at);
    field.type = *block_.u16(at + 2);
    field.count = *block_.u32(at + 4);
    field.offset_word = *block_.u32(at + 8);
    if (const std::size_t size = value_type_size(field.type)) {
      const auto bytes = checked_mul(field.count, size);
      if (!bytes) return false;
      const std::size_t start = *bytes <= 4 ? at + 8 : field.offset_word;
      const auto value = block_.sub(start, *bytes);
      if (!value) return false;
      field.value = *value;
    }
    fields_.push_back(field);
    if (const auto child = pointer_target(context, field.tag)) {
      if ((field.type != static_cast<std::uint16_t>(ValueType::Long) && field.type != kIfdType) ||
          field.count != 1) {
        return false;
      }
      // Each directory kind points only to kinds below it, so nesting ends after two levels;
      // a directory visited twice is malformed all the same.
      if (!first_visit(field.offset_word)) return false;
      if (!directory(field.offset_word, image, *child)) return false;
    }
    return true;
  }

  static std::optional<Context> pointer_target(Context context, std::uint16_t tag) {
    if (context == Context::Tiff && tag == kExifPointer) return Context::Exif;
    if (context == Context::Tiff && tag == kGpsPointer) return Context::Gps;
    if (context == Context::Exif && tag == kInteropPointer) return Context::Interop;
    return std::nullopt;
  }

 private:
  std::set<std::uint32_t> visited_;
  ByteWindow block_;
  std::vector<TiffField> fields_;
};

}  // namespace

std::size_t value_type_size(std::uint16_t type) {
  switch (static_cast<ValueType>(type)) {
    case ValueType::Byte:
    case ValueType::Ascii:
    case ValueType::SByte:
    case ValueType::Undefined:
      return 1;
    case ValueType::Short:
    case ValueType::SShort:
      return 2;
    case ValueType::Long:
    case ValueType::SLong:
    case ValueType::Float:
      return 4;
    case ValueType::Rational:
    case ValueType::SRational:
    case ValueType::Double:
      return 8;
  }
  return 0;
}

namespace {

// The block in its byte order, when its header is a TIFF header.
std::optional<ByteWindow> tiff_block(const ByteWindow& raw) {
  ByteWindow block = raw;
  if (block.matches(0, "II")) {
    block = block.with_order(ByteOrder::Little);
  } else if (block.matches(0, "MM")) {
    block = block.with_order(ByteOrder::Big);
  } else {
    return std::nullopt;
  }
  const auto magic = block.u16(2);
  if (magic != kTiffMagic && magic != kPanasonicRawMagic && magic != kOlympusRawMagics[0] &&
      magic != kOlympusRawMagics[1]) {
    return std::nullopt;
  }
  return block;
}

}  // namespace

std::optional<std::vector<TiffField>> tiff_read_directory(const ByteWindow& raw, Context context) {
  const auto block = tiff_block(raw);
  const auto offset = block ? block->u32(4) : std::nullopt;
  if (!offset) return std::nullopt;
  Reader reader(*block);
  reader.first_visit(*offset);
  if (!reader.directory(*offset, 0, context)) return std::nullopt;
  return reader.take();
}

std::optional<std::vector<TiffField>> tiff_read_fields(const ByteWindow& raw) {
  const auto block = tiff_block(raw);
  if (!block) return std::nullopt;
  auto offset = block->u32(4);
  Reader reader(*block);
  for (std::uint32_t image = 0; offset && *offset != 0; ++image) {
    // The primary image is read strictly. A broken link further down the chain (to a thumbnail,
    // most often) ends the chain there instead of taking the primary image's fields with it.
    if (image == kMaxImageDirectories || !reader.first_visit(*offset)) {
      if (image == 0) return std::nullopt;
      break;
    }
    const std::size_t before = reader.field_count();
    offset = reader.directory(*offset, image, Context::Tiff);
    if (!offset) {
      if (image == 0) return std::nullopt;
      reader.keep_first(before);
      break;
    }
  }
  return reader.take();
}

}  // namespace quillory::exif
