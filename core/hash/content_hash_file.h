#pragma once
// The hash module: content hashes of files read without following links. It uses base,
// platform and BLAKE3.
//
// Hashing a file's content into its ContentHash (BLAKE3, default mode, 32 bytes), and reading a
// hash back from a serialised record.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/content_hash.h"
#include "core/base/io_error.h"
#include "core/base/json_io.h"
#include "core/base/result.h"
#include "core/hash/read_only_file.h"

namespace quillory {

// Streams the file through the hasher in 64 KiB reads on the calling thread; the file is never
// held in memory whole. An open or read failure is the file system's error, with no partial hash.
Result<ContentHash, IoError> content_hash_file(const std::filesystem::path& path);

// The same for a file already opened, read from where it stands.
Result<ContentHash, IoError> content_hash_opened(const ReadOnlyFile& file);

// One pass over an opened file that keeps its bytes when there are no more than keep_limit of
// them (a file that grows past it while it is read keeps none), unhashed: a caller that must
// decode a file reads it once and hashes the bytes where it likes (content_hash_bytes).
struct ReadContent {
  std::uint64_t size = 0;
  std::optional<std::string> bytes;
};
Result<ReadContent, IoError> content_read(const ReadOnlyFile& file, std::uint64_t keep_limit);

ContentHash content_hash_bytes(std::string_view bytes);

}  // namespace quillory
