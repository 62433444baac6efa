#pragma once
// The words of the catalogue's scan status columns (face_scan_status, ocr_status, tag_status,
// media_type_scan_status): every asset starts "pending", a finished pass writes "scanned"
// ("tagged" for tags), and a photo that could not be read or analysed keeps its failure.
#include <string>
#include <string_view>

namespace quillory::scan_status {

inline constexpr std::string_view kPending = "pending";
inline constexpr std::string_view kScanned = "scanned";
inline constexpr std::string_view kTagged = "tagged";
inline constexpr std::string_view kDecodeFailed = "decode_failed";
inline constexpr std::string_view kProcessingFailed = "processing_failed";

// The word as an SQL string literal ('pending'), for statements that name a status in their text.
inline std::string sql(std::string_view word) {
  std::string quoted;
  quoted.reserve(word.size() + 2);
  quoted += '\'';
  quoted += word;
  quoted += '\'';
  return quoted;
}

}  // namespace quillory::scan_status
