/*
 * Maps a file name's extension to a content type through a fixed table, with a general binary type
 * for the rest. The views it returns point at string literals, so they stay valid for the whole
 * run.
 */
#include "app/shell/file_content_type.h"

#include <string>
#include <utility>

#include "core/base/ascii.h"

namespace quillory::shell {
namespace {

// Keys are matched against a lowercased extension with its dot, so a new entry needs both the dot
// and lower case.
constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
    {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},      {".png", "image/png"},
    {".gif", "image/gif"},        {".webp", "image/webp"},      {".avif", "image/avif"},
    {".heic", "image/heic"},      {".heif", "image/heif"},      {".jxl", "image/jxl"},
    {".tif", "image/tiff"},       {".tiff", "image/tiff"},      {".bmp", "image/bmp"},
    {".ico", "image/x-icon"},     {".svg", "image/svg+xml"},    {".mp4", "video/mp4"},
    {".m4v", "video/mp4"},        {".mov", "video/quicktime"},  {".webm", "video/webm"},
    {".mkv", "video/x-matroska"}, {".avi", "video/x-msvideo"},  {".mts", "video/mp2t"},
    {".m2ts", "video/mp2t"},      {".3gp", "video/3gpp"},       {".json", "application/json"},
    {".txt", "text/plain; charset=utf-8"},
};

}  // namespace

std::string_view file_content_type(const std::filesystem::path& path) {
  // Takes the part from the last dot on: "IMG_1.JPG" gives ".jpg". A name that is only ".jpg" has
  // no extension and gets the fallback.
  const std::string extension = ascii_lowercase(path.extension().string());
  for (const auto& [known, type] : kTypes) {
    if (extension == known) return type;
  }
  return "application/octet-stream";
}

}  // namespace quillory::shell
