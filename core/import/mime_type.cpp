/*
 * The format picks the MIME type directly, except in two cases: JpegPng is settled by the
 * signature in the first bytes, and Video by the extension of the file name through a fixed table.
 */
#include "core/import/mime_type.h"

#include <array>
#include <string>
#include <utility>

#include "core/decode/image_signature.h"
#include "core/import/file_names.h"

namespace quillory {
namespace {

// The array size must equal the number of rows. A larger size would leave empty pairs at the end,
// and a name without an extension would match one and get an empty type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kVideoTypes = {{
    {"mov", "video/quicktime"},  {"mp4", "video/mp4"},    {"m4v", "video/x-m4v"},     {"mkv", "video/x-matroska"},
    {"webm", "video/webm"},      {"avi", "video/x-msvideo"}, {"mts", "video/mp2t"},   {"m2ts", "video/mp2t"},
    {"3gp", "video/3gpp"},       {"3g2", "video/3gpp2"},  {"mpg", "video/mpeg"},      {"mpeg", "video/mpeg"},
    {"wmv", "video/x-ms-wmv"},
}};

// Only ASCII letters are lowered, independent of the locale, so "MP4" and "mp4" both give
// video/mp4. Unlisted extensions give video/quicktime. The returned view points at a literal and
// outlives the call.
std::string_view video_type(std::string_view file_name) {
  std::string extension(split_name(file_name).extension);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& [ext, type] : kVideoTypes) {
    if (ext == extension) return type;
  }
  return "video/quicktime";
}

}  // namespace

std::string_view mime_type_for(SourceFormat format, Bytes head, std::string_view file_name) {
  switch (format) {
    case SourceFormat::JpegPng: return has_png_signature(head) ? "image/png" : "image/jpeg";
    case SourceFormat::WebP: return "image/webp";
    case SourceFormat::Avif: return "image/avif";
    case SourceFormat::Jxl: return "image/jxl";
    case SourceFormat::Gif: return "image/gif";
    case SourceFormat::Ico: return "image/x-icon";
    case SourceFormat::Svg: return "image/svg+xml";
    case SourceFormat::Tiff: return "image/tiff";
    case SourceFormat::Bmp: return "image/bmp";
    case SourceFormat::Raw: return "image/x-raw";
    case SourceFormat::Heic: return "image/heic";
    case SourceFormat::Video: return video_type(file_name);
  }
  return "application/octet-stream";
}

}  // namespace quillory
