#include "core/db/file_uri.h"

#include "core/base/percent_encoding.h"

namespace quillory::db {

std::string sqlite_file_uri(const std::filesystem::path& path, std::string_view query) {
  // An empty authority keeps a path that begins with "//" from being read as a host.
  std::string uri = path.is_absolute() ? "file://" : "file:";
  percent_encode_path_append(uri, path.native());
  if (!query.empty()) {
    uri += '?';
    uri += query;
  }
  return uri;
}

}  // namespace quillory::db
