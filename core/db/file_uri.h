#pragma once
// SQLite's "file:" URIs for local paths. A path is bytes: every byte outside the unreserved
// characters and "/" is percent-encoded, so a "?", "#" or "%" in a folder name stays part of the
// path instead of starting the query or an escape.
#include <filesystem>
#include <string>
#include <string_view>

namespace quillory::db {

// "file:" and the encoded path ("file:///..." for an absolute one), then "?" and `query` when
// it is not empty. The query is the caller's own text and is not encoded.
std::string sqlite_file_uri(const std::filesystem::path& path, std::string_view query);

}  // namespace quillory::db
