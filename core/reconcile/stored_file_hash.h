#pragma once
// Hashing a catalogue path's file on the blocking pool, after its path passed the resolver.
#include <optional>
#include <string>

#include "core/base/content_hash.h"
#include "core/base/result.h"
#include "core/compute/asio.h"
#include "core/reconcile/stored_path.h"

namespace quillory {

struct HashedFile {
  StoredFile file;
  ContentHash hash;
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
