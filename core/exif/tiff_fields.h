#pragma once
// The TIFF structure of an EXIF block, read strictly: the chain of image directories and the
// EXIF, GPS and interoperability directories that hang off them, as a flat list of fields in
// file order. A malformed header, directory or entry fails the whole read.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/base/byte_window.h"

namespace quillory::exif {

enum class Context : std::uint8_t { Tiff, Exif, Gps, Interop };

enum class ValueType : std::uint16_t {
  Byte = 1,
  Ascii = 2,
  Short = 3,
  Long = 4,
  Rational = 5,
  SByte = 6,
  Undefined = 7,
  SShort = 8,
  SLong = 9,
  SRational = 10,
  Float = 11,
  Double = 12,
};

// Bytes per component of a known type; 0 for a type this reader does not know.
std::size_t value_type_size(std::uint16_t type);

struct TiffField {
  std::uint32_t image = 0;  // 0 the primary image, 1 the thumbnail, 2 and on further images
  Context context = Context::Tiff;
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  // The value's bytes (count components of the type) for a known type; empty for an unknown one.
  ByteWindow value;
  // The entry's 4-byte value-or-offset word, for showing values of unknown types.
  std::uint32_t offset_word = 0;

  [[nodiscard]] bool is(ValueType t) const { return type == static_cast<std::uint16_t>(t); }
};

// Limits on what one EXIF block may make the reader do.
inline constexpr std::uint32_t kMaxImageDirectories = 16;

std::optional<std::vector<TiffField>> tiff_read_fields(const ByteWindow& block);

// The first directory of a TIFF block alone, read as a directory of the given kind of the
// primary image (Canon's CR3 keeps its EXIF and GPS directories in TIFF blocks of their own).
std::optional<std::vector<TiffField>> tiff_read_directory(const ByteWindow& block, Context context);

}  // namespace quillory::exif
