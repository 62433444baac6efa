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
#include <type_traits>
#include <utility>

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

// A file rewritten in place while it is read gives bytes that are neither its old content nor
// its new one, and a hash of them would be kept for good: a whole pass counts only when the
// opened file's stamp is the same before and after it. A pass that saw the stamp move is made
// again, up to kSteadyPassAttempts in all; a file that changes under every one of them fails
// with file_changed_while_read, to be read at the next look at the folders.
inline constexpr int kSteadyPassAttempts = 3;

// "the file changed while it was read, so it is left for the next scan" (kind resource
// unavailable, try again).
IoError file_changed_while_read();

template <class T>
struct SteadyPass {
  T value;
  FileStamp stamp;  // before and after the pass
};

// `pass` reads the file from its start (each attempt begins there) and gives a Result of what it
// read, with an IoError.
template <class Pass>
auto steady_pass(const ReadOnlyFile& file, Pass&& pass)
    -> Result<SteadyPass<typename std::invoke_result_t<Pass&>::value_type>, IoError> {
  auto before = file.stamp();
  if (!before) return make_unexpected(before.error());
  for (int attempt = 1;; ++attempt) {
    if (auto rewound = file.rewind(); !rewound) return make_unexpected(rewound.error());
    auto value = pass();
    if (!value) return make_unexpected(value.error());
    auto after = file.stamp();
    if (!after) return make_unexpected(after.error());
    if (*after == *before) return SteadyPass<std::decay_t<decltype(*value)>>{std::move(*value), *after};
    if (attempt == kSteadyPassAttempts) return make_unexpected(file_changed_while_read());
    before = *after;
  }
}

// For tests: called on the reading thread after each read of a whole-file pass above (a hash or
// a content read), with the file; a test rewrites the file there as a writer beside the reader
// would. Null takes it away.
using ContentReadObserver = void (*)(const ReadOnlyFile& file);
void content_read_observer_set(ContentReadObserver observer);

}  // namespace quillory
