#pragma once
// The exif module: EXIF and TIFF fields of photos and movies (capture time, camera, place),
// parsed with bounds from outside bytes. It uses base and quicktime.
//
// The EXIF facts of a photo: every field as display text in a map keyed "Primary.DateTimeOriginal"
// and so on, plus the few values the rest of the program computes with, all from the primary
// image. Reading never fails: a file without readable EXIF gives empty data.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/base/json_io.h"

namespace quillory {

struct CaptureTime {
  // The camera's wall-clock time read as if it were UTC, in Unix milliseconds.
  std::int64_t local_ms = 0;
  // Minutes east of UTC, when the camera recorded its offset.
  std::optional<std::int32_t> offset_minutes;

  bool operator==(const CaptureTime&) const = default;
};

struct ExifData {
  // Signed decimal degrees, both absent when either lies off the Earth (beyond ±90 or ±180).
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<std::string> make;
  std::optional<std::string> model;
  std::optional<std::string> lens_model;
  std::optional<std::string> user_comment;
  // The turn that callers apply to decoded pixels; absent for JPEG XL, which its decoder turns.
  std::optional<std::uint32_t> orientation;
  std::optional<std::uint32_t> pixel_x_dimension;
  std::optional<std::uint32_t> pixel_y_dimension;
  std::optional<std::uint32_t> custom_rendered;
  std::optional<CaptureTime> capture_time;
  // Always absent: the maker note, where a content identifier would be, is not decoded.
  std::optional<std::string> content_identifier;
  // Every field, key to display text, members in byte order of their keys.
  Json fields = Json::object();
};

// Reads the EXIF block of a bare TIFF, JPEG, PNG, HEIF-family, WebP or JPEG XL file held in memory.
ExifData exif_parse(std::span<const std::uint8_t> file_bytes);

// The text of a UserComment value: only the ASCII and undefined character codes are read;
// none for any other code, invalid UTF-8, or a text of only zero characters and spaces.
std::optional<std::string> exif_user_comment_text(std::span<const std::uint8_t> comment);

}  // namespace quillory
