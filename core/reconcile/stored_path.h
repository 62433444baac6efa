#pragma once
// Turning a catalogue path (this computer's, or one another computer named) into a file to read
// or hash. A path is refused, never touched, when it is not a plain relative path, when any of
// its pieces below the root is a symbolic link, or when its real path leaves the root's: a link
// planted in a shared folder must not lead a reconcile to read files outside the library.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/hash/read_only_file.h"

namespace quillory {

enum class PathRefusal { Unsafe, ThroughLink, OutsideRoot };

// "not a plain relative path", "a piece of it is a symbolic link", "it leads outside the library".
std::string_view path_refusal_text(PathRefusal refusal);

enum class Presence { Absent, Present, Unknown };  // Unknown: the file system did not say

struct StoredFile {
  std::filesystem::path path;
  Presence presence = Presence::Absent;
  bool regular = false;  // a regular file is there
  std::optional<std::uint64_t> size;
  std::optional<std::int64_t> mtime_ms;
};

class StoredPathResolver {
 public:
  // Reads the root's real path once.
  explicit StoredPathResolver(std::filesystem::path root);

  // `from_peer`: the text came from another computer, so hidden names, colons and backslashes
  // are refused as well.
  Result<StoredFile, PathRefusal> resolve(std::string_view rel, bool from_peer) const;

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
  std::filesystem::path real_root_;
};

// Hashing a catalogue path's file on the blocking pool, after its path passed the resolver.
struct HashedFile {
  StoredFile file;
  ContentHash hash;
  FileStamp stamp;  // the opened file's, before and after the hash
};

struct HashFailure {
  std::optional<PathRefusal> refusal;  // the path was refused; nothing was read
  std::string text;
};

asio::awaitable<Result<HashedFile, HashFailure>> stored_file_hash(StoredPathResolver resolver, std::string rel,
                                                                   bool from_peer);

// Logs a catalogue path of this computer that the resolver refused.
void log_refused_stored_path(const std::string& rel, PathRefusal refusal);

}  // namespace quillory
