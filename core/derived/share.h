#pragma once
// Where artifacts lie on the share: .quillory/derived/<kind>/<version>/<2 hex>/<64 hex>.cbor,
// the version "v1", for faces "v1.<generation>" while the library has one. A published file is
// never replaced: it appears complete under its name or not at all.
#include <filesystem>
#include <string_view>
#include <unordered_set>

#include "core/base/content_hash.h"
#include "core/base/io_error.h"
#include "core/base/result.h"
#include "core/library/library.h"
#include "core/oplog/entity_key.h"

namespace quillory {

// Files that other computers wrote are read no further than this: an artifact is a few
// kilobytes, a longer file is not one.
inline constexpr std::size_t kArtifactMaxBytes = 16 * 1024 * 1024;

// The kind folder; touches no file.
std::filesystem::path derived_kind_dir(const Library& library, DerivedKind kind);
std::filesystem::path artifact_path(const std::filesystem::path& kind_dir, const ContentHash& hash);

// The hashes that have an artifact in the kind folder under the name the writer gives it,
// <2 hex>/<64 hex>.cbor in lower case with the shard's digits first: the names a reader can open.
// A missing folder is empty; a shard that cannot be listed is passed over with a warning.
// Blocking.
Result<std::unordered_set<ContentHash>, IoError> artifact_hashes_list(const std::filesystem::path& kind_dir);

// Publishes the bytes at artifact_path; "already exists" when another writer was first.
// Blocking.
Status<IoError> artifact_write(const std::filesystem::path& kind_dir, const ContentHash& hash, std::string_view bytes);

// The whole file, refused (too large, a link or not a regular file) by the rules for files that
// others write into a shared folder. Blocking.
Result<std::string, IoError> artifact_read(const std::filesystem::path& kind_dir, const ContentHash& hash);

// Whether a read failure is the file's own lasting fault (too large, a link, not a regular file:
// it is no artifact this computer reads) rather than the share's, such as a permission that
// fails for a while, which the next pass tries again.
bool artifact_read_refused(const IoError& error);

}  // namespace quillory
